// The classes of bytes that the reader skips runs of (white space, zeros,
// digits), each tested a byte or a word at a time; vector/lanes.hpp tests
// them a vector at a time.

#ifndef BIN2DEC_CLASSES_HPP
#define BIN2DEC_CLASSES_HPP

#include <stdint.h>

namespace bin2dec {

using Word = uint64_t;

constexpr Word ones = 0x0101010101010101;
constexpr Word high = 0x8080808080808080;

// The high bit of each byte of w that lies in [lo, hi). The low seven bits
// are summed apart from the high one so that no carry crosses into the next
// byte, which needs hi <= 128.
template <unsigned lo, unsigned hi> constexpr Word high_bits_in(Word w) {
  static_assert(lo <= hi && hi <= 128);
  const Word low = w & ~high;
  return ((low + ones * (128 - hi)) ^ (low + ones * (128 - lo))) & ~w & high;
}

// A class of bytes: those in [lo, hi) and those in [lo2, hi2). has() tests
// one byte (or -1, the end, in none); word_mask() gives the high bit of each
// byte of a word that belongs.
template <unsigned lo_, unsigned hi_, unsigned lo2_ = lo_, unsigned hi2_ = lo2_>
struct Class {
  static constexpr unsigned lo = lo_, hi = hi_, lo2 = lo2_, hi2 = hi2_;
  static constexpr bool has(int ch) {
    return static_cast<unsigned>(ch) - lo < hi - lo ||
           static_cast<unsigned>(ch) - lo2 < hi2 - lo2;
  }
  static constexpr Word word_mask(Word w) {
    return high_bits_in<lo, hi>(w) | high_bits_in<lo2, hi2>(w);
  }
};

using Space = Class<'\t', '\r' + 1, ' ', ' ' + 1>;
using Digit = Class<'0', '9' + 1>;
using Zero = Class<'0', '0' + 1>;

} // namespace bin2dec

#endif
