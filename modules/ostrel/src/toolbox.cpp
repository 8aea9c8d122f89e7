// ostrel's toolbox: messages, error texts, text conversion and the window
// argument that every area shares.
#include "toolbox.hpp"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

std::string formatError(OSTREL_FORMAT_STRING const char* format, ...) {
  char buffer[1024] = "ERROR ";
  const size_t prefix = 6;
  va_list args;
  va_start(args, format);
  // vsnprintf cuts an over-long text at the buffer's end.
  int written = std::vsnprintf(buffer + prefix, sizeof buffer - prefix, format, args);
  va_end(args);
  if (written < 0) buffer[prefix] = '\0';
  std::printf("%s\n", buffer);
  return std::string(buffer);
}

std::string systemErrorText(long long code) {
  DWORD status = code == -1 ? GetLastError() : static_cast<DWORD>(code);
  if (status == 0) return std::string();
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, status,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    if (text != nullptr) LocalFree(text);
    return std::string();
  }
  std::string result(text, length);
  LocalFree(text);
  size_t end = result.find_first_of("\r\n");
  if (end != std::string::npos) result.resize(end);
  // Some texts are padded with NULs by the system's buffer; keep none.
  end = result.find('\0');
  if (end != std::string::npos) result.resize(end);
  return result;
}

std::wstring toWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("text too long");
  int size = static_cast<int>(text.size());
  int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (units <= 0) throw std::runtime_error("UTF-8 to UTF-16 conversion failed");
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], units);
  return wide;
}

std::string toUtf8(const wchar_t* units, size_t count) {
  if (count == 0) return std::string();
  if (count > static_cast<size_t>(INT_MAX / 3)) throw std::length_error("text too long");
  int size = static_cast<int>(count);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, units, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw std::runtime_error("UTF-16 to UTF-8 conversion failed");
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units, size, &text[0], bytes, nullptr, nullptr);
  return text;
}

std::string toUtf8(const std::wstring& wide) { return toUtf8(wide.data(), wide.size()); }

// Windows' wchar_t is the UTF-16 unit that Node-API's char16_t is.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds one UTF-16 unit");

// The units of a string; none for any other value.
static std::wstring unitsOf(const Napi::Value& value) {
  if (value.IsEmpty() || !value.IsString()) return std::wstring();
  std::u16string units = value.As<Napi::String>().Utf16Value();
  return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size());
}

// The reader prints and records exactly as for any other string argument.
std::wstring wideText(const Napi::Value& value) {
  napi_utils::get_string(value);
  return unitsOf(value);
}

std::wstring wideArgument(const Napi::CallbackInfo& info, unsigned int index) {
  napi_utils::get_string(info, index);
  return unitsOf(info[index]);  // undefined past the last argument
}

Napi::String jsText(Napi::Env env, const wchar_t* units, size_t count) {
  return Napi::String::New(env, reinterpret_cast<const char16_t*>(units), count);
}

Napi::String jsText(Napi::Env env, const std::wstring& text) { return jsText(env, text.data(), text.size()); }

std::wstring toSystemName(std::wstring text) {
  if (text.find(L'\0') != std::wstring::npos) throw std::invalid_argument("name holds a NUL character");
  return text;
}

std::wstring systemNameArgument(const Napi::CallbackInfo& info, unsigned int index) {
  return toSystemName(wideArgument(info, index));
}

HWND windowArgument(const Napi::CallbackInfo& info, unsigned int index) {
  long long value = napi_utils::get_number(info, index);
  // The caller's number is the window handle itself (HWNDs are numbers to JavaScript).
  return reinterpret_cast<HWND>(static_cast<intptr_t>(value));  // NOLINT(performance-no-int-to-ptr)
}

std::string checkWindow(HWND window) {
  if (IsWindow(window)) return std::string();
  return formatError("(%x) is not a valid window", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
}
