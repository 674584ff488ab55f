// What the operation files share: the clock and the end of an insert or a
// change.
#pragma once

#include <cstdint>

class Statement;

// Seconds since 1970-01-01 00:00 UTC, from the system clock.
int64_t CurrentTime();
// Steps an insert: the new row id, or -1 when the statement was not
// prepared or did not complete.
int32_t FinishInsert(Statement& statement);
// Steps a delete or update: true when it completed, whether or not a row
// matched.
bool FinishChange(Statement& statement);
