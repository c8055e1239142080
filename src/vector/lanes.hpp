// The lane operations of the reader's vectors, the same on every target that
// has a vector unit: GCC's generic vectors of 16 bytes (and AVX2's 32 on
// x86-64, x86.hpp), the test of a class's bytes a lane at a time, and what a
// target must say of its lanes (Lanes). docs/design.md tells the loop whole.

#ifndef BIN2DEC_VECTOR_LANES_HPP
#define BIN2DEC_VECTOR_LANES_HPP

#include <stddef.h>
#include <string.h>

#define BIN2DEC_INLINE inline __attribute__((always_inline))

namespace bin2dec {

// What a target's vector type V can do that the loop needs: every(m),
// whether every lane of m, each all ones or all zeros, is all ones. Each
// target's header says it.
template <class V> struct Lanes;

// The vector V with signed lanes, named for each width.
template <class V> struct Signed;

// Every target's vector of 16 bytes.
using Vec = unsigned char __attribute__((vector_size(16)));
template <> struct Signed<Vec> {
  using type = signed char __attribute__((vector_size(16)));
};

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

// Makes each lane of v all ones where its byte is of class C
// (classes.hpp), else all zeros.
template <class C, class V> BIN2DEC_INLINE void lanes_of(V &v) {
  if constexpr (C::hi2 > C::lo2) {
    V v2 = v;
    lanes_in<C::lo, C::hi>(v);
    lanes_in<C::lo2, C::hi2>(v2);
    v |= v2;
  } else {
    lanes_in<C::lo, C::hi>(v);
  }
}

template <class V> BIN2DEC_INLINE void load(V &v, const unsigned char *p) {
  memcpy(&v, p, sizeof v);
}

} // namespace bin2dec

#endif
