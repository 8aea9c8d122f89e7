// winhelper.node: test-only addon for the window, focus and jump-list tests.
// It gives a scenario what it cannot get from JavaScript: windows of known
// classes on the JavaScript thread, a second process owning windows (see
// peer.cpp), the state and posted messages of any of them, the foreground,
// COM on the JavaScript thread, the process's handle count, and the
// registration of the COM test double. It is an independent witness: it
// never goes through the addon under test.
#include <windows.h>
#include <objbase.h>

#include <napi.h>

#include <cstdio>

#include "priority_class.hpp"

#include <map>
#include <string>
#include <vector>

namespace {

std::map<HWND, std::vector<MSG>> g_posted;
// Windows that hand their activation on to another window at once, as a
// launcher window does (see passOn()).
std::map<HWND, HWND> g_passOn;

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) {
    auto to = g_passOn.find(hwnd);
    if (to != g_passOn.end()) {
      SetForegroundWindow(to->second);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
  return w;
}

HWND handleArg(const Napi::CallbackInfo& info, size_t i) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(info[i].As<Napi::Number>().Int64Value()));
}

Napi::Value handleValue(Napi::Env env, HWND h) {
  return Napi::Number::New(env, double(reinterpret_cast<INT_PTR>(h)));
}

// Takes every queued message of this thread: posted ones a test sent are kept
// for messages(), the rest are dispatched as a message loop would.
void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.hwnd && (m.message == 0 || m.message >= WM_USER)) {
      g_posted[m.hwnd].push_back(m);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

Napi::Value CreateTestWindow(const Napi::CallbackInfo& info) {
  std::wstring cls = wide(info[0].As<Napi::String>().Utf8Value());
  bool visible = info.Length() > 1 && info[1].ToBoolean();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls.c_str();
  RegisterClassW(&wc);  // a second registration of the class fails harmlessly
  HWND h = CreateWindowExW(0, cls.c_str(), L"test window", WS_OVERLAPPEDWINDOW, 60, 60, 320, 200, nullptr,
                           nullptr, wc.hInstance, nullptr);
  if (h && visible) {
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
  }
  pump();
  return handleValue(info.Env(), h);
}

// From now on `window` passes its activation on to `to` (0: no longer).
Napi::Value PassOn(const Napi::CallbackInfo& info) {
  HWND window = handleArg(info, 0), to = handleArg(info, 1);
  if (to) g_passOn[window] = to;
  else g_passOn.erase(window);
  return info.Env().Undefined();
}

// A message-only window (parent HWND_MESSAGE): a window that is never shown
// and can never be the foreground window.
Napi::Value CreateMessageWindow(const Napi::CallbackInfo& info) {
  std::wstring cls = wide(info[0].As<Napi::String>().Utf8Value());
  WNDCLASSW wc = {};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls.c_str();
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, cls.c_str(), L"message only", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
  pump();
  return handleValue(info.Env(), h);
}

// A child window of `parent`, of the given class.
Napi::Value CreateChildWindow(const Napi::CallbackInfo& info) {
  HWND parent = handleArg(info, 0);
  std::wstring cls = wide(info[1].As<Napi::String>().Utf8Value());
  WNDCLASSW wc = {};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls.c_str();
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, cls.c_str(), L"child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr,
                           wc.hInstance, nullptr);
  pump();
  return handleValue(info.Env(), h);
}

Napi::Value State(const Napi::CallbackInfo& info) {
  pump();
  HWND h = handleArg(info, 0);
  Napi::Object o = Napi::Object::New(info.Env());
  o.Set("window", bool(IsWindow(h)));
  o.Set("enabled", bool(IsWindowEnabled(h)));
  o.Set("visible", bool(IsWindowVisible(h)));
  o.Set("iconic", bool(IsIconic(h)));
  o.Set("userData", std::to_string(static_cast<long long>(GetWindowLongPtrW(h, GWLP_USERDATA))));
  o.Set("foreground", GetForegroundWindow() == h);
  return o;
}

// Posted messages that reached the window since the last ask, as
// [message, wParam (unsigned decimal), lParam (signed decimal)].
Napi::Value Messages(const Napi::CallbackInfo& info) {
  pump();
  HWND h = handleArg(info, 0);
  Napi::Array out = Napi::Array::New(info.Env());
  uint32_t i = 0;
  for (const MSG& m : g_posted[h]) {
    Napi::Array e = Napi::Array::New(info.Env());
    e.Set(0u, double(m.message));
    e.Set(1u, std::to_string(static_cast<unsigned long long>(m.wParam)));
    e.Set(2u, std::to_string(static_cast<long long>(m.lParam)));
    out.Set(i++, e);
  }
  g_posted[h].clear();
  return out;
}

// The first top-level window in Z order, as the system lists them.
Napi::Value FirstTopLevel(const Napi::CallbackInfo& info) {
  return handleValue(info.Env(), GetWindow(GetDesktopWindow(), GW_CHILD));
}

Napi::Value Foreground(const Napi::CallbackInfo& info) {
  pump();
  HWND h = GetForegroundWindow();
  Napi::Object o = Napi::Object::New(info.Env());
  o.Set("hwnd", handleValue(info.Env(), h));
  o.Set("thread", double(h ? GetWindowThreadProcessId(h, nullptr) : 0));
  return o;
}

// The class name and process id of a window (any process's).
Napi::Value WindowClass(const Napi::CallbackInfo& info) {
  HWND h = handleArg(info, 0);
  wchar_t name[256] = {0};
  int length = GetClassNameW(h, name, 256);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  Napi::Object o = Napi::Object::New(info.Env());
  o.Set("className", Napi::String::New(info.Env(), reinterpret_cast<const char16_t*>(name), length > 0 ? length : 0));
  o.Set("pid", double(pid));
  o.Set("ownPid", double(GetCurrentProcessId()));
  return o;
}

Napi::Value SetForeground(const Napi::CallbackInfo& info) {
  BOOL ok = SetForegroundWindow(handleArg(info, 0));
  pump();
  return Napi::Boolean::New(info.Env(), ok != 0);
}

Napi::Value Show(const Napi::CallbackInfo& info) {
  ShowWindow(handleArg(info, 0), info[1].As<Napi::Number>().Int32Value());
  pump();
  return info.Env().Undefined();
}

Napi::Value Destroy(const Napi::CallbackInfo& info) {
  BOOL ok = DestroyWindow(handleArg(info, 0));
  pump();
  return Napi::Boolean::New(info.Env(), ok != 0);
}

Napi::Value Pump(const Napi::CallbackInfo& info) {
  DWORD ms = info.Length() > 0 ? DWORD(info[0].As<Napi::Number>().Uint32Value()) : 0;
  DWORD end = GetTickCount() + ms;
  do {
    pump();
    DWORD now = GetTickCount();
    if (ms == 0 || LONG(end - now) <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  } while (true);
  return info.Env().Undefined();
}

Napi::Value Ids(const Napi::CallbackInfo& info) {
  Napi::Object o = Napi::Object::New(info.Env());
  o.Set("thread", double(GetCurrentThreadId()));
  o.Set("process", double(GetCurrentProcessId()));
  return o;
}

// Handles this process holds. Wine answers GetProcessHandleCount with 0, so
// the count comes from the system's handle table (one entry per handle of
// every process), filtered by this process's identifier; on Windows both agree.
struct HandleEntry {
  ULONG process;
  UCHAR type;
  UCHAR flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
struct HandleTable {
  ULONG count;
  HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

Napi::Value HandleCount(const Napi::CallbackInfo& info) {
  static auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  static std::vector<char> buffer(1 << 20);
  const ULONG kSystemHandleInformation = 16;
  const LONG kInfoLengthMismatch = LONG(0xC0000004);
  LONG status;
  ULONG needed = 0;
  while ((status = query(kSystemHandleInformation, buffer.data(), ULONG(buffer.size()), &needed)) ==
         kInfoLengthMismatch)
    buffer.resize(buffer.size() * 2);
  if (status != 0) return Napi::Number::New(info.Env(), -1);
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  DWORD self = GetCurrentProcessId(), n = 0;
  for (ULONG i = 0; i < table->count; ++i)
    if (table->entries[i].process == self) ++n;
  return Napi::Number::New(info.Env(), double(n));
}

Napi::Value ProcessHandleCount(const Napi::CallbackInfo& info) {
  DWORD n = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &n)) return Napi::Number::New(info.Env(), -1);
  return Napi::Number::New(info.Env(), double(n));
}

Napi::Value CoInit(const Napi::CallbackInfo& info) {
  DWORD flags = info.Length() > 0 ? info[0].As<Napi::Number>().Uint32Value() : COINIT_APARTMENTTHREADED;
  return Napi::Number::New(info.Env(), double(CoInitializeEx(nullptr, flags)));
}

Napi::Value CoUninit(const Napi::CallbackInfo& info) {
  CoUninitialize();
  return info.Env().Undefined();
}

// Registers the COM test double's DLL for its two classes in the test prefix.
// Windows consults HKCU\Software\Classes before the machine's classes; Wine 8
// reads only the machine's (its HKEY_CLASSES_ROOT does not merge the user's),
// so the entries go under both roots.
Napi::Value RegisterDouble(const Napi::CallbackInfo& info) {
  std::wstring dll = wide(info[0].As<Napi::String>().Utf8Value());
  static const wchar_t* const clsids[] = {L"{77F10CF0-3DB5-4966-B520-B7C54FD35ED6}",
                                          L"{2D3468C1-36A7-43B6-AC24-D3F02FD9607A}"};
  LONG status = ERROR_SUCCESS;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const wchar_t* clsid : clsids) {
      std::wstring path = std::wstring(L"Software\\Classes\\CLSID\\") + clsid + L"\\InprocServer32";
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

// ---- the peer process ------------------------------------------------------

HANDLE g_peerProcess = nullptr, g_peerIn = nullptr, g_peerOut = nullptr;

std::string readLine() {
  std::string line;
  char c;
  DWORD got = 0;
  while (ReadFile(g_peerOut, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
  return line;
}

void closePeer() {
  for (HANDLE* h : {&g_peerProcess, &g_peerIn, &g_peerOut}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

// Starts winpeer.exe (path in argument 0); returns its first line.
Napi::Value PeerStart(const Napi::CallbackInfo& info) {
  closePeer();
  std::wstring exe = wide(info[0].As<Napi::String>().Utf8Value());
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr;
  CreatePipe(&childIn, &g_peerIn, &sa, 0);
  CreatePipe(&g_peerOut, &childOut, &sa, 0);
  SetHandleInformation(g_peerIn, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(g_peerOut, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = childIn;
  si.hStdOutput = childOut;
  si.hStdError = childOut;
  PROCESS_INFORMATION pi = {};
  std::wstring cmd = L"\"" + exe + L"\"";
  BOOL ok = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!ok) {
    closePeer();
    return Napi::String::New(info.Env(), "{\"error\":\"CreateProcess failed\"}");
  }
  CloseHandle(pi.hThread);
  g_peerProcess = pi.hProcess;
  return Napi::String::New(info.Env(), readLine());
}

// Sends one command line, returns the peer's answer line.
Napi::Value Peer(const Napi::CallbackInfo& info) {
  std::string line = info[0].As<Napi::String>().Utf8Value() + "\n";
  DWORD put = 0;
  if (!g_peerIn || !WriteFile(g_peerIn, line.data(), DWORD(line.size()), &put, nullptr))
    return Napi::String::New(info.Env(), "{\"error\":\"no peer\"}");
  std::string reply = readLine();
  pump();
  return Napi::String::New(info.Env(), reply);
}

// Ends the peer and waits until it is gone, so its windows are destroyed.
Napi::Value PeerStop(const Napi::CallbackInfo& info) {
  if (g_peerIn) {
    DWORD put = 0;
    WriteFile(g_peerIn, "exit\n", 5, &put, nullptr);
    readLine();
    WaitForSingleObject(g_peerProcess, 10000);
  }
  closePeer();
  pump();
  return info.Env().Undefined();
}

// Flushes the C runtime's standard output (the one ostrel prints through:
// both link msvcrt) and answers the size of the file it goes to, so a
// scenario can cut the output of each call out of one child's output.
Napi::Value OutputOffset(const Napi::CallbackInfo& info) {
  fflush(stdout);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(GetStdHandle(STD_OUTPUT_HANDLE), &size)) return Napi::Number::New(info.Env(), -1);
  return Napi::Number::New(info.Env(), double(size.QuadPart));
}

Napi::Value PriorityClassName(const Napi::CallbackInfo& info) {
  return Napi::String::New(info.Env(), priorityClassName(info[0].As<Napi::Number>().Uint32Value()));
}

// Starts a process of `command line` (suspended or not) and answers its pid;
// it is ended by endProcess. For the priority tests.
HANDLE g_child = nullptr;
Napi::Value StartProcess(const Napi::CallbackInfo& info) {
  std::wstring cmd = wide(info[0].As<Napi::String>().Utf8Value());
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return Napi::Number::New(info.Env(), -1);
  CloseHandle(pi.hThread);
  if (g_child) CloseHandle(g_child);
  g_child = pi.hProcess;
  return Napi::Number::New(info.Env(), double(pi.dwProcessId));
}

Napi::Value ChildPriorityClass(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), g_child ? double(GetPriorityClass(g_child)) : -1);
}

Napi::Value SetChildPriorityClass(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), g_child && SetPriorityClass(g_child, info[0].As<Napi::Number>().Uint32Value()));
}

// Ends the child but keeps its handle, so its pid still names a process
// object that has terminated.
Napi::Value TerminateChild(const Napi::CallbackInfo& info) {
  if (g_child) {
    TerminateProcess(g_child, 0);
    WaitForSingleObject(g_child, 10000);
  }
  return info.Env().Undefined();
}

Napi::Value EndProcess(const Napi::CallbackInfo& info) {
  if (g_child) {
    TerminateProcess(g_child, 0);
    WaitForSingleObject(g_child, 10000);
    CloseHandle(g_child);
    g_child = nullptr;
  }
  return info.Env().Undefined();
}

Napi::Value OwnPriorityClass(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), double(GetPriorityClass(GetCurrentProcess())));
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  exports.Set("createWindow", Napi::Function::New(env, CreateTestWindow));
  exports.Set("createChild", Napi::Function::New(env, CreateChildWindow));
  exports.Set("createMessageWindow", Napi::Function::New(env, CreateMessageWindow));
  exports.Set("passOn", Napi::Function::New(env, PassOn));
  exports.Set("state", Napi::Function::New(env, State));
  exports.Set("messages", Napi::Function::New(env, Messages));
  exports.Set("foreground", Napi::Function::New(env, Foreground));
  exports.Set("firstTopLevel", Napi::Function::New(env, FirstTopLevel));
  exports.Set("setForeground", Napi::Function::New(env, SetForeground));
  exports.Set("windowClass", Napi::Function::New(env, WindowClass));
  exports.Set("show", Napi::Function::New(env, Show));
  exports.Set("destroy", Napi::Function::New(env, Destroy));
  exports.Set("pump", Napi::Function::New(env, Pump));
  exports.Set("ids", Napi::Function::New(env, Ids));
  exports.Set("handleCount", Napi::Function::New(env, HandleCount));
  exports.Set("processHandleCount", Napi::Function::New(env, ProcessHandleCount));
  exports.Set("coInitialize", Napi::Function::New(env, CoInit));
  exports.Set("coUninitialize", Napi::Function::New(env, CoUninit));
  exports.Set("registerDouble", Napi::Function::New(env, RegisterDouble));
  exports.Set("peerStart", Napi::Function::New(env, PeerStart));
  exports.Set("peer", Napi::Function::New(env, Peer));
  exports.Set("peerStop", Napi::Function::New(env, PeerStop));
  exports.Set("outputOffset", Napi::Function::New(env, OutputOffset));
  exports.Set("priorityClassName", Napi::Function::New(env, PriorityClassName));
  exports.Set("startProcess", Napi::Function::New(env, StartProcess));
  exports.Set("childPriorityClass", Napi::Function::New(env, ChildPriorityClass));
  exports.Set("setChildPriorityClass", Napi::Function::New(env, SetChildPriorityClass));
  exports.Set("terminateChild", Napi::Function::New(env, TerminateChild));
  exports.Set("endProcess", Napi::Function::New(env, EndProcess));
  exports.Set("ownPriorityClass", Napi::Function::New(env, OwnPriorityClass));
  // The cheapest possible export: the baseline of the benchmarks.
  exports.Set("nothing", Napi::Function::New(env, [](const Napi::CallbackInfo& i) { return i.Env().Undefined(); }));
  return exports;
}

}  // namespace

NODE_API_MODULE(winhelper, Init)
