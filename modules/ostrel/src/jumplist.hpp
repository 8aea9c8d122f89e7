// SetJumpListToWindow: the taskbar jump list of an application ID. Its frame
// lives in jumplist.cpp.
#pragma once

#include "api.hpp"

bool _SetJumpListToWindow(const Napi::CallbackInfo& info);
