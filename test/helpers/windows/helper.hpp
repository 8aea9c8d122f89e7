// What the parts of winhelper.node share. Each part adds its exports to the
// module's object; none goes through the addon under test.
#pragma once

#include <windows.h>

#include <napi.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace winhelper {

std::wstring wide(const std::string& s);
HWND handleArg(const Napi::CallbackInfo& info, size_t i);
Napi::Value handleValue(Napi::Env env, HWND h);
// Takes every queued message of this thread (see windows.cpp).
void pump();

using Export = std::pair<const char*, Napi::Value (*)(const Napi::CallbackInfo&)>;
// Defines each function of the table on the module's object.
inline void define(Napi::Env env, Napi::Object exports, std::initializer_list<Export> table) {
  for (const Export& e : table) exports.Set(e.first, Napi::Function::New(env, e.second));
}

void addWindows(Napi::Env env, Napi::Object exports);
void addPeer(Napi::Env env, Napi::Object exports);
void addCom(Napi::Env env, Napi::Object exports);
void addProcess(Napi::Env env, Napi::Object exports);

}  // namespace winhelper
