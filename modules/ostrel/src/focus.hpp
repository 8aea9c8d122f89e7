// ForceFocus: bring a window to the foreground and give it the keyboard
// focus.
#pragma once

#include "handler.hpp"

OSTREL_HANDLER(ForceFocus)
