// screenshot: capture a rectangle of the main display into a PNG file.
#include <string>

#include <CoreGraphics/CoreGraphics.h>

#include "napi_utils.h"
#include "napi_utils/low32.h"
#include "prtscn_osx.h"

using napi_utils::low32;

// The readers give 64-bit integers; the capture takes their low 32 bits.
NAPI_UTILS_METHOD(Capture) {
  int x = low32(napi_utils::get_number(info, 0));
  int y = low32(napi_utils::get_number(info, 1));
  int width = low32(napi_utils::get_number(info, 2));
  int height = low32(napi_utils::get_number(info, 3));
  std::string path = napi_utils::get_string(info, 4);
  getScreen(info.Env(), x, y, width, height, path);
  return napi_utils::Result::Null();
}

// Whether the host may record the screen, without asking the user.
NAPI_UTILS_METHOD(ScreenAccess) { return napi_utils::Result::Boolean(CGPreflightScreenCaptureAccess()); }

// Asks the user for screen-recording access (the system's prompt, shown once
// per host); answers whether the host has it now.
NAPI_UTILS_METHOD(RequestScreenAccess) { return napi_utils::Result::Boolean(CGRequestScreenCaptureAccess()); }

static const napi_utils::Export exports[] = {
    NAPI_UTILS_EXPORT(Capture),
    NAPI_UTILS_EXPORT(ScreenAccess),
    NAPI_UTILS_EXPORT(RequestScreenAccess),
};

Napi::Object Initialize(Napi::Env env, Napi::Object target) {
  return napi_utils::Initialize(env, target, "screenshot", exports);
}

NAPI_UTILS_REGISTER(Initialize)
