// napi_utils: the support library every addon links.
//
// It owns the diagnostic switch (`DEBUG`), the call context printed in every
// log line, the error state the tolerant readers record into, one-line value
// descriptions, the exported-method frame and module registration. One source
// tree yields two library versions, chosen by NAPI_UTILS_VERSION (3 or 2).
//
// Everything here runs on the host's JavaScript thread only: the state is
// process-wide and deliberately unsynchronised.
#pragma once

#include <napi.h>

#include <string>

#include "napi_utils/state.h"

namespace napi_utils {

// ---- readers: never throw for a wrong type, only for a failing Node-API ---

void checkArg(const Napi::CallbackInfo& info, unsigned int index, const char* expected);

std::string get_string(const Napi::Value& value);
long long get_number(const Napi::Value& value);
bool get_boolean(const Napi::Value& value);

std::string get_string(const Napi::CallbackInfo& info, unsigned int index);
long long get_number(const Napi::CallbackInfo& info, unsigned int index);
bool get_boolean(const Napi::CallbackInfo& info, unsigned int index);

std::string get_string(const Napi::Object& object, const char* key);
long long get_number(const Napi::Object& object, const char* key);
bool get_boolean(const Napi::Object& object, const char* key);

// ---- descriptions (printed whatever the switch says) ----------------------

bool description(const char* label, const Napi::Value& value);
bool dump(const Napi::CallbackInfo& info);

// ---- result builders -------------------------------------------------------
// These hide Node-API's value-type enumerators of the same spelling inside this
// namespace; refer to those as ::napi_string and so on.

Napi::Value napi_string(const Napi::CallbackInfo& info, const std::string& text);
Napi::Value napi_number(const Napi::CallbackInfo& info, long long number);
Napi::Value napi_boolean(const Napi::CallbackInfo& info, bool flag);
Napi::Value napi_null(const Napi::CallbackInfo& info);
Napi::Value napi_undefined(const Napi::CallbackInfo& info);

}  // namespace napi_utils

#include "napi_utils/frame.h"
#include "napi_utils/module.h"
