// Test hook of the Speedy layer.
#pragma once

// The next sonicCreateStream fails (returns null), as when memory runs out.
void SpeedyFailNextStreamForTesting();
