// bin2dec's reader and conversion. The program reads standard input with
// them; the tests and the fuzz target give them bytes of their own.

#ifndef BIN2DEC_HPP
#define BIN2DEC_HPP

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bin2dec {

using Word = std::uint64_t;

constexpr Word ones = 0x0101010101010101;
constexpr Word high = 0x8080808080808080;
// Anything of 2^31 or more saturates, so it is as far as a magnitude need go.
constexpr std::uint64_t cap = 1ULL << 31;

// The high bit of each byte of w that lies in [lo, hi), for hi <= 128. The
// low seven bits are summed apart from the high one so that no carry crosses
// into the next byte.
constexpr Word in(Word w, unsigned lo, unsigned hi) {
  const Word low = w & ~high;
  return ((low + ones * (128 - hi)) ^ (low + ones * (128 - lo))) & ~w & high;
}

// Byte classes, as masks of the bytes of a word that belong to them.
constexpr Word space(Word w) {
  return in(w, '\t', '\r' + 1) | in(w, ' ', ' ' + 1);
}
constexpr Word digit(Word w) { return in(w, '0', '9' + 1); }
constexpr Word zero(Word w) { return in(w, '0', '0' + 1); }

template <Word (*cls)(Word)> constexpr bool is(int ch) {
  return ch >= 0 && cls(ones * static_cast<unsigned char>(ch)) != 0;
}

// Reads integers as "%d" does from the bytes that a Source gives: called as
// src(p, n), it stores up to n bytes at p and returns how many, 0 at the end
// of the input, or -1 with errno set when reading failed. Bytes are taken as
// they arrive, so an answer never waits for input that it does not need.
template <class Source> class Reader {
public:
  // The most that one read asks for.
  static constexpr std::size_t block = 1 << 16;

  explicit Reader(Source src) : src(src) {}

  // One integer, except that one out of range saturates rather than being
  // undefined. False, with val untouched, when none is there.
  bool scan(int &val) {
    skip<space>();
    int ch = peek();
    const bool neg = ch == '-';
    if (neg || ch == '+') {
      ++pos;
      ch = peek();
    }
    if (!is<digit>(ch))
      return false;
    skip<zero>();
    std::uint64_t mag = 0;
    for (; mag <= cap && is<digit>(ch = peek()); ++pos)
      mag = mag * 10 + static_cast<unsigned>(ch - '0');
    skip<digit>();
    const auto m = static_cast<std::int64_t>(std::min(mag, cap));
    val = static_cast<int>(neg ? -m : std::min<std::int64_t>(m, INT_MAX));
    return true;
  }

  // The errno of the read that failed, or 0. A failed read ends the input.
  int error() const { return err; }

private:
  bool fill() {
    pos = len = 0;
    if (ended)
      return false;
    const long n = src(buf, sizeof buf);
    if (n < 0)
      err = errno;
    else
      len = static_cast<std::size_t>(n);
    ended = len == 0;
    return !ended;
  }

  int peek() { return pos < len || fill() ? buf[pos] : -1; }

  // Consumes the bytes of class cls that come next. A run of them may be as
  // long as the input, so it goes a word at a time: one comparison while the
  // run repeats its first byte (zeros, blanks), the class test where it does
  // not.
  template <Word (*cls)(Word)> void skip() {
    while ((pos < len || fill()) && is<cls>(buf[pos])) {
      const Word run = ones * buf[pos];
      std::size_t i = pos; // kept local so that each step needs no store
      for (Word w; len - i >= sizeof w; i += sizeof w) {
        std::memcpy(&w, buf + i, sizeof w);
        if (w != run && cls(w) != high)
          break;
      }
      while (i < len && is<cls>(buf[i]))
        ++i;
      pos = i;
    }
  }

  Source src;
  std::size_t pos = 0, len = 0;
  bool ended = false;
  int err = 0;
  unsigned char buf[block];
};

// Places 0 to 5 are single decimal digits; place 6 keeps the whole quotient by
// a million. The value is doubled from the top place down; no step can
// overflow, since the result stays within +-137,911.
constexpr int convert(int n) {
  int rval = n / 1000000;
  rval = 2 * rval + n % 1000000 / 100000;
  rval = 2 * rval + n % 100000 / 10000;
  rval = 2 * rval + n % 10000 / 1000;
  rval = 2 * rval + n % 1000 / 100;
  rval = 2 * rval + n % 100 / 10;
  return 2 * rval + n % 10;
}

} // namespace bin2dec

#endif
