// PLACEHOLDER: the worker is a stub that reports failure and touches no jump
// list until SetJumpListToWindow is written.
#include "jumplist.hpp"

using napi_utils::Result;

bool _SetJumpListToWindow(const Napi::CallbackInfo&) { return false; }

NAPI_UTILS_METHOD(SetJumpListToWindow) { return Result::Boolean(_SetJumpListToWindow(info)); }
