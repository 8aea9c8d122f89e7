// Objective-C++ only (the macOS addons): an autorelease pool for the length
// of one call. Objects the platform autoreleases would otherwise pile up on
// every call: the host's JavaScript thread has no pool of its own.
#pragma once

#import <Foundation/Foundation.h>

namespace napi_utils {

class AutoreleasePool {
 public:
  AutoreleasePool() : pool_([[NSAutoreleasePool alloc] init]) {}
  ~AutoreleasePool() { [pool_ drain]; }
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

 private:
  NSAutoreleasePool* pool_;
};

}  // namespace napi_utils
