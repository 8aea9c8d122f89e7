// What an area's header needs to declare the exports it defines: the frame
// handler addon_<Name> that the entry's export table binds.
#pragma once

#include "napi_utils.h"

#define OSTREL_HANDLER(Name) Napi::Value addon_##Name(const Napi::CallbackInfo& info);
