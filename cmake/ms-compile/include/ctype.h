// What libc++ needs of the Microsoft runtime's ctype.h and Wine's lacks (the
// runtime exports these functions); for the Microsoft-mode compile only.
#pragma once
#include_next <ctype.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl _islower_l(int, _locale_t);
_ACRTIMP int __cdecl _isupper_l(int, _locale_t);
#ifdef __cplusplus
}
#endif
