// Before Big Sur (10.15 and older): the preference flag "doNotDisturb" of
// "com.apple.notificationcenterui".
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

bool getOldMacOSQuietude(void);

#ifdef __cplusplus
}
#endif
