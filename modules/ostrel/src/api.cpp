// ostrel entry: binding to the host's Node-API, registration, the export
// table and the helpers every area shares.
#include "api.hpp"

#include <delayimp.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

// ---- binding to the host --------------------------------------------------
// Node-API is imported lazily from a DLL named "node.exe". Whatever the
// host executable is called, the loader is handed the running executable, so
// the functions come from the host itself and no second node.exe is loaded.
static FARPROC WINAPI hostHook(unsigned notification, PDelayLoadInfo info) {
  if (notification == dliNotePreLoadLibrary && info != nullptr && info->szDll != nullptr &&
      lstrcmpiA(info->szDll, "node.exe") == 0) {
    return reinterpret_cast<FARPROC>(GetModuleHandleA(nullptr));
  }
  return nullptr;
}
extern "C" {
#if defined(_MSC_VER)
// MSVC's delayimp.h declares the hook const (checked by the Windows job only).
const
#endif
PfnDliHook __pfnDliNotifyHook2 = hostHook;
}

// ---- export table ---------------------------------------------------------
// The JavaScript names, not the system's A/W macros of the same spelling.
#undef FindWindowEx
#undef PostMessage
#define OSTREL_EXPORTS(X)                                                           \
  X(SetWindowLongPtrW) X(EnableWindow) X(SetForegroundWindow) X(FindWindowEx)      \
  X(PostMessage) X(SetJumpListToWindow) X(GetLogonSID) X(SetPriority)              \
  X(IsWindowVisible) X(ForceFocus) X(CreateRegistryKey) X(SetRegistryKeyValue)     \
  X(IsRegistryKeyExists) X(GetRegistryKeyValues) X(DeleteRegistryKey) X(LoadHive)  \
  X(UnloadHive) X(GetSubkeys) X(DeleteRegistryKeyTree) X(SaveRegistryKey)

OSTREL_EXPORTS(OSTREL_HANDLER)

#define OSTREL_ENTRY(Name) NAPI_UTILS_EXPORT(Name),
static const napi_utils::Export exports[] = {OSTREL_EXPORTS(OSTREL_ENTRY)};

static Napi::Object Initialize(Napi::Env env, Napi::Object target) {
  return napi_utils::Initialize(env, target, "ostrel", exports);
}

NAPI_UTILS_REGISTER(Initialize)

// ---- shared helpers -------------------------------------------------------

std::string formatError(const char* format, ...) {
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
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, status, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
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

std::wstring toSystemName(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw std::invalid_argument("name holds a NUL character");
  return toWide(text);
}

HWND windowArgument(const Napi::CallbackInfo& info, unsigned int index) {
  long long value = napi_utils::get_number(info, index);
  return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

std::string checkWindow(HWND window) {
  if (IsWindow(window)) return std::string();
  return formatError("(%x) is not a valid window",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
}
