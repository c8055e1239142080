// x86's lanes and its choice of steps: SSE2's 16 bytes, and on x86-64 AVX2's
// 32 where the processor has them. The program is built for every x86-64
// processor, so it asks at run time. 32-bit x86 takes SSE2's steps alone
// (run.hpp).

#ifndef BIN2DEC_VECTOR_X86_HPP
#define BIN2DEC_VECTOR_X86_HPP

#include "steps.hpp"

#include <cpuid.h>
#include <stddef.h>
#include <string.h>

namespace bin2dec {

// SSE2's mask of the lanes' high bits.
template <> struct Lanes<Vec> {
  static BIN2DEC_INLINE bool every(const Vec &m) {
    using Chars = char __attribute__((vector_size(sizeof(Vec))));
    return __builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(m)) == 0xffff;
  }
};

#if defined(__x86_64__)
#define BIN2DEC_WIDE 1
using WideVec = unsigned char __attribute__((vector_size(32)));
template <> struct Signed<WideVec> {
  using type = signed char __attribute__((vector_size(32)));
};

// Its two halves ANDed, which AVX2 does in two instructions.
template <> struct Lanes<WideVec> {
  static BIN2DEC_INLINE bool every(const WideVec &m) {
    Vec h[2];
    memcpy(h, &m, sizeof h);
    h[0] &= h[1];
    return Lanes<Vec>::every(h[0]);
  }
};

// Whether AVX2 can be used, from cpuid's leaf 1 (ECX) and leaf 7 (EBX) and
// XCR0, which xcr0() reads, asked only where OSXSAVE says that the system
// has xgetbv: elsewhere the instruction faults. XCR0 must show that the
// system keeps the SSE and the AVX registers.
template <class Xcr0>
constexpr bool avx2_usable(unsigned ecx1, Xcr0 xcr0, unsigned ebx7) {
  return (ecx1 & bit_OSXSAVE) != 0 && (ecx1 & bit_AVX) != 0 &&
         (xcr0() & 6) == 6 && (ebx7 & bit_AVX2) != 0;
}

// Whether the processor has AVX2 and the system keeps its registers. Asked
// with cpuid, and only when a run is long enough to want it: GCC's
// __builtin_cpu_supports would ask at start-up, every run, and in a virtual
// machine, where each cpuid traps to the host, that costs a sixth of the
// start-up time.
inline bool has_avx2() {
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0)
    return false;
  const unsigned ecx1 = c;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
    b = 0;
  return avx2_usable(
      ecx1,
      [] {
        unsigned lo, hi;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return lo;
      },
      b);
}

// Whether the reader takes AVX2's vectors: 1 or 0 once asked, -1 before.
// The tests set 0 to keep to SSE2's, or -1 to have it asked again.
inline signed char avx2 = -1;

template <class C>
__attribute__((target("avx2"))) size_t
wide_steps(const unsigned char *p, size_t i, size_t len, unsigned char run) {
  return steps<C, WideVec>(p, i, len, run);
}

constexpr size_t widest_step = step<WideVec>;

// From i, past the whole vector steps of class C in p[0, len): AVX2's where
// the processor has them, SSE2's elsewhere.
template <class C>
BIN2DEC_INLINE size_t vector_steps(const unsigned char *p, size_t i, size_t len,
                                   unsigned char run) {
  if (len - i >= step<WideVec>) {
    if (avx2 < 0)
      avx2 = has_avx2();
    if (avx2)
      return wide_steps<C>(p, i, len, run);
  }
  return steps<C, Vec>(p, i, len, run);
}
#endif

} // namespace bin2dec

#endif
