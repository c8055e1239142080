// The reader's loops over a run of one class of bytes, generic over the
// target: steps of four vectors of type V (lanes.hpp), and words, which
// every target has. docs/design.md tells the loop whole.

#ifndef BIN2DEC_VECTOR_STEPS_HPP
#define BIN2DEC_VECTOR_STEPS_HPP

#include "../classes.hpp"
#include "lanes.hpp"

#include <stddef.h>
#include <string.h>

namespace bin2dec {

// A step of the vector loop: four vectors, ANDed before one test.
template <class V> constexpr size_t step = 4 * sizeof(V);

#ifdef BIN2DEC_COUNT_STEPS
// What a test build counts (tests/steps.cpp), by the width of the unit: the
// steps of each vector that repeated the run's byte, and one place on, those
// that the class test took; the words and the bytes that the loops took.
inline size_t counted[34] = {};
#endif

// Counts n units of the loops' work, in a test build alone: a slip that only
// costs speed then changes a count. The program counts nothing.
template <class Unit, bool by_class = false>
BIN2DEC_INLINE void count(size_t n) {
#ifdef BIN2DEC_COUNT_STEPS
  counted[sizeof(Unit) + by_class] += n;
#else
  (void)n;
#endif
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
  const size_t from = i;
  V same;
  memset(&same, run, sizeof same);
  const auto repeats = [&same](V &v) { v = reinterpret_cast<V>(v == same); };
  while (len - i >= step<V> && step_passes<V>(p + i, repeats))
    i += step<V>;
  count<V>((i - from) / step<V>);
  const size_t repeated = i;
  const auto in = [](V &v) { lanes_of<C>(v); };
  while (len - i >= step<V> && step_passes<V>(p + i, in))
    i += step<V>;
  count<V, true>((i - repeated) / step<V>);
  return i;
}

// From i, past the whole words of p[0, len) of class C, the same way a word
// at a time: one comparison while they repeat run, the class test where
// they do not.
template <class C>
BIN2DEC_INLINE size_t words(const unsigned char *p, size_t i, size_t len,
                            unsigned char run) {
  const size_t from = i;
  const Word same = ones * run;
  for (Word w; len - i >= sizeof w; i += sizeof w) {
    memcpy(&w, p + i, sizeof w);
    if (w != same && C::word_mask(w) != high)
      break;
  }
  count<Word>((i - from) / sizeof(Word));
  return i;
}

} // namespace bin2dec

#endif
