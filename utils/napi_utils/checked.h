// Internal: raw Node-API calls whose failure becomes the dependency's error.
#pragma once

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace napi_utils {
namespace detail {

// Throws the error Napi::Error::New builds for the environment's last
// failure; out of line, so that a check costs a test on the way through.
[[noreturn]] void fail(napi_env env);

inline void check(napi_env env, napi_status status) {
  if (status != napi_ok) fail(env);
}

inline napi_valuetype typeOf(napi_env env, napi_value value) {
  napi_valuetype type;
  check(env, napi_typeof(env, value, &type));
  return type;
}

// The whole UTF-8 text of a string value, embedded NUL bytes included.
inline std::string utf8(napi_env env, napi_value value) {
  std::size_t length = 0;
  check(env, napi_get_value_string_utf8(env, value, nullptr, 0, &length));
  std::string text(length, '\0');
  if (length > 0) {
    std::size_t copied = 0;
    check(env, napi_get_value_string_utf8(env, value, &text[0], length + 1, &copied));
    text.resize(copied);
  }
  return text;
}

inline long long int64(napi_env env, napi_value value) {
  int64_t number = 0;
  check(env, napi_get_value_int64(env, value, &number));
  return number;
}

}  // namespace detail
}  // namespace napi_utils
