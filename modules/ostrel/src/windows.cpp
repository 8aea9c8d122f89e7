// PLACEHOLDER: frames read the arguments and apply the argument-error gate
// and the window check; the workers are stubs that change nothing until the
// window functions are written.
#include "windows.hpp"

using napi_utils::Result;

std::string _SetWindowLongPtrW(HWND window, int, long long) {
  std::string invalid = checkWindow(window);
  return invalid.empty() ? "not implemented" : invalid;
}

std::string _EnableWindow(HWND window, bool) {
  std::string invalid = checkWindow(window);
  return invalid.empty() ? "not implemented" : invalid;
}

std::string _SetForegroundWindow(HWND window) {
  std::string invalid = checkWindow(window);
  return invalid.empty() ? "not implemented" : invalid;
}

long long _FindWindowEx(HWND, HWND, const std::wstring&) { return 0; }

std::string _PostMessage(HWND window, unsigned int, long long, long long) {
  std::string invalid = checkWindow(window);
  return invalid.empty() ? "not implemented" : invalid;
}

bool _IsWindowVisible(HWND) { return false; }

NAPI_UTILS_METHOD(SetWindowLongPtrW) {
  HWND window = windowArgument(info, 0);
  int index = static_cast<int>(napi_utils::get_number(info, 1));
  long long value = napi_utils::get_number(info, 2);
  if (napi_utils::gotError()) return Result::ErrorText();
  return Result::String(_SetWindowLongPtrW(window, index, value));
}

NAPI_UTILS_METHOD(EnableWindow) {
  HWND window = windowArgument(info, 0);
  bool enable = napi_utils::get_boolean(info, 1);
  if (napi_utils::gotError()) return Result::ErrorText();
  return Result::String(_EnableWindow(window, enable));
}

NAPI_UTILS_METHOD(SetForegroundWindow) {
  HWND window = windowArgument(info, 0);
  if (napi_utils::gotError()) return Result::ErrorText();
  return Result::String(_SetForegroundWindow(window));
}

NAPI_UTILS_METHOD(FindWindowEx) {
  HWND parent = windowArgument(info, 0);
  HWND childAfter = windowArgument(info, 1);
  std::wstring className = toWide(napi_utils::get_string(info, 2));
  return Result::Number(_FindWindowEx(parent, childAfter, className));
}

NAPI_UTILS_METHOD(PostMessage) {
  HWND window = windowArgument(info, 0);
  unsigned int message = static_cast<unsigned int>(napi_utils::get_number(info, 1));
  long long wParam = napi_utils::get_number(info, 2);
  long long lParam = napi_utils::get_number(info, 3);
  if (napi_utils::gotError()) return Result::ErrorText();
  return Result::String(_PostMessage(window, message, wParam, lParam));
}

NAPI_UTILS_METHOD(IsWindowVisible) {
  HWND window = windowArgument(info, 0);
  return Result::Boolean(_IsWindowVisible(window));
}
