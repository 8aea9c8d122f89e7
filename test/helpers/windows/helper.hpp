// What the parts of winhelper.node share. Each part adds its exports to the
// module's object; none goes through the addon under test.
#pragma once

#include <windows.h>

#include <napi.h>

#include <string>

namespace winhelper {

std::wstring wide(const std::string& s);
HWND handleArg(const Napi::CallbackInfo& info, size_t i);
Napi::Value handleValue(Napi::Env env, HWND h);
// Takes every queued message of this thread (see windows.cpp).
void pump();

void addWindows(Napi::Env env, Napi::Object exports);
void addPeer(Napi::Env env, Napi::Object exports);
void addCom(Napi::Env env, Napi::Object exports);
void addProcess(Napi::Env env, Napi::Object exports);

}  // namespace winhelper
