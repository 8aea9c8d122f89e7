// Window functions: one user32 call each on a window of any process.
#pragma once

#include "handler.hpp"

// (a list of macro uses, one table laid out by hand, to the end of the file)
// clang-format off
OSTREL_HANDLER(SetWindowLongPtrW) OSTREL_HANDLER(EnableWindow) OSTREL_HANDLER(SetForegroundWindow)
OSTREL_HANDLER(FindWindowEx) OSTREL_HANDLER(PostMessage) OSTREL_HANDLER(IsWindowVisible)
