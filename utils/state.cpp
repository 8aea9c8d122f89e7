// Diagnostic switch, call context and error state.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "napi_utils.h"
#include "napi_utils/output.h"

bool _DEBUG = false;

namespace napi_utils {

thread_local detail::CallState detail::state;
using detail::state;

// The value of DEBUG, or false when unset.
static bool readDebug(std::string& value) {
#if defined(_WIN32)
  // A value that fills the first buffer is read again at its full size rather
  // than printed or compared cut short.
  char buffer[260];
  DWORD length = GetEnvironmentVariableA("DEBUG", buffer, sizeof buffer);
  if (length == 0) return false;
  if (length < sizeof buffer) {
    value.assign(buffer, length);
    return true;
  }
  std::string whole(length, '\0');
  DWORD got = GetEnvironmentVariableA("DEBUG", &whole[0], length);
  if (got == 0 || got >= length) return false;
  whole.resize(got);
  value = whole;
  return true;
#else
  const char* text = std::getenv("DEBUG");
  if (text == nullptr) return false;
  value = text;
  return true;
#endif
}

static void printDebugLine(const char* value) { print("[NAPI-UTILS] DEBUG=%s\n", value); }

[[maybe_unused]] static bool selects(const std::string& value, const char* name) {
  return value == "napi" || (name != nullptr && value == name);
}

void module(const char* name) {
  state._module = name;
  state.composedFor = nullptr;
  state.idStale = false;
  std::snprintf(state._id, sizeof state._id, "%s", name);
#if NAPI_UTILS_VERSION == 3
  std::string value;
  const bool set = readDebug(value);
  if (set) printDebugLine(value.c_str());
  // Every thread that loads the module initialises it and prints its DEBUG
  // line; the first decides the switch for all. Written once, before any
  // thread reads it: plain reads of it are race-free.
  static std::once_flag decided;
  std::call_once(decided, [&] { _DEBUG = set && selects(value, name); });
#endif
}

// Appends `text` at `at`, never past the identifier's capacity.
static std::size_t append(std::size_t at, const char* text) {
  std::size_t room = sizeof state._id - 1 - at;
  std::size_t length = std::strlen(text);
  if (length > room) length = room;
  std::memcpy(state._id + at, text, length);
  return at + length;
}

const char* id() {
  if (state.idStale) {
    state.idStale = false;
    if (state._function != state.composedFor) {
      state.composedFor = state._function;
      // "%s/%s", composed by hand: an over-long pair is cut at the
      // identifier's capacity instead of overrunning it.
      std::size_t end = append(append(append(0, state._module), "/"), state._function);
      state._id[end] = '\0';
    }
  }
  return state._id;
}

void gotError(const char* text) {
  // Cut at 1023 characters by design: the cut line is printed and stored.
  // (Taking snprintf's uncut length marks the cut as expected to gcc.)
  // Composed straight into the thread's error buffer: the text printed is
  // the text kept.
  const int uncut = std::snprintf(state._error, sizeof state._error, "[NAPI-UTILS] [%s] ERROR: %s", id(), text);
  static_cast<void>(uncut);
  print("%s\n", state._error);
  state._gotError = true;
}

std::string error() { return state._error; }

// Runs at load, before registration (see load_order.h).
static void napi_utils_load() {
#if NAPI_UTILS_VERSION == 2
  _DEBUG = getDebug();
#endif
}

}  // namespace napi_utils

#if NAPI_UTILS_VERSION == 2
bool getDebug() {
  std::string value;
  if (!napi_utils::readDebug(value)) return false;
  napi_utils::printDebugLine(value.c_str());
  return value == "napi";
}
#elif !defined(_WIN32)
bool getDebug(const char* name) {
  std::string value;
  if (!napi_utils::readDebug(value)) return false;
  return Debug(value.c_str(), name);
}

bool Debug(const char* value, const char* name) {
  napi_utils::printDebugLine(value);
  return napi_utils::selects(value, name);
}
#endif

namespace napi_utils {
NAPI_UTILS_AT_LOAD(NAPI_UTILS_LIBRARY_PRIORITY, napi_utils_load)
}
