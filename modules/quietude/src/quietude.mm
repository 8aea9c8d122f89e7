// quietude: whether Do Not Disturb (Focus) is holding notifications back.
#import <Foundation/Foundation.h>

#include "napi_utils/autorelease_pool.h"

#include "napi_utils.h"
#import "quietude_mac_system.h"

NAPI_UTILS_METHOD(GetQuietude) {
  bool quiet = false;
  {
    napi_utils::AutoreleasePool pool;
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
