// Processes of winhelper.node: a child process for the priority tests, and
// the priority class of the child and of this process, read and set here.
#include "helper.hpp"

namespace winhelper {
namespace {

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

}  // namespace

void addProcess(Napi::Env env, Napi::Object exports) {
  define(env, exports,
         {
             {"startProcess", StartProcess},
             {"childPriorityClass", ChildPriorityClass},
             {"setChildPriorityClass", SetChildPriorityClass},
             {"terminateChild", TerminateChild},
             {"endProcess", EndProcess},
             {"ownPriorityClass", OwnPriorityClass},
         });
}

}  // namespace winhelper
