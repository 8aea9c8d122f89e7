// Key addresses, access masks and the messages the registry functions share.
#include "registry.hpp"

#include <cstdio>

HKEY rootKey(long long root) {
  int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(root)));
  return reinterpret_cast<HKEY>(static_cast<intptr_t>(low));
}

REGSAM accessMask(long long flags, REGSAM own) {
  return static_cast<REGSAM>(static_cast<uint32_t>(static_cast<uint64_t>(flags))) | own;
}

LONG keyPathRefusal(const std::wstring& subKey) {
  return subKey.size() > kLongestKeyPath ? ERROR_FILENAME_EXCED_RANGE : ERROR_SUCCESS;
}

void printLastError(LONG status) {
  std::printf("LastError: %s\n", systemErrorText(static_cast<DWORD>(status)).c_str());
}

std::string statusError(const char* format, LONG status) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return formatError(format, static_cast<unsigned>(status));
#pragma GCC diagnostic pop
}

std::string callFailed(const char* format, LONG status) {
  printLastError(status);
  return statusError(format, status);
}
