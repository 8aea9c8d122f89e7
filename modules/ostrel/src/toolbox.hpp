// ostrel's toolbox, shared by every area: the "ERROR " message form, system
// error texts, UTF-8/UTF-16 conversion, names handed to the system, and the
// window-handle argument with its check.
#pragma once

#include <windows.h>

#include <string>

#include "napi_utils.h"
#include "napi_utils/low32.h"

// The printf-format check of formatError: GCC and clang check the call's
// arguments against the format through the attribute; MSVC's code analysis
// (/analyze) does through the SAL annotation on the parameter.
#if defined(_MSC_VER) && !defined(__clang__)
#include <sal.h>
#define OSTREL_PRINTF(f, a)
#define OSTREL_FORMAT_STRING _Printf_format_string_
#elif defined(__MINGW_PRINTF_FORMAT)
#define OSTREL_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#define OSTREL_FORMAT_STRING
#else
#define OSTREL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#define OSTREL_FORMAT_STRING
#endif

// "ERROR " followed by the formatted text (cut to fit 1,024 bytes); the same
// text is printed as a line whatever DEBUG says.
std::string formatError(OSTREL_FORMAT_STRING const char* format, ...) OSTREL_PRINTF(1, 2);

// The system's text for an error code on one line; -1 means GetLastError(),
// 0 gives "". A code without a text gives "" as well.
std::string systemErrorText(long long code);

// UTF-8 <-> UTF-16, every unit kept (embedded NULs included); text above
// U+FFFF travels as a surrogate pair. Malformed input becomes U+FFFD.
std::wstring toWide(const std::string& text);
std::string toUtf8(const std::wstring& wide);
std::string toUtf8(const wchar_t* units, size_t count);

// A JavaScript string as the UTF-16 units it holds, lone surrogates
// included: through UTF-8 a lone surrogate would become U+FFFD and name
// another key or value. The lines printed and the error recorded are those
// of napi_utils::get_string; a value that is not a string gives "".
std::wstring wideText(const Napi::Value& value);
std::wstring wideArgument(const Napi::CallbackInfo& info, unsigned int index);

// A JavaScript string of exactly these UTF-16 units.
Napi::String jsText(Napi::Env env, const wchar_t* units, size_t count);
Napi::String jsText(Napi::Env env, const std::wstring& text);

// A name handed to the system as a zero-terminated string (key path, value
// name, file path). A NUL inside would make the system act on a shorter name
// than the caller gave (deleting "Software" for "Software\0\\Junk"), so such
// a text throws std::invalid_argument, which the frame answers with null.
std::wstring toSystemName(std::wstring text);
// toSystemName of argument index, read by wideArgument.
std::wstring systemNameArgument(const Napi::CallbackInfo& info, unsigned int index);

// The window argument: the signed 64-bit number used as the handle value.
HWND windowArgument(const Napi::CallbackInfo& info, unsigned int index);

// "" for a window; the "(%x) is not a valid window" ERROR text otherwise.
std::string checkWindow(HWND window);
