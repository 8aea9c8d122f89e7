// Process functions: a process's priority class, the logon SID.
#pragma once

#include "handler.hpp"

OSTREL_HANDLER(GetLogonSID) OSTREL_HANDLER(SetPriority)
