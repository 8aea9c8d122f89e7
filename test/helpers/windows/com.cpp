// COM of winhelper.node: COM on the JavaScript thread, and the registration
// of the COM test double (platform/windows) in the test prefix.
#include "helper.hpp"

#include <objbase.h>

namespace winhelper {
namespace {

Napi::Value CoInit(const Napi::CallbackInfo& info) {
  DWORD flags = info.Length() > 0 ? info[0].As<Napi::Number>().Uint32Value() : DWORD(COINIT_APARTMENTTHREADED);
  return Napi::Number::New(info.Env(), double(CoInitializeEx(nullptr, flags)));
}

Napi::Value CoUninit(const Napi::CallbackInfo& info) {
  CoUninitialize();
  return info.Env().Undefined();
}

const wchar_t* const kClasses[] = {L"Software\\Classes\\CLSID\\{77F10CF0-3DB5-4966-B520-B7C54FD35ED6}",
                                  L"Software\\Classes\\CLSID\\{2D3468C1-36A7-43B6-AC24-D3F02FD9607A}"};

// Wine's ntdll says its version; Windows' has no such entry.
bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Registers the COM test double's DLL for its two classes. Windows consults
// HKCU\Software\Classes before the machine's classes, so there the user's
// entries are enough and the machine's real registration of the shell's
// classes is never touched. Wine 8 reads only the machine's (its
// HKEY_CLASSES_ROOT does not merge the user's), and its prefix is the
// test's own, so there the entries go under both roots.
Napi::Value RegisterDouble(const Napi::CallbackInfo& info) {
  std::wstring dll = wide(info[0].As<Napi::String>().Utf8Value());
  LONG status = ERROR_SUCCESS;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (root == HKEY_LOCAL_MACHINE && !underWine()) break;
    for (const wchar_t* cls : kClasses) {
      std::wstring path = std::wstring(cls) + L"\\InprocServer32";
      HKEY key;
      status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
      if (status != ERROR_SUCCESS) return Napi::Number::New(info.Env(), double(status));
      status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                              DWORD((dll.size() + 1) * sizeof(wchar_t)));
      static const wchar_t both[] = L"Both";
      if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(both), sizeof both);
      RegCloseKey(key);
      if (status != ERROR_SUCCESS) return Napi::Number::New(info.Env(), double(status));
    }
  }
  return Napi::Number::New(info.Env(), double(status));
}

// Takes the user's entries away again, so that on Windows the shell's own
// classes answer once the test is over. (A Wine prefix is thrown away.)
Napi::Value UnregisterDouble(const Napi::CallbackInfo& info) {
  LONG status = ERROR_SUCCESS;
  for (const wchar_t* cls : kClasses) {
    LONG s = RegDeleteTreeW(HKEY_CURRENT_USER, cls);
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) status = s;
    if (s == ERROR_SUCCESS) RegDeleteKeyW(HKEY_CURRENT_USER, cls);
  }
  return Napi::Number::New(info.Env(), double(status));
}

}  // namespace

void addCom(Napi::Env env, Napi::Object exports) {
  define(env, exports, {
      {"coInitialize", CoInit},
      {"coUninitialize", CoUninit},
      {"registerDouble", RegisterDouble},
      {"unregisterDouble", UnregisterDouble},
  });
}

}  // namespace winhelper
