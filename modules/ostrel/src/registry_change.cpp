// Registry changes: CreateRegistryKey, SetRegistryKeyValue,
// DeleteRegistryKey, DeleteRegistryKeyTree.
#include "registry.hpp"

using napi_utils::Result;

NAPI_UTILS_METHOD(CreateRegistryKey) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  long long flags = napi_utils::get_number(info, 2);
  if (napi_utils::gotError()) return Result::ErrorText();
  Key key;
  LONG status = keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS)
    status = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             accessMask(flags, KEY_ALL_ACCESS), nullptr, key.out(), nullptr);
  if (status != ERROR_SUCCESS)
    return Result::String(callFailed("Failed to create key. Error returned from system call: %x", status));
  return Result::Undefined();
}

NAPI_UTILS_METHOD(SetRegistryKeyValue) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  long long flags = napi_utils::get_number(info, 2);
  std::wstring valueName = toSystemName(napi_utils::get_string(info, 3));
  DWORD type = static_cast<DWORD>(static_cast<uint64_t>(napi_utils::get_number(info, 5)));
  std::vector<BYTE> data = toRegistryData(info[4], type);
  // A refused type is reported before any reader error.
  if (data.empty()) return Result::String(formatError("Not supported or invalid key data type specified"));
  if (napi_utils::gotError()) return Result::ErrorText();
  Key key;
  LONG status = keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS)
    status = RegOpenKeyExW(root, subKey.c_str(), 0, accessMask(flags, KEY_SET_VALUE), key.out());
  if (status != ERROR_SUCCESS)
    return Result::String(callFailed("Failed to open key. Error returned from system call: %x", status));
  status = RegSetValueExW(key.get(), valueName.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS)
    return Result::String(callFailed("Failed to set key value. Error returned from system call: %x", status));
  return Result::Undefined();
}

NAPI_UTILS_METHOD(DeleteRegistryKey) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  long long flags = napi_utils::get_number(info, 2);
  if (napi_utils::gotError()) return Result::ErrorText();
  LONG status = keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS) status = RegDeleteKeyExW(root, subKey.c_str(), accessMask(flags, 0), 0);
  if (status != ERROR_SUCCESS)
    return Result::String(
        callFailed("Failed to delete registry key. Error returned from system call: %x", status));
  return Result::Undefined();
}

NAPI_UTILS_METHOD(DeleteRegistryKeyTree) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  if (napi_utils::gotError()) return Result::ErrorText();
  // An empty path names the root itself: the system would empty a whole
  // predefined root (all of HKEY_CURRENT_USER). Refused as an invalid
  // parameter instead; callers delete trees below a root, never the root.
  LONG status = subKey.empty() ? ERROR_INVALID_PARAMETER : keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS) status = RegDeleteTreeW(root, subKey.c_str());
  if (status != ERROR_SUCCESS)
    return Result::String(
        callFailed("Failed to delete registry key tree. Error returned from system call: %x", status));
  return Result::Boolean(true);
}
