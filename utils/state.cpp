// Diagnostic switch, call context and error state.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "napi_utils.h"

bool _DEBUG = false;

namespace napi_utils {

const char* _module = "";
const char* _function = "";
char _id[ID_CAPACITY] = {0};
const Napi::CallbackInfo* _info = nullptr;

namespace {
// The name `_id` was last composed for: names are literals, so an export
// called again finds its identifier already in place.
const char* composedFor = nullptr;
bool _gotError = false;
// Constructed by the load-time initialiser, destroyed at process exit.
std::string* _error = nullptr;
}  // namespace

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

static void printDebugLine(const char* value) { std::printf("[NAPI-UTILS] DEBUG=%s\n", value); }

[[maybe_unused]] static bool selects(const std::string& value, const char* name) {
  return value == "napi" || (name != nullptr && value == name);
}

void module(const char* name) {
  _module = name;
  composedFor = nullptr;
  std::snprintf(_id, sizeof _id, "%s", name);
#if NAPI_UTILS_VERSION == 3
  std::string value;
  if (!readDebug(value)) {
    _DEBUG = false;
    return;
  }
  printDebugLine(value.c_str());
  _DEBUG = selects(value, name);
#endif
}

// Appends `text` at `at`, never past the identifier's capacity.
static std::size_t append(std::size_t at, const char* text) {
  std::size_t room = sizeof _id - 1 - at;
  std::size_t length = std::strlen(text);
  if (length > room) length = room;
  std::memcpy(_id + at, text, length);
  return at + length;
}

void function(const char* name) {
  _function = name;
  if (name == composedFor) return;
  composedFor = name;
  // "%s/%s", composed by hand: this runs on every call, and an over-long
  // pair is cut at the identifier's capacity instead of overrunning it.
  std::size_t end = append(append(append(0, _module), "/"), name);
  _id[end] = '\0';
}

const char* id() { return _id; }

void info(const Napi::CallbackInfo* info) { _info = info; }
const Napi::CallbackInfo* info() { return _info; }

void resetError() { _gotError = false; }
bool gotError() { return _gotError; }

void gotError(const char* text) {
  // Cut at 1023 characters by design: the cut line is printed and stored.
  // (Taking snprintf's uncut length marks the cut as expected to gcc.)
  char line[1024];
  const int uncut = std::snprintf(line, sizeof line, "[NAPI-UTILS] [%s] ERROR: %s", _id, text);
  static_cast<void>(uncut);
  std::printf("%s\n", line);
  if (_error != nullptr) *_error = line;
  _gotError = true;
}

std::string error() { return _error != nullptr ? *_error : std::string(); }

// Runs at load, before registration (see load_order.h).
static void napi_utils_load() {
  static std::string text;
  _error = &text;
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
