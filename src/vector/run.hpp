// The reader's one entry to its loops over runs of bytes: past_run. It takes
// the target's vector steps where the target has a vector unit: x86 with
// SSE2 (x86.hpp), 64-bit ARM (neon.hpp). Every other target takes the word
// loop alone: 32-bit x86 without SSE2 and s390x, whose vectors no header here
// serves, where GCC would only emulate the vectors, and 32-bit ARM, whose
// NEON, where it has it, no build that is tested or shipped would have (the
// armhf baseline has none).
//
// A target's header gives what is its own, and no more:
// - Lanes<Vec>: whether every lane of a vector (lanes.hpp's Vec, 16 bytes)
//   is all ones, which its instructions answer best.
// - Where it has wider vectors, that only some of its processors have and
//   so are chosen at run time (x86-64's AVX2), BIN2DEC_WIDE, its
//   widest_step and its vector_steps<C>, which makes the choice.
// Every other target takes this header's widest_step and vector_steps: the
// steps of Vec alone.

#ifndef BIN2DEC_VECTOR_RUN_HPP
#define BIN2DEC_VECTOR_RUN_HPP

#include "steps.hpp"

#include <stddef.h>

#if defined(__SSE2__)
#define BIN2DEC_VECTORS 1
#include "x86.hpp"
#elif defined(__ARM_NEON) && defined(__aarch64__)
#define BIN2DEC_VECTORS 1
#include "neon.hpp"
#endif

namespace bin2dec {

#if defined(BIN2DEC_VECTORS) && !defined(BIN2DEC_WIDE)
// The widest step that the reader takes, which the tests look past.
constexpr size_t widest_step = step<Vec>;

// From i, past the whole vector steps of class C in p[0, len).
template <class C>
BIN2DEC_INLINE size_t vector_steps(const unsigned char *p, size_t i, size_t len,
                                   unsigned char run) {
  return steps<C, Vec>(p, i, len, run);
}
#endif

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
  const size_t from = i;
  while (i < len && C::has(p[i]))
    ++i;
  count<unsigned char>(i - from);
  return i;
}

} // namespace bin2dec

#endif
