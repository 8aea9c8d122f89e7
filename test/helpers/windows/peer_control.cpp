// The peer process of winhelper.node: starts winpeer.exe (peer.cpp), sends
// it one command line at a time and answers its reply line.
#include "helper.hpp"

namespace winhelper {
namespace {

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

}  // namespace

void addPeer(Napi::Env env, Napi::Object exports) {
  define(env, exports,
         {
             {"peerStart", PeerStart},
             {"peer", Peer},
             {"peerStop", PeerStop},
         });
}

}  // namespace winhelper
