// Hives and privileges: LoadHive, UnloadHive, SaveRegistryKey. Each enables
// the privileges it needs only for the length of its call.
#include <cstdio>

#include "registry.hpp"

using napi_utils::Result;

static const char kBackup[] = "SeBackupPrivilege";
static const char kRestore[] = "SeRestorePrivilege";

namespace {

// Disables the named privileges, in order, when the call ends on any path
// (exceptions included). The state before the call is not restored.
class PrivilegesHeld {
 public:
  PrivilegesHeld(const char* first, const char* second) : first_(first), second_(second) {}
  PrivilegesHeld(const PrivilegesHeld&) = delete;
  PrivilegesHeld& operator=(const PrivilegesHeld&) = delete;
  ~PrivilegesHeld() {
    enablePrivilege(first_, false);
    if (second_ != nullptr) enablePrivilege(second_, false);
  }

 private:
  const char* first_;
  const char* second_;
};

// LoadHive and UnloadHive: both privileges are asked for (the second even
// when the first fails), and both are given back when the call ends.
class HivePrivileges {
 public:
  HivePrivileges() {
    DWORD backup = enablePrivilege(kBackup, true);
    DWORD restore = enablePrivilege(kRestore, true);
    enabled_ = backup == 0 && restore == 0;
  }
  bool enabled() const { return enabled_; }

 private:
  PrivilegesHeld held_{kBackup, kRestore};
  bool enabled_ = false;
};

}  // namespace

DWORD enablePrivilege(const char* privilegeName, bool enable) {
  Handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.out())) {
    std::printf("Failed OpenProcessToken\n");
    return ERROR_FUNCTION_FAILED;
  }
  TOKEN_PRIVILEGES change = {};
  change.PrivilegeCount = 1;
  if (!LookupPrivilegeValueA(nullptr, privilegeName, &change.Privileges[0].Luid)) {
    std::printf("Failed LookupPrivilegeValue\n");
    return ERROR_FUNCTION_FAILED;
  }
  change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!AdjustTokenPrivileges(token.get(), FALSE, &change, 0, nullptr, nullptr)) {
    std::printf("Failed AdjustTokenPrivileges\n");
    return ERROR_FUNCTION_FAILED;
  }
  return ERROR_SUCCESS;
}

// The longest path the system takes, in UTF-16 units. Wine 8 reads past a
// longer file path inside RegLoadKeyW and RegSaveKeyW and brings the host
// down, so such a path gets the system's own answer for a name too long.
constexpr size_t kLongestPath = 32767;

NAPI_UTILS_METHOD(LoadHive) {
  HivePrivileges privileges;
  if (!privileges.enabled()) {
    formatError("Cannot set Privileges");
    return Result::Boolean(false);
  }
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  std::wstring file = toSystemName(napi_utils::get_string(info, 2));
  if (napi_utils::gotError()) return Result::Boolean(false);
  // An empty subKey would mount the hive onto the predefined root itself,
  // where no unload can take it off again: refused as Windows refuses it.
  LONG status = subKey.empty() ? ERROR_INVALID_PARAMETER : keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS && file.size() > kLongestPath) status = ERROR_FILENAME_EXCED_RANGE;
  if (status == ERROR_SUCCESS) status = RegLoadKeyW(root, subKey.c_str(), file.c_str());
  if (status != ERROR_SUCCESS) {
    callFailed("Failed to load registry hive. Error returned from system call: %x", status);
    return Result::Boolean(false);
  }
  return Result::Boolean(true);
}

NAPI_UTILS_METHOD(UnloadHive) {
  HivePrivileges privileges;
  if (!privileges.enabled()) {
    formatError("Cannot set Privileges");
    return Result::Boolean(false);
  }
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  if (napi_utils::gotError()) return Result::Boolean(false);
  LONG status = subKey.empty() ? ERROR_INVALID_PARAMETER : keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS) status = RegUnLoadKeyW(root, subKey.c_str());
  if (status != ERROR_SUCCESS) {
    printLastError(status);
    return Result::Boolean(false);
  }
  return Result::Boolean(true);
}

NAPI_UTILS_METHOD(SaveRegistryKey) {
  if (enablePrivilege(kBackup, true) != 0) return Result::String(formatError("Cannot set Privileges"));
  PrivilegesHeld held(kBackup, nullptr);
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  long long flags = napi_utils::get_number(info, 2);
  std::wstring file = toSystemName(napi_utils::get_string(info, 3));
  if (napi_utils::gotError()) return Result::ErrorText();
  Key key;
  LONG status = keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS)
    status = RegOpenKeyExW(root, subKey.c_str(), 0, accessMask(flags, KEY_ALL_ACCESS), key.out());
  if (status != ERROR_SUCCESS)
    return Result::String(callFailed("Failed to open key. Error returned from system call: %x", status));
  status = file.size() > kLongestPath ? ERROR_FILENAME_EXCED_RANGE : RegSaveKeyW(key.get(), file.c_str(), nullptr);
  if (status != ERROR_SUCCESS)
    return Result::String(callFailed("Failed to save key. Error returned from system call: %x", status));
  return Result::Undefined();
}
