// pomerine: raise a process's scheduling priority to the highest value and
// report what it was and what it is now.
#include <sys/resource.h>

#include <sys/types.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "napi_utils.h"
#include "napi_utils/low32.h"

// The priority the system defines as highest (lowest nice value).
static const int kHighestPriority = -20;

static std::string failure(const char* call) { return std::string(call) + " ERROR: " + std::strerror(errno); }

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

// Whether a JavaScript number names a process exactly: an integer that
// pid_t holds. Any other number (a fraction, NaN, an infinity, a value past
// pid_t) only aliases a process after conversion, so it names none.
static bool isProcessId(double number) {
  return std::trunc(number) == number && number >= std::numeric_limits<pid_t>::min() &&
         number <= std::numeric_limits<pid_t>::max();
}

NAPI_UTILS_METHOD(SetPriority) {
  // The reader reports a missing or non-number argument (who is then 0, the
  // caller); it truncates to 64 bits, so the exact check reads the double.
  long long who = napi_utils::get_number(info, 0);
  if (info.Length() > 0 && info[0].IsNumber() && !isProcessId(info[0].As<Napi::Number>().DoubleValue())) {
    errno = ESRCH;
    return napi_utils::Result::String(failure("getpriority"));
  }
  return napi_utils::Result::String(_SetPriority(napi_utils::low32(who)));
}

static const napi_utils::Export exports[] = {
    NAPI_UTILS_EXPORT(SetPriority),
};

Napi::Object Initialize(Napi::Env env, Napi::Object target) {
  return napi_utils::Initialize(env, target, "pomerine", exports);
}

NAPI_UTILS_REGISTER(Initialize)
