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

#ifndef NAPI_UTILS_VERSION
#error "NAPI_UTILS_VERSION must be defined (3 or 2)"
#endif
#if NAPI_UTILS_VERSION != 3 && NAPI_UTILS_VERSION != 2
#error "NAPI_UTILS_VERSION must be 3 or 2"
#endif

#include <napi.h>

#include <cstddef>
#include <string>

// The diagnostic switch; read directly by everything that prints an
// informational line.
extern bool _DEBUG;

#if NAPI_UTILS_VERSION == 2
// Reads DEBUG, prints the DEBUG line when set; true only for "napi".
bool getDebug();
#elif !defined(_WIN32)
// Unused by the addons; kept because other native code of the host calls them.
bool getDebug(const char* name);
bool Debug(const char* value, const char* name);
#endif

namespace napi_utils {

// ---- call context and error state ----------------------------------------

// Capacity of the call identifier, terminator included.
constexpr std::size_t ID_CAPACITY = 1024;

extern const char* _module;
extern const char* _function;
extern char _id[ID_CAPACITY];
extern const Napi::CallbackInfo* _info;

// Records the module name (a literal: the pointer is kept). Version 3 decides
// the switch here.
void module(const char* name);
// Records the export being served; the identifier becomes "module/name".
void function(const char* name);
const char* id();
void info(const Napi::CallbackInfo* info);
const Napi::CallbackInfo* info();

void resetError();
bool gotError();
// Prints and records "[NAPI-UTILS] [id] ERROR: text" (cut at 1023 characters).
void gotError(const char* text);
std::string error();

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
