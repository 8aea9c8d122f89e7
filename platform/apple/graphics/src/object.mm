// Reference counting shared by this layer's objects; Foundation objects that
// stand for CF types are released the Foundation way.
#import <Foundation/Foundation.h>

#include <CoreFoundation/CoreFoundation.h>

#include "object.h"

namespace apple_standin {

void retain(Object* object) { ++object->references; }

void release(Object* object) {
  if (--object->references > 0) return;
  object->magic = 0;
  if (object->finalize != nullptr) object->finalize(object);
}

}  // namespace apple_standin

static apple_standin::Object* ours(CFTypeRef object) {
  apple_standin::Object* candidate = static_cast<apple_standin::Object*>(const_cast<void*>(object));
  return candidate->magic == apple_standin::kObjectMagic ? candidate : nullptr;
}

extern "C" void CFRelease(CFTypeRef object) {
  if (object == nullptr) return;
  if (apple_standin::Object* own = ours(object)) {
    apple_standin::release(own);
    return;
  }
  [(id)object release];
}

extern "C" CFTypeRef CFRetain(CFTypeRef object) {
  if (object == nullptr) return nullptr;
  if (apple_standin::Object* own = ours(object)) {
    apple_standin::retain(own);
    return object;
  }
  [(id)object retain];
  return object;
}
