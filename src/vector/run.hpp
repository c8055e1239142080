// The reader's one entry to its loops over runs of bytes: past_run. It takes
// the target's vector steps where the target has a vector unit, each
// target's header holding only its lanes and its choice: x86 with SSE2
// (x86.hpp, with AVX2's choice on x86-64), ARM with NEON (neon.hpp). Every
// other target (32-bit x86 without SSE2, s390x before z13, ARM without NEON)
// takes the word loop alone: GCC would only emulate the vectors there.

#ifndef BIN2DEC_VECTOR_RUN_HPP
#define BIN2DEC_VECTOR_RUN_HPP

#include "steps.hpp"

#include <stddef.h>

#if defined(__SSE2__)
#define BIN2DEC_VECTORS 1
#include "x86.hpp"
#elif defined(__ARM_NEON)
#define BIN2DEC_VECTORS 1
#include "neon.hpp"
#endif

namespace bin2dec {

// From i, where p[i] is of class C, past the run of class C in p[0, len):
// the first byte not of C, or len. A run may be as long as the input, so it
// goes many bytes a step: vector steps while vectors find them all in C,
// then a word at a time, then a byte at a time.
template <class C>
BIN2DEC_INLINE size_t past_run(const unsigned char *p, size_t i, size_t len) {
  const unsigned char run = p[i];
#ifdef BIN2DEC_VECTORS
  i = vector_steps<C>(p, i, len, run);
#endif
  i = words<C>(p, i, len, run);
  while (i < len && C::has(p[i]))
    ++i;
  return i;
}

} // namespace bin2dec

#endif
