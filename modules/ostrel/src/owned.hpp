// Sole owner of a system handle for the length of one call: closed on every
// path (exceptions included) by construction.
#pragma once

#include <windows.h>

template <typename H, auto Close>
class Owned {
 public:
  explicit Owned(H handle = nullptr) : handle_(handle) {}
  ~Owned() {
    if (handle_ != nullptr) Close(handle_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  H get() const { return handle_; }
  // For the system call that fills the handle in.
  H* out() { return &handle_; }

 private:
  H handle_;
};

using Key = Owned<HKEY, RegCloseKey>;
using Handle = Owned<HANDLE, CloseHandle>;
