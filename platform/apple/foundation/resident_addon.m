// Keeps an addon built on GNUstep loaded for the life of the process, and
// registers each JavaScript thread that loads it with GNUstep.
//
// Node unloads an addon when the last worker that loaded it ends. The
// Objective-C runtime keeps pointers to every class and category a library
// brought, and GNUstep keeps per-thread data whose destructors live in its
// own code: once the addon (and with it GNUstep) is unmapped, the thread's
// exit runs a destructor that is no longer there, and a later load
// registers its classes again over the stale ones (the GNU runtime has no
// way to take classes back). The addon is therefore linked to stay loaded
// (-z nodelete). A library that stays loaded runs its load-time
// registration once only, so the record it registered is kept here and
// handed out again by the entry point Node-API looks up when a load
// registered none (napi_register_module_v1).
//
// GNUstep's NSThread documentation asks a thread it did not start to be
// registered before it runs GNUstep code and unregistered before it ends:
// each environment's first initialisation registers its thread, and the
// environment's cleanup hook unregisters it, still on that thread.
#import <Foundation/Foundation.h>
#include <node_api.h>

#include <stddef.h>

// The addon's load-time registration passes its record through here (the
// link wraps napi_module_register); the host's own is __real_.
void __real_napi_module_register(napi_module* module);
void __wrap_napi_module_register(napi_module* module);
// Weak: an addon whose registration defines this entry itself keeps its own.
__attribute__((visibility("default"), weak)) napi_value napi_register_module_v1(napi_env env, napi_value exports);

static napi_addon_register_func addonInit = NULL;

static void unregisterThread(void* unused) {
  (void)unused;
  GSUnregisterCurrentThread();
}

static napi_value initOnThread(napi_env env, napi_value exports) {
  // NO: GNUstep knew the thread already (the first thread to use it is its
  // main thread, which is never unregistered).
  if (GSRegisterCurrentThread() && napi_add_env_cleanup_hook(env, unregisterThread, NULL) != napi_ok) {
    GSUnregisterCurrentThread();
  }
  return addonInit(env, exports);
}

void __wrap_napi_module_register(napi_module* module) {
  addonInit = module->nm_register_func;
  module->nm_register_func = initOnThread;
  __real_napi_module_register(module);
}

napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return addonInit != NULL ? initOnThread(env, exports) : NULL;
}
