// The low 32 bits of a number the readers gave, as a signed 32-bit value:
// what a platform parameter of 32 bits (a process id, a coordinate, a
// window handle in a message, a registry root or flag word) takes from a
// JavaScript number. 2^32 + 5 gives 5; 2^31 gives -2^31; -1 stays -1.
#pragma once

#include <cstdint>

namespace napi_utils {

inline std::int32_t low32(long long value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

}  // namespace napi_utils
