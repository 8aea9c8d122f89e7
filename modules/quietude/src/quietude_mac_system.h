// The version dispatch of the quiet-status readers.
//
// getQuietude() picks the reader for the running macOS version and guards
// it: a platform exception (NSException) raised anywhere inside a reader is
// logged once as "Failed to detect Quietude status: %@" and answered false.
// Readers never catch it themselves; only the guard does. The guard lives in
// Objective-C (.m): Objective-C++ units catch nothing, because gcc's
// Objective-C++ crashes on @catch and clang's, for GNUstep's runtime, matches
// no C++ catch clause.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

bool getQuietude(void);

#ifdef __cplusplus
}
#endif
