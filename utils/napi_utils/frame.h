// The exported-method frame: the one sequence around every export's body.
//
//   NAPI_UTILS_METHOD(SetPriority) {          // defines addon_SetPriority
//     long long pid = napi_utils::get_number(info, 0);
//     return napi_utils::Result::String(_SetPriority(int(pid)));
//   }
//
// The body computes its result once and hands it back as a Result; the frame
// prints the result line under diagnostics and builds the JavaScript value
// inside the guard, so a failing build is answered like any native exception.
#pragma once

#include <napi.h>

#include <exception>
#include <string>
#include <utility>

#include "napi_utils/state.h"

namespace napi_utils {

class Result {
 public:
  enum class Form { String, Number, Boolean, Undefined, Value, Null };

  static Result String(std::string text) {
    Result r(Form::String);
    r.text_ = std::move(text);
    return r;
  }
  static Result Number(long long number) {
    Result r(Form::Number);
    r.number_ = number;
    return r;
  }
  static Result Boolean(bool flag) {
    Result r(Form::Boolean);
    r.flag_ = flag;
    return r;
  }
  static Result Undefined() { return Result(Form::Undefined); }
  static Result Value(Napi::Value value) {
    Result r(Form::Value);
    r.value_ = value;
    return r;
  }
  // The form of a body that has no result of its own.
  static Result Null() { return Result(Form::Null); }

  // The three ways a body may answer a recorded reader error instead of
  // doing its work.
  static Result ErrorText() { return String(error()); }

  Form form() const { return form_; }
  const std::string& text() const { return text_; }
  long long number() const { return number_; }
  bool flag() const { return flag_; }
  Napi::Value value() const { return value_; }

 private:
  explicit Result(Form form) : form_(form) {}
  Form form_;
  std::string text_;
  long long number_ = 0;
  bool flag_ = false;
  Napi::Value value_;
};

// Prints the result form's line (under diagnostics) and builds its value.
Napi::Value emit(const Napi::CallbackInfo& info, const Result& result);
// The frame's steps 1 to 3: context, call line, argument dump, error reset.
void enter(const Napi::CallbackInfo& info, const char* name);
// The frame's catch: logs the exception and answers null.
Napi::Value caught(const Napi::CallbackInfo& info, const char* message);

template <typename Body>
Napi::Value frame(const Napi::CallbackInfo& info, const char* name, Body&& body) {
  enter(info, name);
  try {
    return emit(info, body(info));
  } catch (const std::exception& e) {
    return caught(info, e.what());
  } catch (...) {
    return caught(info, "...");
  }
}

// The frame of exports written in Objective-C++: the same frame, compiled
// once in a C++ unit (frame.cpp), because an Objective-C++ unit may hold no
// catch clause. clang gives every function of an Objective-C++ unit built
// for GNUstep's (gcc's) runtime the Objective-C personality: a C++ catch
// clause there never matches (a C++ exception ends the process) and its C++
// type is misread as a class (an NSException aborts). gcc's Objective-C++,
// in turn, crashes on @catch, so such units catch nothing at all.
using BodyFunction = Result (*)(const Napi::CallbackInfo& info);
Napi::Value compiledFrame(const Napi::CallbackInfo& info, const char* name, BodyFunction body);

}  // namespace napi_utils

#ifdef __OBJC__
#define NAPI_UTILS_FRAME_ napi_utils::compiledFrame
#else
#define NAPI_UTILS_FRAME_ napi_utils::frame
#endif

// Declares the handler addon_<Name> and opens the body of export <Name>; the
// body sees `info` and returns a napi_utils::Result.
#define NAPI_UTILS_METHOD(Name)                                                \
  static napi_utils::Result addon_body_##Name(const Napi::CallbackInfo& info); \
  Napi::Value addon_##Name(const Napi::CallbackInfo& info) {                   \
    return NAPI_UTILS_FRAME_(info, #Name, addon_body_##Name);                  \
  }                                                                            \
  static napi_utils::Result addon_body_##Name(                                 \
      [[maybe_unused]] const Napi::CallbackInfo& info)
