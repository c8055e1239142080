// 64-bit ARM's lanes: NEON's 16 bytes, stepped over by run.hpp's
// vector_steps.

#ifndef BIN2DEC_VECTOR_NEON_HPP
#define BIN2DEC_VECTOR_NEON_HPP

#include "steps.hpp"

namespace bin2dec {

// AArch64's horizontal minimum.
template <> struct Lanes<Vec> {
  static BIN2DEC_INLINE bool every(const Vec &m) {
    return __builtin_aarch64_reduc_umin_scal_v16qi_uu(m) == 0xff;
  }
};

} // namespace bin2dec

#endif
