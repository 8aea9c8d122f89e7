// PLACEHOLDER: the frame reads the target and applies the argument-error
// gate; the worker is a stub that changes nothing until ForceFocus is written.
#include "focus.hpp"

using napi_utils::Result;

std::string _ForceFocus_Thread(HWND target) {
  std::string invalid = checkWindow(target);
  return invalid.empty() ? "not implemented" : invalid;
}

NAPI_UTILS_METHOD(ForceFocus) {
  HWND target = windowArgument(info, 0);
  if (napi_utils::gotError()) return Result::ErrorText();
  return Result::String(_ForceFocus_Thread(target));
}
