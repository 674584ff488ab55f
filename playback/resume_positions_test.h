// Test hook of the remembered positions: a shorter interval for storing the
// position of what plays, so a test sees the store without waiting a
// minute. The program itself never calls it.
#pragma once

// Milliseconds between two stores of a playing stream's position; 0 takes
// back the minute.
void ResumePositionsTestSetPlayingStoreInterval(unsigned milliseconds);
