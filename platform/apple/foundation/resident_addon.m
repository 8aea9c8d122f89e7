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

#include <pthread.h>
#include <stddef.h>

// The addon's load-time registration passes its record through here (the
// link wraps napi_module_register); the host's own is __real_.
void __real_napi_module_register(napi_module* module);
void __wrap_napi_module_register(napi_module* module);
// Weak: an addon whose registration defines this entry itself keeps its own.
__attribute__((visibility("default"), weak)) napi_value napi_register_module_v1(napi_env env, napi_value exports);

static napi_addon_register_func addonInit = NULL;

// Workers that end together unregister together, and GNUstep's
// unregistration is not safe against itself (seen: a method lookup of
// NSAutoreleasePool answering no method while another thread was in the
// same call). One thread at a time registers or unregisters.
static pthread_mutex_t registration = PTHREAD_MUTEX_INITIALIZER;

static void unregisterThread(void* unused) {
  (void)unused;
  pthread_mutex_lock(&registration);
  GSUnregisterCurrentThread();
  pthread_mutex_unlock(&registration);
}

// Several of GNUstep's functions set up cached classes and methods on their
// first use without a lock, so two threads that use one for the first time
// together can call a method that is not cached yet (seen: a NULL call in
// GSAutoreleasedBuffer, reached from a path's conversion, while four workers
// captured at once). The first initialisation runs those first uses on one
// thread, before any export can run anywhere.
static void warmUp(void) {
  NSAutoreleasePool* pool = [NSAutoreleasePool new];
  (void)GSAutoreleasedBuffer(16);
  NSString* path = [NSString stringWithUTF8String:"/"];
  (void)[path fileSystemRepresentation];
  (void)[NSURL fileURLWithPath:path];
  (void)[path stringByExpandingTildeInPath];
  (void)[NSData dataWithBytes:"{}" length:2];
  [pool drain];
}

static napi_value initOnThread(napi_env env, napi_value exports) {
  static BOOL warm = NO;
  // NO: GNUstep knew the thread already (the first thread to use it is its
  // main thread, which is never unregistered).
  pthread_mutex_lock(&registration);
  BOOL registered = GSRegisterCurrentThread();
  if (!warm) {
    warmUp();
    warm = YES;
  }
  pthread_mutex_unlock(&registration);
  if (registered && napi_add_env_cleanup_hook(env, unregisterThread, NULL) != napi_ok) unregisterThread(NULL);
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
