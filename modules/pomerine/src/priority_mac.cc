// pomerine: raise a process's scheduling priority to the highest value and
// report what it was and what it is now.
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "napi_utils.h"
#include "napi_utils/low32.h"

// The priority the system defines as highest (lowest nice value).
static const int kHighestPriority = -20;

static std::string failure(const char* call) {
  return std::string(call) + " ERROR: " + std::strerror(errno);
}

// -1 is a valid priority, so errno alone tells a failed call.
std::string _SetPriority(int who) {
  errno = 0;
  int old = getpriority(PRIO_PROCESS, who);
  if (errno != 0) return failure("getpriority");
  setpriority(PRIO_PROCESS, who, kHighestPriority);
  if (errno != 0) return failure("setpriority");
  int now = getpriority(PRIO_PROCESS, who);
  if (errno != 0) return failure("getpriority");
  if (old == now) return std::to_string(old);
  return std::to_string(old) + " -> " + std::to_string(now);
}

NAPI_UTILS_METHOD(SetPriority) {
  // Only the low 32 bits name the process.
  return napi_utils::Result::String(_SetPriority(napi_utils::low32(napi_utils::get_number(info, 0))));
}

static const napi_utils::Export exports[] = {
    NAPI_UTILS_EXPORT(SetPriority),
};

Napi::Object Initialize(Napi::Env env, Napi::Object target) {
  return napi_utils::Initialize(env, target, "pomerine", exports);
}

NAPI_UTILS_REGISTER(Initialize)
