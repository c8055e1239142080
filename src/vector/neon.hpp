// ARM's lanes and its steps: NEON's 16 bytes.

#ifndef BIN2DEC_VECTOR_NEON_HPP
#define BIN2DEC_VECTOR_NEON_HPP

#include "steps.hpp"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace bin2dec {

// AArch64's horizontal minimum; 32-bit ARM has none, and ANDs the vector's
// words.
template <> struct Lanes<Vec> {
  static BIN2DEC_INLINE bool every(const Vec &m) {
#if defined(__aarch64__)
    return __builtin_aarch64_reduc_umin_scal_v16qi_uu(m) == 0xff;
#else
    uint64_t h[sizeof m / sizeof(uint64_t)];
    memcpy(h, &m, sizeof h);
    uint64_t all = ~uint64_t{0};
    for (const uint64_t x : h)
      all &= x;
    return all == ~uint64_t{0};
#endif
  }
};

constexpr size_t widest_step = step<Vec>;

template <class C>
BIN2DEC_INLINE size_t vector_steps(const unsigned char *p, size_t i, size_t len,
                                   unsigned char run) {
  return steps<C, Vec>(p, i, len, run);
}

} // namespace bin2dec

#endif
