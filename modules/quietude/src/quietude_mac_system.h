// The quiet-status readers and the conventions they share.
//
// getQuietude() picks the reader for the running macOS version and guards
// it: a platform exception (NSException) raised anywhere inside a reader is
// logged once as "Failed to detect Quietude status: %@" and answered false.
// Readers never catch it themselves; only the guard does, and the guard
// lives in Objective-C (.m) because gcc's Objective-C++ cannot catch it.
#pragma once

#import <Foundation/Foundation.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

bool getQuietude(void);

bool getOldMacOSQuietude(void);
bool getBigSurMacOSQuietude(void);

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
