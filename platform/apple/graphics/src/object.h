// The common head of every object this layer hands out, so that CFRelease
// can release any of them.
#pragma once

#include <cstdint>

namespace apple_standin {

constexpr std::uint32_t kObjectMagic = 0x43466f62;  // "CFob"

struct Object {
  std::uint32_t magic = kObjectMagic;
  int references = 1;
  void (*finalize)(Object*) = nullptr;
};

void retain(Object* object);
void release(Object* object);

}  // namespace apple_standin
