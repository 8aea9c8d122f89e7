// Window functions: one user32 call each on a window of any process.
#pragma once

#include "handler.hpp"

OSTREL_HANDLER(SetWindowLongPtrW) OSTREL_HANDLER(EnableWindow) OSTREL_HANDLER(SetForegroundWindow)
OSTREL_HANDLER(FindWindowEx) OSTREL_HANDLER(PostMessage) OSTREL_HANDLER(IsWindowVisible)
