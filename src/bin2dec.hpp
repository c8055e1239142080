// bin2dec's reader and conversion. The program reads standard input with
// them; the tests and the fuzz target give them bytes of their own.

#ifndef BIN2DEC_HPP
#define BIN2DEC_HPP

#include <errno.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace bin2dec {

using Word = uint64_t;

constexpr Word ones = 0x0101010101010101;
constexpr Word high = 0x8080808080808080;
// Anything of 2^31 or more saturates, so it is as far as a magnitude need go.
constexpr uint64_t cap = 1ULL << 31;

// The high bit of each byte of w that lies in [lo, hi). The low seven bits
// are summed apart from the high one so that no carry crosses into the next
// byte, which needs hi <= 128.
template <unsigned lo, unsigned hi> constexpr Word high_bits_in(Word w) {
  static_assert(lo <= hi && hi <= 128);
  const Word low = w & ~high;
  return ((low + ones * (128 - hi)) ^ (low + ones * (128 - lo))) & ~w & high;
}

// Vectors on the targets that have a vector unit. Every other one (32-bit x86
// without SSE2, s390x before z13) takes the word loop alone: GCC would only
// emulate the vectors there.
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON))
#define BIN2DEC_VECTORS 1
using Vec = unsigned char __attribute__((vector_size(16)));
using SignedVec = signed char __attribute__((vector_size(sizeof(Vec))));
// A step of the run loop: four vectors, ANDed before one test.
constexpr size_t step = 4 * sizeof(Vec);

// All bits of each lane of v that lies in [lo, hi). Moved so that lo lands on
// the least signed byte, the range needs only one signed comparison, which
// needs hi - lo <= 128.
template <unsigned lo, unsigned hi> Vec lanes_in(Vec v) {
  static_assert(lo <= hi && hi - lo <= 128);
  const auto moved =
      reinterpret_cast<SignedVec>(v + static_cast<unsigned char>(128 - lo));
  return reinterpret_cast<Vec>(
      moved < static_cast<signed char>(static_cast<int>(hi - lo) - 128));
}
#endif

// A class of bytes: those in [lo, hi) and those in [lo2, hi2). has() tests
// one byte (or -1, the end, in none); word() gives the high bit of each byte
// of a word that belongs, vec() all bits of each vector lane.
template <unsigned lo, unsigned hi, unsigned lo2 = lo, unsigned hi2 = lo2>
struct Class {
  static constexpr bool has(int ch) {
    return static_cast<unsigned>(ch) - lo < hi - lo ||
           static_cast<unsigned>(ch) - lo2 < hi2 - lo2;
  }
  static constexpr Word word(Word w) {
    return high_bits_in<lo, hi>(w) | high_bits_in<lo2, hi2>(w);
  }
#ifdef BIN2DEC_VECTORS
  static Vec vec(Vec v) {
    if constexpr (hi2 > lo2)
      return lanes_in<lo, hi>(v) | lanes_in<lo2, hi2>(v);
    else
      return lanes_in<lo, hi>(v);
  }
#endif
};

using Space = Class<'\t', '\r' + 1, ' ', ' ' + 1>;
using Digit = Class<'0', '9' + 1>;
using Zero = Class<'0', '0' + 1>;

// Reads integers as "%d" does from the bytes that a Source gives: called as
// src(p, n), it stores up to n bytes at p and returns how many, 0 at the end
// of the input, or -1 with errno set when reading failed. Bytes are taken as
// they arrive, so an answer never waits for input that it does not need.
template <class Source> class Reader {
public:
  // The most that one read asks for.
  static constexpr size_t block = 1 << 16;

  // constexpr, so that a static Reader is set up before the program starts.
  explicit constexpr Reader(Source src) : src(src) {}

  // One integer, except that one out of range saturates rather than being
  // undefined. False, with val untouched, when none is there.
  bool scan(int &val) {
    skip<Space>();
    int ch = peek();
    const bool neg = ch == '-';
    if (neg || ch == '+') {
      ++pos;
      ch = peek();
    }
    if (!Digit::has(ch))
      return false;
    skip<Zero>();
    uint64_t mag = 0;
    for (; mag <= cap && Digit::has(ch = peek()); ++pos)
      mag = mag * 10 + static_cast<unsigned>(ch - '0');
    skip<Digit>();
    const auto m = static_cast<int64_t>(mag < cap ? mag : cap);
    val = static_cast<int>(neg ? -m : m < INT_MAX ? m : INT_MAX);
    return true;
  }

  // The errno of the read that failed, or 0. A failed read ends the input.
  int error() const { return err; }

  // How many of the bytes read have not been taken: those after the last one
  // that scan() consumed. The byte that ends an integer is only looked at.
  size_t unread() const { return len - pos; }

private:
  bool fill() {
    pos = len = 0;
    if (ended)
      return false;
    const long n = src(buf, sizeof buf);
    if (n < 0)
      err = errno;
    else
      len = static_cast<size_t>(n);
    ended = len == 0;
    return !ended;
  }

  int peek() { return pos < len || fill() ? buf[pos] : -1; }

  // Consumes the bytes of class C that come next. A run of them may be as
  // long as the input, so it goes many bytes a step: a vector step while
  // vectors find them all in C, then a word at a time, then a byte at a time
  // to the end.
  template <class C> void skip() {
    while ((pos < len || fill()) && C::has(buf[pos])) {
      size_t i = pos; // kept local so that each step needs no store
#ifdef BIN2DEC_VECTORS
      while (len - i >= step && all<C>(buf + i))
        i += step;
#endif
      i = words<C>(i);
      while (i < len && C::has(buf[i]))
        ++i;
      pos = i;
    }
  }

  // From i, past the whole words of class C: one comparison while they
  // repeat the byte that began the run (zeros, blanks), the class test where
  // they do not. That byte is at pos, which is inside the block; i may be at
  // its end.
  template <class C> size_t words(size_t i) const {
    const Word run = ones * buf[pos];
    for (Word w; len - i >= sizeof w; i += sizeof w) {
      memcpy(&w, buf + i, sizeof w);
      if (w != run && C::word(w) != high)
        break;
    }
    return i;
  }

#ifdef BIN2DEC_VECTORS
  // Whether all the step's bytes at p are of class C. The lanes are only
  // ANDed, so the answer cannot depend on the byte order.
  template <class C> static bool all(const unsigned char *p) {
    Vec m = C::vec(load(p));
    for (size_t k = sizeof m; k < step; k += sizeof m)
      m &= C::vec(load(p + k));
    Word h[sizeof m / sizeof(Word)];
    memcpy(h, &m, sizeof h);
    Word every = ~Word{0};
    for (const Word x : h)
      every &= x;
    return every == ~Word{0};
  }

  static Vec load(const unsigned char *p) {
    Vec v;
    memcpy(&v, p, sizeof v);
    return v;
  }
#endif

  Source src;
  size_t pos = 0, len = 0;
  bool ended = false;
  int err = 0;
  unsigned char buf[block] = {};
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

// What "%d %d" leaves to convert: the numeral, read only when the integer
// before it was there, or 0 when there is none. Its value is the answer.
template <class Source> int answer(Reader<Source> &in) {
  int ignored;
  int n = 0;
  if (in.scan(ignored))
    in.scan(n);
  return convert(n);
}

} // namespace bin2dec

#endif
