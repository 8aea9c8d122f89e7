// Registry queries: IsRegistryKeyExists, GetRegistryKeyValues, GetSubkeys.
#include "registry.hpp"

using napi_utils::Result;

// Room for the longest value name (16,383 units) and its terminator.
static const DWORD kValueNameUnits = 16384;
// Room for the longest key name (255 units) and its terminator.
static const DWORD kKeyNameUnits = 256;
// A value whose data keep growing between size query and read is retried
// this often, then left out.
static const int kReadAttempts = 4;

Napi::Object readKeyValues(Napi::Env env, HKEY openKey) {
  Napi::Object values = Napi::Object::New(env);
  std::vector<wchar_t> name(kValueNameUnits, L'\0');
  int attempts = 0;
  for (DWORD index = 0;;) {
    DWORD nameLength = kValueNameUnits;
    DWORD type = 0;
    DWORD size = 0;
    RegEnumValueW(openKey, index, name.data(), &nameLength, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size, 0);
    nameLength = kValueNameUnits;
    DWORD read = size;
    LONG status = RegEnumValueW(openKey, index, name.data(), &nameLength, nullptr, &type,
                                data.empty() ? nullptr : data.data(), &read);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA && ++attempts < kReadAttempts) continue;
    if (status == ERROR_SUCCESS) {
      std::string key = toUtf8(name.data(), std::min(nameLength, kValueNameUnits));
      // Defined, not set: a plain set of "__proto__" would change the
      // object's prototype and leave the value out.
      values.DefineProperty(Napi::PropertyDescriptor::Value(
          Napi::String::New(env, key), fromRegistryData(env, std::move(data), type, read), napi_default_jsproperty));
    } else if (status != ERROR_MORE_DATA) {
      // Any other status (a key deleted meanwhile answers the same at every
      // index) ends the enumeration instead of looping on it.
      break;
    }
    attempts = 0;
    ++index;
  }
  return values;
}

NAPI_UTILS_METHOD(IsRegistryKeyExists) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  long long flags = napi_utils::get_number(info, 2);
  if (napi_utils::gotError()) return Result::Boolean(false);
  if (keyPathRefusal(subKey) != ERROR_SUCCESS) return Result::Boolean(false);
  Key key;
  LONG status = RegOpenKeyExW(root, subKey.c_str(), 0, accessMask(flags, KEY_READ), key.out());
  return Result::Boolean(status == ERROR_SUCCESS);
}

NAPI_UTILS_METHOD(GetRegistryKeyValues) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  long long flags = napi_utils::get_number(info, 2);
  if (napi_utils::gotError()) return Result::Undefined();
  if (keyPathRefusal(subKey) != ERROR_SUCCESS) return Result::Undefined();
  Key key;
  LONG status = RegOpenKeyExW(root, subKey.c_str(), 0, accessMask(flags, KEY_QUERY_VALUE), key.out());
  if (status != ERROR_SUCCESS) return Result::Undefined();
  return Result::Value(readKeyValues(info.Env(), key.get()));
}

NAPI_UTILS_METHOD(GetSubkeys) {
  HKEY root = rootKey(napi_utils::get_number(info, 0));
  std::wstring subKey = toSystemName(napi_utils::get_string(info, 1));
  if (napi_utils::gotError()) return Result::ErrorText();
  Key key;
  // Listing needs reading rights only: asking for every right would refuse
  // keys the caller may read but not change (HKEY_LOCAL_MACHINE for an
  // ordinary user).
  LONG status = keyPathRefusal(subKey);
  if (status == ERROR_SUCCESS) status = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, key.out());
  if (status != ERROR_SUCCESS) {
    callFailed("Failed to get subkeys. Error returned from system call: %x", status);
    return Result::Undefined();
  }
  DWORD count = 0;
  status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) {
    callFailed("Failed to query info key. Error returned from system call: %x", status);
    return Result::Undefined();
  }
  Napi::Array names = Napi::Array::New(info.Env(), count);
  wchar_t name[kKeyNameUnits];
  for (DWORD i = 0; i < count; ++i) {
    DWORD length = kKeyNameUnits;
    status = RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      // A subkey deleted meanwhile, or one that cannot be read: a hole.
      statusError("Failed to get enum key. Error returned from system call: %x", status);
      continue;
    }
    names.Set(i, Napi::String::New(info.Env(), toUtf8(name, std::min(length, kKeyNameUnits))));
  }
  return Result::Value(names);
}
