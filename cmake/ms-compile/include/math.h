// Wine's math.h lacks the long double functions that the Microsoft runtime's
// header defines inline (long double is double there) and that libc++ names:
// the same forwarding, for the Microsoft-mode compile only.
#pragma once
#include_next <math.h>

// Exported by the runtime, not declared by Wine.
// (a declaration split by a preprocessor line)
// clang-format off
#ifdef __cplusplus
extern "C"
#endif
_ACRTIMP double __cdecl erfc(double);
// clang-format on

#define MS_COMPILE_UNARY(f) \
  static inline long double f##l(long double x) { return f((double)x); }
#define MS_COMPILE_BINARY(f) \
  static inline long double f##l(long double x, long double y) { return f((double)x, (double)y); }
// (a list of macro uses, one table laid out by hand, to the end of the file)
// clang-format off
MS_COMPILE_UNARY(acos) MS_COMPILE_UNARY(asin) MS_COMPILE_UNARY(atan) MS_COMPILE_UNARY(ceil)
MS_COMPILE_UNARY(cos) MS_COMPILE_UNARY(cosh) MS_COMPILE_UNARY(exp) MS_COMPILE_UNARY(fabs)
MS_COMPILE_UNARY(floor) MS_COMPILE_UNARY(log) MS_COMPILE_UNARY(log10) MS_COMPILE_UNARY(sin)
MS_COMPILE_UNARY(sinh) MS_COMPILE_UNARY(sqrt) MS_COMPILE_UNARY(tan) MS_COMPILE_UNARY(tanh)
MS_COMPILE_UNARY(acosh) MS_COMPILE_UNARY(asinh) MS_COMPILE_UNARY(atanh) MS_COMPILE_UNARY(cbrt)
MS_COMPILE_UNARY(erf) MS_COMPILE_UNARY(erfc) MS_COMPILE_UNARY(exp2) MS_COMPILE_UNARY(expm1)
MS_COMPILE_UNARY(lgamma) MS_COMPILE_UNARY(log1p) MS_COMPILE_UNARY(log2) MS_COMPILE_UNARY(logb)
MS_COMPILE_UNARY(nearbyint) MS_COMPILE_UNARY(tgamma)
MS_COMPILE_BINARY(atan2) MS_COMPILE_BINARY(fmod) MS_COMPILE_BINARY(pow) MS_COMPILE_BINARY(fdim)
MS_COMPILE_BINARY(fmax) MS_COMPILE_BINARY(fmin) MS_COMPILE_BINARY(hypot) MS_COMPILE_BINARY(nextafter)
MS_COMPILE_BINARY(remainder)
#undef MS_COMPILE_UNARY
#undef MS_COMPILE_BINARY
static inline long double frexpl(long double x, int* e) { return frexp((double)x, e); }
static inline long double ldexpl(long double x, int e) { return ldexp((double)x, e); }
static inline long double modfl(long double x, long double* i) {
  double whole;
  double part = modf((double)x, &whole);
  *i = whole;
  return part;
}
static inline int ilogbl(long double x) { return ilogb((double)x); }
static inline long double remquol(long double x, long double y, int* q) { return remquo((double)x, (double)y, q); }
static inline long double scalbnl(long double x, int n) { return scalbn((double)x, n); }
static inline long double scalblnl(long double x, long n) { return scalbln((double)x, n); }
static inline long double nexttowardl(long double x, long double y) { return nextafter((double)x, (double)y); }
static inline float nexttowardf(float x, long double y) { return nextafterf(x, (float)y); }
static inline float erfcf(float x) { return (float)erfc(x); }
