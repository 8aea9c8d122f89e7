// SetJumpListToWindow: the taskbar jump list of an application ID.
#pragma once

#include "handler.hpp"

OSTREL_HANDLER(SetJumpListToWindow)
