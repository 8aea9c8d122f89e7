// quietude: whether Do Not Disturb (Focus) is holding notifications back.
#import <Foundation/Foundation.h>

#include "napi_utils.h"
#import "quietude_mac_system.h"

// The readers' autoreleased objects live until the end of the call; the host
// thread has no pool of its own.
class AutoreleasePool {
 public:
  AutoreleasePool() : pool_([[NSAutoreleasePool alloc] init]) {}
  ~AutoreleasePool() { [pool_ drain]; }
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

 private:
  NSAutoreleasePool* pool_;
};

NAPI_UTILS_METHOD(GetQuietude) {
  bool quiet = false;
  {
    AutoreleasePool pool;
    quiet = getQuietude();
  }
  return napi_utils::Result::Boolean(quiet);
}

static const napi_utils::Export exports[] = {
    NAPI_UTILS_EXPORT(GetQuietude),
};

Napi::Object Initialize(Napi::Env env, Napi::Object target) {
  return napi_utils::Initialize(env, target, "quietude", exports);
}

NAPI_UTILS_REGISTER(Initialize)
