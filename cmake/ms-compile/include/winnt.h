// Wine's winnt.h defines InterlockedCompareExchange128 as an inline function
// of the intrinsic's name for every compiler but MSVC; clang in Microsoft
// mode has that intrinsic built in and refuses the definition. Wine's
// definition gets a name of its own here, and the name stays clang's
// intrinsic for every caller. For the Microsoft-mode compile only.
#pragma once
#define _InterlockedCompareExchange128 ms_compile_wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
