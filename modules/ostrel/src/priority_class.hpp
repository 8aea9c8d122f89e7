// Names of the priority classes, as SetPriority reports them.
#pragma once

#include <windows.h>

// "NORMAL", "IDLE", "HIGH", "REALTIME", "BELOW", "ABOVE"; "UNKNOWN" for any
// other value, 0 from a GetPriorityClass that failed included.
inline const char* priorityClassName(DWORD value) {
  switch (value) {
    case NORMAL_PRIORITY_CLASS: return "NORMAL";
    case IDLE_PRIORITY_CLASS: return "IDLE";
    case HIGH_PRIORITY_CLASS: return "HIGH";
    case REALTIME_PRIORITY_CLASS: return "REALTIME";
    case BELOW_NORMAL_PRIORITY_CLASS: return "BELOW";
    case ABOVE_NORMAL_PRIORITY_CLASS: return "ABOVE";
    default: return "UNKNOWN";
  }
}
