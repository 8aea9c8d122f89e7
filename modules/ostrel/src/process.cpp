// PLACEHOLDER: the workers are stubs that change nothing until the process
// functions are written.
#include "process.hpp"

using napi_utils::Result;

std::string _GetLogonSID() { return "not implemented"; }

std::string _SetPriority(unsigned long) { return "not implemented"; }

NAPI_UTILS_METHOD(GetLogonSID) { return Result::String(_GetLogonSID()); }

NAPI_UTILS_METHOD(SetPriority) {
  unsigned long pid = static_cast<unsigned long>(napi_utils::get_number(info, 0));
  return Result::String(_SetPriority(pid));
}
