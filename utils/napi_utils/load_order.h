// Load-time order made explicit: inside one shared library the order of
// dynamic initialisers across object files is unspecified, and the library's
// initialiser (error state; the version-2 switch and its DEBUG line) must run
// before the module registers itself.
#pragma once

#if defined(_WIN32)
// The runtime calls the .CRT$XC? tables in section-name order: the library
// goes in XCT, registration in XCU, the slot of ordinary C++ initialisers.
#define NAPI_UTILS_LIBRARY_PRIORITY ".CRT$XCT"
#define NAPI_UTILS_REGISTER_PRIORITY ".CRT$XCU"
#if defined(_MSC_VER)
// MSVC (checked by the Windows job only): the sections are declared before
// use, and /include keeps the unreferenced slot through /OPT:REF and /GL.
// The braces give the pointer C linkage, so its name is the one /include sees.
#pragma section(".CRT$XCT", read)
#pragma section(".CRT$XCU", read)
#define NAPI_UTILS_AT_LOAD(slot, fn)                   \
  extern "C" {                                         \
  __declspec(allocate(slot)) void (*fn##_)(void) = fn; \
  }                                                    \
  __pragma(comment(linker, "/include:" #fn "_"))
#else
// The braces give the pointer C linkage without an extern declaration.
#define NAPI_UTILS_AT_LOAD(slot, fn)                             \
  extern "C" {                                                   \
  __attribute__((section(slot), used)) void (*fn##_)(void) = fn; \
  }
#endif
#else
// ELF constructors run in ascending priority, all before unprioritised ones.
#define NAPI_UTILS_LIBRARY_PRIORITY 101
#define NAPI_UTILS_REGISTER_PRIORITY 102
#define NAPI_UTILS_AT_LOAD(priority, fn) \
  __attribute__((constructor(priority), used)) static void fn##_(void) { fn(); }
#endif
