// COM of winhelper.node: COM on the JavaScript thread, and the registration
// of the COM test double (platform/windows) for the calling process.
#include "helper.hpp"

#include <objbase.h>

namespace winhelper {
namespace {

Napi::Value CoUninit(const Napi::CallbackInfo& info) {
  CoUninitialize();
  return info.Env().Undefined();
}

// The two classes the COM test double (platform/windows) serves: the
// destination list and the enumerable object collection.
const CLSID kClasses[] = {
    {0x77f10cf0, 0x3db5, 0x4966, {0xb5, 0x20, 0xb7, 0xc5, 0x4f, 0xd3, 0x5e, 0xd6}},
    {0x2d3468c1, 0x36a7, 0x43b6, {0xac, 0x24, 0xd3, 0xf0, 0x2f, 0xd9, 0x60, 0x7a}},
};

// This process's registration of the double: the DLL, one cookie per class,
// and the DLL asked for while COM was not yet up on the thread.
HMODULE g_double = nullptr;
DWORD g_cookies[2] = {0, 0};
std::wstring g_pending;

// Serves the double's classes to this process alone: their factories go into
// the process's class table (CoRegisterClassObject), which CoCreateInstance
// consults before the registry, for every integrity level. Registry entries
// would not do on Windows: an elevated process with UAC on (a hosted
// runner's steps) ignores the user's classes, and the machine's would
// replace the shell's own classes for every process.
HRESULT registerNow(const std::wstring& dll) {
  if (!g_double) g_double = LoadLibraryW(dll.c_str());
  if (!g_double) return HRESULT_FROM_WIN32(GetLastError());
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(g_double, "DllGetClassObject")));
  if (!get) return HRESULT_FROM_WIN32(GetLastError());
  for (size_t i = 0; i < 2; ++i) {
    if (g_cookies[i]) continue;
    IClassFactory* factory = nullptr;
    HRESULT hr = get(kClasses[i], IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) {
      hr = CoRegisterClassObject(kClasses[i], factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_cookies[i]);
      factory->Release();
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Initialises COM on the thread, then registers the double if it was asked
// for before.
Napi::Value CoInit(const Napi::CallbackInfo& info) {
  DWORD flags = info.Length() > 0 ? info[0].As<Napi::Number>().Uint32Value() : DWORD(COINIT_APARTMENTTHREADED);
  HRESULT hr = CoInitializeEx(nullptr, flags);
  if (SUCCEEDED(hr) && !g_pending.empty()) registerNow(g_pending);
  return Napi::Number::New(info.Env(), double(hr));
}

// Registers the double now (0), or, while COM is not initialised on the
// thread, once coInitialize has initialised it (S_FALSE, 1); else the
// failing HRESULT.
Napi::Value RegisterDouble(const Napi::CallbackInfo& info) {
  g_pending = wide(info[0].As<Napi::String>().Utf8Value());
  HRESULT hr = registerNow(g_pending);
  return Napi::Number::New(info.Env(), double(hr == CO_E_NOTINITIALIZED ? S_FALSE : hr));
}

// Takes the classes out of the process's table again, so that the shell's
// own answer from then on. Answers the first failing HRESULT, or 0.
Napi::Value UnregisterDouble(const Napi::CallbackInfo& info) {
  g_pending.clear();
  HRESULT status = S_OK;
  for (DWORD& cookie : g_cookies) {
    if (!cookie) continue;
    HRESULT hr = CoRevokeClassObject(cookie);
    if (FAILED(hr) && SUCCEEDED(status)) status = hr;
    cookie = 0;
  }
  return Napi::Number::New(info.Env(), double(status));
}

}  // namespace

void addCom(Napi::Env env, Napi::Object exports) {
  define(env, exports,
         {
             {"coInitialize", CoInit},
             {"coUninitialize", CoUninit},
             {"registerDouble", RegisterDouble},
             {"unregisterDouble", UnregisterDouble},
         });
}

}  // namespace winhelper
