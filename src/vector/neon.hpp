// ARM's lanes: NEON's 16 bytes, stepped over by run.hpp's vector_steps.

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

} // namespace bin2dec

#endif
