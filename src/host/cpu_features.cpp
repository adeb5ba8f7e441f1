#include "host/cpu_features.h"

// The C library's header is C with GCC's leave to use _Bool in C++, which
// clang does not give; clang builds ask the compiler's check instead.
#if defined(__x86_64__) && defined(__has_include) && !defined(__clang__)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define MV_CPU_FEATURES_FROM_LIBC 1
#endif
#endif

namespace mv {

#if defined(MV_CPU_FEATURES_FROM_LIBC)
bool CpuHasAvx2() {
  return CPU_FEATURE_ACTIVE(AVX2);
}
bool CpuHasAvx2BmiPopcnt() {
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(POPCNT);
}
bool CpuHasAvx512ByteKit() {
  return CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI) &&
         CPU_FEATURE_ACTIVE(AVX512_VBMI2) && CPU_FEATURE_ACTIVE(BMI2);
}
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool CpuHasAvx2() {
  return __builtin_cpu_supports("avx2");
}
bool CpuHasAvx2BmiPopcnt() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}
bool CpuHasAvx512ByteKit() {
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
}
#else
bool CpuHasAvx2() {
  return false;
}
bool CpuHasAvx2BmiPopcnt() {
  return false;
}
bool CpuHasAvx512ByteKit() {
  return false;
}
#endif

}  // namespace mv
