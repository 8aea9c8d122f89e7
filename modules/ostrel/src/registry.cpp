// The key address, its gate, and the messages the registry functions share.
#include <cstdio>

#include "registry_shared.hpp"

using napi_utils::Result;

KeyAddress readKeyAddress(const Napi::CallbackInfo& info, int what) {
  KeyAddress key;
  int32_t low = napi_utils::low32(napi_utils::get_number(info, 0));
  // The predefined roots are numbers to JavaScript and handles to the system.
  key.root = reinterpret_cast<HKEY>(static_cast<intptr_t>(low));  // NOLINT(performance-no-int-to-ptr)
  key.subKey = systemNameArgument(info, 1);
  if (what & kFlags) key.flags = napi_utils::get_number(info, 2);
  key.belowRoot = (what & kBelowRoot) != 0;
  return key;
}

REGSAM KeyAddress::access(REGSAM own) const {
  return static_cast<REGSAM>(napi_utils::low32(flags)) | own;
}

LONG KeyAddress::refusal() const {
  if (belowRoot && subKey.empty()) return ERROR_INVALID_PARAMETER;
  return subKey.size() > kLongestKeyPath ? ERROR_FILENAME_EXCED_RANGE : ERROR_SUCCESS;
}

void printLastError(LONG status) {
  std::printf("LastError: %s\n", systemErrorText(static_cast<DWORD>(status)).c_str());
}

std::string statusError(const char* format, LONG status) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  return formatError(format, static_cast<unsigned>(status));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

std::string callFailed(const char* format, LONG status) {
  printLastError(status);
  return statusError(format, status);
}

Result undefinedOr(const std::string& failure) { return failure.empty() ? Result::Undefined() : Result::String(failure); }
