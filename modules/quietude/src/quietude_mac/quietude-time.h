// The readers' clock and daily window: the local time of day, and whether it
// falls inside a window of minutes since midnight.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Minutes since local midnight (hour * 60 + minute) in the user's current
// calendar and time zone; seconds are ignored.
int64_t quietudeNow(void);

// The daily window [start, end): start included, end excluded; start > end
// runs past midnight; start == end is never inside. Bounds are compared as
// they are, without normalisation.
bool quietudeInsideWindow(int64_t now, int32_t start, int32_t end);

#ifdef __cplusplus
}
#endif
