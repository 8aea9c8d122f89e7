// winhelper.node: test-only addon for the window, focus, jump-list and
// process tests. It gives a scenario what it cannot get from JavaScript:
// windows of known classes on the JavaScript thread and their state
// (windows.cpp), a second process owning windows (peer_control.cpp, driving
// peer.cpp), COM on the JavaScript thread and the registration of the COM
// test double (com.cpp), child processes and priority classes (process.cpp).
// It is an independent witness: it never goes through the addon under test
// and includes none of its headers, so it can disagree with it. Handle counts
// and the output offset come from winprobe.node, the one witness of those.
#include "helper.hpp"

namespace {

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  winhelper::addWindows(env, exports);
  winhelper::addPeer(env, exports);
  winhelper::addCom(env, exports);
  winhelper::addProcess(env, exports);
  // The cheapest possible export: the baseline of the benchmarks.
  exports.Set("nothing", Napi::Function::New(env, [](const Napi::CallbackInfo& i) { return i.Env().Undefined(); }));
  return exports;
}

}  // namespace

NODE_API_MODULE(winhelper, Init)
