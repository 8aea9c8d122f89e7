// ForceFocus: bring a window to the foreground and give it the keyboard
// focus. Its frame lives in focus.cpp.
#pragma once

#include "api.hpp"

std::string _ForceFocus_Thread(HWND target);
