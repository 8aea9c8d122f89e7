// Scratch addon of tsan.test.js, never part of a build: the support
// library's call identifier as it once was, one buffer for the whole
// process, composed ("module/Export") on every call and read back. Built
// with -DPER_THREAD it is the calling thread's own, as the library keeps it
// now. Plain Node-API, so that its frames sit where an export's do.
#include <cstdio>
#include <node_api.h>

#ifdef PER_THREAD
static thread_local char _id[1024];
#else
static char _id[1024];
#endif

static void compose(const char* module, const char* function, int call) {
  std::snprintf(_id, sizeof _id, "%s/%s#%d", module, function, call);
}

static napi_value Call(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value arg;
  int32_t call = 0;
  napi_get_cb_info(env, info, &argc, &arg, nullptr, nullptr);
  if (argc > 0) napi_get_value_int32(env, arg, &call);
  compose("race", "Call", call);
  napi_value id;
  napi_create_string_utf8(env, _id, NAPI_AUTO_LENGTH, &id);
  return id;
}

NAPI_MODULE_INIT() {
  napi_value fn;
  napi_create_function(env, "Call", NAPI_AUTO_LENGTH, Call, nullptr, &fn);
  napi_set_named_property(env, exports, "Call", fn);
  return exports;
}
