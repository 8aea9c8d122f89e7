// The exported-method frame's fixed steps, the result forms and the builders.
#include <cstdio>

#include "napi_utils.h"
#include "napi_utils/checked.h"

namespace napi_utils {

using detail::check;

Napi::Value napi_string(const Napi::CallbackInfo& info, const std::string& text) {
  napi_value result = nullptr;
  check(info.Env(), napi_create_string_utf8(info.Env(), text.data(), text.size(), &result));
  return Napi::Value(info.Env(), result);
}

Napi::Value napi_number(const Napi::CallbackInfo& info, long long number) {
  napi_value result = nullptr;
  check(info.Env(), napi_create_double(info.Env(), static_cast<double>(number), &result));
  return Napi::Value(info.Env(), result);
}

Napi::Value napi_boolean(const Napi::CallbackInfo& info, bool flag) {
  napi_value result = nullptr;
  check(info.Env(), napi_get_boolean(info.Env(), flag, &result));
  return Napi::Value(info.Env(), result);
}

Napi::Value napi_null(const Napi::CallbackInfo& info) {
  napi_value result = nullptr;
  check(info.Env(), napi_get_null(info.Env(), &result));
  return Napi::Value(info.Env(), result);
}

Napi::Value napi_undefined(const Napi::CallbackInfo& info) {
  napi_value result = nullptr;
  check(info.Env(), napi_get_undefined(info.Env(), &result));
  return Napi::Value(info.Env(), result);
}

void enter(const Napi::CallbackInfo& info, const char* name) {
  function(name);
  napi_utils::info(&info);
  if (_DEBUG) {
    std::printf("\n[NAPI-UTILS] [%s] Calling method: \"%s\"\n", id(), name);
    dump(info);
  }
  resetError();
}

Napi::Value emit(const Napi::CallbackInfo& info, const Result& result) {
  using Form = Result::Form;
  switch (result.form()) {
    case Form::String:
      if (_DEBUG)
        std::printf("[NAPI-UTILS] [%s] returns string: \"%s\"\n\n", id(), result.text().c_str());
      return napi_string(info, result.text());
    case Form::Number:
      if (_DEBUG) std::printf("[NAPI-UTILS] [%s] returns number: \"%lld\"\n\n", id(), result.number());
      return napi_number(info, result.number());
    case Form::Boolean:
      if (_DEBUG)
        std::printf("[NAPI-UTILS] [%s] returns boolean: %s\n\n", id(), result.flag() ? "true" : "false");
      return napi_boolean(info, result.flag());
    case Form::Undefined:
      if (_DEBUG) std::printf("[NAPI-UTILS] [%s] returns undefined\n\n", id());
      return napi_undefined(info);
    case Form::Value:
      if (_DEBUG) {
        std::printf("[NAPI-UTILS] [%s] returns value\n", id());
        description("Value", result.value());
      }
      return result.value();
    case Form::Null:
      break;
  }
  if (_DEBUG) std::printf("[NAPI-UTILS] [%s] returns null (default)\n\n", id());
  return napi_null(info);
}

Napi::Value caught(const Napi::CallbackInfo& info, const char* message) {
  std::printf("[NAPI-UTILS] Got Exception in %s: %s\n", id(), message);
  if (_DEBUG) std::printf("[NAPI-UTILS] [%s] returns null (exception)\n\n", id());
  return napi_null(info);
}

Napi::Object Initialize(Napi::Env env, Napi::Object exports, const char* name,
                        const Export* table, std::size_t count) {
  module(name);
  if (_DEBUG) {
    std::printf("\n[NAPI-UTILS] Version %d\n", NAPI_UTILS_VERSION);
    std::printf("[NAPI-UTILS] Initializing module: \"%s\"\n", name);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Export& entry = table[i];
    if (_DEBUG) std::printf("[NAPI-UTILS] Exporting function: \"%s\"\n", entry.name);
    napi_value key = nullptr;
    check(env, napi_create_string_utf8(env, entry.name, NAPI_AUTO_LENGTH, &key));
    napi_value fn = nullptr;
    check(env, napi_create_function(env, nullptr, 0, entry.callback, nullptr, &fn));
    check(env, napi_set_property(env, exports, key, fn));
  }
  if (_DEBUG) std::printf("[NAPI-UTILS] Done\n\n");
  return exports;
}

Napi::Value compiledFrame(const Napi::CallbackInfo& info, const char* name, BodyFunction body) {
  return frame(info, name, body);
}

napi_value compiledInvoke(napi_env env, napi_callback_info cbinfo, Handler handler) {
  return invoke(env, cbinfo, handler);
}

napi_value registerModule(napi_env env, napi_value exports,
                          Napi::Object (*init)(Napi::Env, Napi::Object)) {
  try {
    return init(Napi::Env(env), Napi::Object(env, exports));
  } catch (const Napi::Error& e) {
    e.ThrowAsJavaScriptException();
    return nullptr;
  }
}

}  // namespace napi_utils
