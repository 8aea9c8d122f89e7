// Wine's time.h has no struct timespec, which the Microsoft runtime's
// header defines and libc++'s <ctime> names; for the Microsoft-mode compile only.
#pragma once
#include_next <time.h>

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
