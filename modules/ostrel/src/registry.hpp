// Registry functions: what the ten exports share. A key is addressed by a
// root (a predefined key's number), a backslash path below it and, where
// read, flags merged into the function's own access mask.
#pragma once

#include <vector>

#include "api.hpp"
#include "owned.hpp"

// The low 32 bits of root, sign-extended to a key handle: 2147483650 and
// -2147483646 both give HKEY_LOCAL_MACHINE. Nothing is checked.
HKEY rootKey(long long root);

// The low 32 bits of flags OR-ed into the function's own access.
REGSAM accessMask(long long flags, REGSAM own);

// The system counts a name in a 16-bit byte length and cuts a longer one
// without a word: a key path of 32,767 units already arrives as 32,766, and
// a longer path would create, report on or delete a key nobody named. Such
// a path gets ERROR_FILENAME_EXCED_RANGE (206) in place of the system call;
// 0 for a path that is handed over whole.
constexpr size_t kLongestKeyPath = 32766;
LONG keyPathRefusal(const std::wstring& subKey);

// Prints "LastError: <system text>" for a status, whatever DEBUG says.
void printLastError(LONG status);
// The ERROR text of a failed call, its status rendered by the format's %x.
std::string statusError(const char* format, LONG status);
// printLastError, then statusError.
std::string callFailed(const char* format, LONG status);

// JavaScript value -> registry data for type 1 (REG_SZ) or 4 (REG_DWORD);
// empty for every other type. A wrong JavaScript type records a reader
// error and converts the reader's default.
std::vector<BYTE> toRegistryData(const Napi::Value& value, DWORD type);

// Registry data -> a string (types 1, 2), a number (type 4) or undefined.
// Only the bytes that are there are read, whatever size says.
Napi::Value fromRegistryData(Napi::Env env, std::vector<BYTE> data, DWORD type, DWORD size);

// Every value of an open key as the properties of a new object.
Napi::Object readKeyValues(Napi::Env env, HKEY openKey);

// Enables (or disables) a privilege of the process token: 0, or 1627 with
// a printed failure line.
DWORD enablePrivilege(const char* privilegeName, bool enable);
