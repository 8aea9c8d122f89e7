// The uniform type identifier constant the capture addon names, for builds
// off macOS.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

// "public.png".
extern const CFStringRef kUTTypePNG;

#ifdef __cplusplus
}
#endif
