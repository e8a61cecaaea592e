#include "address/cpu_features.h"

#if defined(__x86_64__) || defined(_M_X64)
#define LW_CPU_X86_64 1
#if defined(_MSC_VER) && !defined(__clang__)
#define LW_CPU_MSVC 1
#include <intrin.h>
#endif
#else
#define LW_CPU_X86_64 0
#endif

namespace lw::address {
namespace {

#if defined(LW_CPU_MSVC)
// CPUID leaf 1's ECX and leaf 7's EBX and ECX, and the state the system
// saves (XCR0; 0 when it offers no XGETBV).
struct Cpuid {
  int leaf1Ecx = 0, leaf7Ebx = 0, leaf7Ecx = 0;
  unsigned long long saved = 0;
};

const Cpuid& Ask() {
  static const Cpuid answer = [] {
    Cpuid c;
    int info[4];
    __cpuid(info, 0);
    const int highest = info[0];
    __cpuid(info, 1);
    c.leaf1Ecx = info[2];
    if ((c.leaf1Ecx & (1 << 27)) != 0) c.saved = _xgetbv(0);
    if (highest >= 7) {
      __cpuidex(info, 7, 0);
      c.leaf7Ebx = info[1];
      c.leaf7Ecx = info[2];
    }
    return c;
  }();
  return answer;
}
#endif

}  // namespace

bool CpuHasSsse3() {
  static const bool has = [] {
#if !LW_CPU_X86_64
    return false;
#elif defined(LW_CPU_MSVC)
    return (Ask().leaf1Ecx & (1 << 9)) != 0;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#endif
  }();
  return has;
}

bool CpuHasAvx2() {
  static const bool has = [] {
#if !LW_CPU_X86_64
    return false;
#elif defined(LW_CPU_MSVC)
    const Cpuid& c = Ask();
    // AVX, and the system saves the YMM state.
    return (c.leaf1Ecx & (1 << 28)) != 0 && (c.saved & 6) == 6 && (c.leaf7Ebx & (1 << 5)) != 0;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#endif
  }();
  return has;
}

bool CpuHasAvx512Vbmi() {
  static const bool has = [] {
#if !LW_CPU_X86_64
    return false;
#elif defined(LW_CPU_MSVC)
    const Cpuid& c = Ask();
    // F and BW, VBMI; the system saves the opmask and all of the ZMM state.
    return (c.saved & 0xE6) == 0xE6 && (c.leaf7Ebx & (1 << 16)) != 0 &&
           (c.leaf7Ebx & (1 << 30)) != 0 && (c.leaf7Ecx & (1 << 1)) != 0;
#else
    // The runtime's answers for these also ask the system about the state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
#endif
  }();
  return has;
}

}  // namespace lw::address
