// Test-only addon: each MontereyQuietude operation as an export, and the
// property-list decoding the other readers use. Only stores of the right
// shape may be given to it: it has no guard of its own.
#import <Foundation/Foundation.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "napi_utils.h"
#include "napi_utils/autorelease_pool.h"
#import "quietude_mac/monterey-macos-quietude.h"

using napi_utils::Result;

// The text of a value: JSON of a one-element list (so any kind can be
// written), or "absent".
static std::string text(id value) {
  if (value == nil) return "absent";
  NSData* json = [NSJSONSerialization dataWithJSONObject:[NSArray arrayWithObject:value] options:0 error:NULL];
  if (json == nil) return std::string("unwritable ") + [[value description] UTF8String];
  return std::string(static_cast<const char*>([json bytes]), [json length]);
}

NAPI_UTILS_METHOD(Instantiate) {
  napi_utils::AutoreleasePool pool;
  return Result::String(text([MontereyQuietude alloc]));
}

NAPI_UTILS_METHOD(GetActiveFocusMode) {
  napi_utils::AutoreleasePool pool;
  return Result::String(text([MontereyQuietude getActiveFocusMode]));
}

NAPI_UTILS_METHOD(ReadJSONData) {
  std::string path = napi_utils::get_string(info, 0);
  napi_utils::AutoreleasePool pool;
  return Result::String(text([MontereyQuietude readJSONData:[NSString stringWithUTF8String:path.c_str()]]));
}

// How many containers deep a decoded value nests (0 for a leaf), walked
// without recursion: the value may be hundreds of levels deep.
static size_t nesting(id top) {
  size_t deepest = 0;
  std::vector<std::pair<id, size_t>> todo(1, std::make_pair(top, size_t(0)));
  while (!todo.empty()) {
    std::pair<id, size_t> item = todo.back();
    todo.pop_back();
    NSEnumerator* e = nil;
    if ([item.first isKindOfClass:[NSArray class]]) e = [item.first objectEnumerator];
    if ([item.first isKindOfClass:[NSDictionary class]]) e = [item.first objectEnumerator];
    if (e == nil) continue;
    if (item.second + 1 > deepest) deepest = item.second + 1;
    for (id child = [e nextObject]; child != nil; child = [e nextObject])
      todo.push_back(std::make_pair(child, item.second + 1));
  }
  return deepest;
}

// The property list in a file as the readers decode it: "depth N" for what
// it decodes to, or "nil: " and the error's description.
NAPI_UTILS_METHOD(DecodePropertyList) {
  std::string path = napi_utils::get_string(info, 0);
  napi_utils::AutoreleasePool pool;
  NSData* data =
      [NSData dataWithContentsOfFile:[[NSString stringWithUTF8String:path.c_str()] stringByExpandingTildeInPath]];
  NSError* error = nil;
  id plist = [NSPropertyListSerialization propertyListWithData:data options:0 format:NULL error:&error];
  if (plist == nil)
    return Result::String(std::string("nil: ") +
                          (error == nil ? "no error" : [[error localizedDescription] UTF8String]));
  return Result::String("depth " + std::to_string(nesting(plist)));
}

NAPI_UTILS_METHOD(EnabledByAssertion) {
  napi_utils::AutoreleasePool pool;
  return Result::Boolean([MontereyQuietude enabledByAssertion]);
}

NAPI_UTILS_METHOD(EnabledBySchedule) {
  napi_utils::AutoreleasePool pool;
  return Result::Boolean([MontereyQuietude enabledBySchedule]);
}

NAPI_UTILS_METHOD(AllowedForBundleId) {
  napi_utils::AutoreleasePool pool;
  return Result::Boolean([MontereyQuietude allowedForBundleId]);
}

// What reaches the frame from an Objective-C++ body: a C++ exception (with
// the call's pool on the way out) and a platform exception outside any guard.
NAPI_UTILS_METHOD(ThrowNative) {
  napi_utils::AutoreleasePool pool;
  throw std::runtime_error("thrown in Objective-C++");
}

NAPI_UTILS_METHOD(RaisePlatform) {
  napi_utils::AutoreleasePool pool;
  [NSException raise:@"ProbeException" format:@"raised in Objective-C++"];
  return Result::Null();
}

static const napi_utils::Export exports[] = {
    NAPI_UTILS_EXPORT(Instantiate),        NAPI_UTILS_EXPORT(GetActiveFocusMode), NAPI_UTILS_EXPORT(ReadJSONData),
    NAPI_UTILS_EXPORT(EnabledByAssertion), NAPI_UTILS_EXPORT(EnabledBySchedule),  NAPI_UTILS_EXPORT(AllowedForBundleId),
    NAPI_UTILS_EXPORT(ThrowNative),        NAPI_UTILS_EXPORT(RaisePlatform),      NAPI_UTILS_EXPORT(DecodePropertyList),
};

Napi::Object Initialize(Napi::Env env, Napi::Object target) {
  return napi_utils::Initialize(env, target, "quietude_probe", exports);
}

NAPI_UTILS_REGISTER(Initialize)
