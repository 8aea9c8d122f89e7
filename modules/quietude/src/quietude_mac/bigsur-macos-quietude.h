// Big Sur (10.16 and 11.x): the manual and scheduled settings of the
// property list under "dnd_prefs" of "com.apple.ncprefs".
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

bool getBigSurMacOSQuietude(void);

#ifdef __cplusplus
}
#endif
