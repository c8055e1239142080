// The reader's vectors: one loop of steps over a small vector type, for the
// targets that have a vector unit, each in a header of its own, included at
// the end: x86 with SSE2, and AVX2's wider vectors on x86-64, asked for at
// run time (vector_x86.hpp); ARM with NEON (vector_neon.hpp). Each defines
// Vec, its 16-byte vector, says what its lanes can do (Lanes), and gives the
// reader skip_vectors(). Every other target (32-bit x86 without SSE2, s390x
// before z13, ARM without NEON) takes the word loop alone: GCC would only
// emulate the vectors there. docs/design.md tells the loop whole.

#ifndef BIN2DEC_VECTOR_HPP
#define BIN2DEC_VECTOR_HPP

#include <stddef.h>
#include <string.h>

#define BIN2DEC_INLINE inline __attribute__((always_inline))

#ifdef __GNUC__
namespace bin2dec {

// What a target's vector type V can do that the loop needs: every(m),
// whether every lane of m, each all ones or all zeros, is all ones.
template <class V> struct Lanes;

// The vector V with signed lanes, named for each width.
template <class V> struct Signed;

// Every target's vector of 16 bytes.
using Vec = unsigned char __attribute__((vector_size(16)));
template <> struct Signed<Vec> {
  using type = signed char __attribute__((vector_size(16)));
};

// A step of the loop: four vectors, ANDed before one test.
template <class V> constexpr size_t step = 4 * sizeof(V);

// Makes each lane of v all ones where it lies in [lo, hi), else all zeros. A
// single byte is one comparison. Otherwise, moved so that lo lands on the
// least signed byte, the range needs only one signed comparison, which needs
// hi - lo <= 128. The vectors work in place: one of AVX2's passed by value
// would change the ABI where the caller is built without AVX.
template <unsigned lo, unsigned hi, class V>
BIN2DEC_INLINE void lanes_in(V &v) {
  static_assert(lo < hi && hi - lo <= 128);
  if constexpr (hi - lo == 1) {
    v = reinterpret_cast<V>(v == static_cast<unsigned char>(lo));
  } else {
    v += static_cast<unsigned char>(128 - lo);
    v = reinterpret_cast<V>(
        reinterpret_cast<typename Signed<V>::type>(v) <
        static_cast<signed char>(static_cast<int>(hi - lo) - 128));
  }
}

template <class V> BIN2DEC_INLINE void load(V &v, const unsigned char *p) {
  memcpy(&v, p, sizeof v);
}

// Whether test makes every lane of the step at p all ones. The lanes are
// only ANDed, so the answer cannot depend on the byte order.
template <class V, class Test>
BIN2DEC_INLINE bool step_passes(const unsigned char *p, Test test) {
  V m;
  load(m, p);
  test(m);
#pragma GCC unroll 16
  for (size_t k = sizeof m; k < step<V>; k += sizeof m) {
    V v;
    load(v, p + k);
    test(v);
    m &= v;
  }
  return Lanes<V>::every(m);
}

// From i, past the whole steps of p[0, len) whose bytes are all of class C,
// run being the byte that began the run: one comparison a vector while the
// steps repeat it, as long runs of white space and zeros mostly do; from the
// first step that does not, the class test, to the end.
template <class C, class V>
BIN2DEC_INLINE size_t steps(const unsigned char *p, size_t i, size_t len,
                            unsigned char run) {
  V same;
  memset(&same, run, sizeof same);
  const auto repeats = [&same](V &v) { v = reinterpret_cast<V>(v == same); };
  while (len - i >= step<V> && step_passes<V>(p + i, repeats))
    i += step<V>;
  const auto in = [](V &v) { C::lane_mask(v); };
  while (len - i >= step<V> && step_passes<V>(p + i, in))
    i += step<V>;
  return i;
}

} // namespace bin2dec

#if defined(__SSE2__)
#include "vector_x86.hpp"
#elif defined(__ARM_NEON)
#include "vector_neon.hpp"
#endif

namespace bin2dec {
#if defined(BIN2DEC_WIDE)
constexpr size_t widest_step = step<WideVec>;
#elif defined(BIN2DEC_VECTORS)
constexpr size_t widest_step = step<Vec>;
#endif
} // namespace bin2dec
#endif

#endif
