// bin2dec's reader and conversion. The program reads standard input with
// them; the tests and the fuzz target give them bytes of their own.

#ifndef BIN2DEC_HPP
#define BIN2DEC_HPP

#include <errno.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#endif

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
// without SSE2, s390x before z13, ARM without NEON) takes the word loop
// alone: GCC would only emulate the vectors there. The vector functions work
// in place: a vector of AVX2's passed by value would change the ABI where
// the caller is built without AVX.
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON))
#define BIN2DEC_VECTORS 1
using Vec = unsigned char __attribute__((vector_size(16)));
// x86-64 processors with AVX2 have vectors twice as wide; the program is
// built for every x86-64 processor, so it asks at run time.
#if defined(__x86_64__)
#define BIN2DEC_WIDE 1
using WideVec = unsigned char __attribute__((vector_size(32)));

// Whether AVX2 can be used, from cpuid's leaf 1 (ECX) and leaf 7 (EBX) and
// XCR0, which xcr0() reads, asked only where OSXSAVE says that the system
// has xgetbv: elsewhere the instruction faults. XCR0 must show that the
// system keeps the SSE and the AVX registers.
template <class Xcr0>
constexpr bool avx2_usable(unsigned ecx1, Xcr0 xcr0, unsigned ebx7) {
  return (ecx1 & bit_OSXSAVE) != 0 && (ecx1 & bit_AVX) != 0 &&
         (xcr0() & 6) == 6 && (ebx7 & bit_AVX2) != 0;
}

// Whether the processor has AVX2 and the system keeps its registers. Asked
// with cpuid, and only when a run is long enough to want it: GCC's
// __builtin_cpu_supports would ask at start-up, every run, and in a virtual
// machine, where each cpuid traps to the host, that costs a sixth of the
// start-up time.
inline bool has_avx2() {
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0)
    return false;
  const unsigned ecx1 = c;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
    b = 0;
  return avx2_usable(
      ecx1,
      [] {
        unsigned lo, hi;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return lo;
      },
      b);
}
#endif

// The vector V with signed lanes.
template <class V> struct Signed;
template <> struct Signed<Vec> {
  using type = signed char __attribute__((vector_size(sizeof(Vec))));
};
#ifdef BIN2DEC_WIDE
template <> struct Signed<WideVec> {
  using type = signed char __attribute__((vector_size(sizeof(WideVec))));
};
#endif

// A step of the run loops: four vectors, ANDed before one test.
template <class V> constexpr size_t step = 4 * sizeof(V);
#ifdef BIN2DEC_WIDE
constexpr size_t widest_step = step<WideVec>;
#else
constexpr size_t widest_step = step<Vec>;
#endif

#define BIN2DEC_INLINE inline __attribute__((always_inline))

// Makes each lane of v all ones where it lies in [lo, hi), else all zeros. A
// single byte is one comparison. Otherwise, moved so that lo lands on the
// least signed byte, the range needs only one signed comparison, which needs
// hi - lo <= 128.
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

// Whether every lane of m, each all ones or all zeros, is all ones: with
// the target's own mask or horizontal instruction where it has one, else a
// word at a time.
BIN2DEC_INLINE bool every(const Vec &m) {
#if defined(__SSE2__)
  using Chars = char __attribute__((vector_size(sizeof(Vec))));
  return __builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(m)) == 0xffff;
#elif defined(__aarch64__)
  return __builtin_aarch64_reduc_umin_scal_v16qi_uu(m) == 0xff;
#else
  Word h[sizeof m / sizeof(Word)];
  memcpy(h, &m, sizeof h);
  Word all = ~Word{0};
  for (const Word x : h)
    all &= x;
  return all == ~Word{0};
#endif
}

#ifdef BIN2DEC_WIDE
// Its two halves ANDed, which AVX2 does in two instructions.
BIN2DEC_INLINE bool every(const WideVec &m) {
  Vec h[2];
  memcpy(h, &m, sizeof h);
  h[0] &= h[1];
  return every(h[0]);
}
#endif

template <class V> BIN2DEC_INLINE void load(V &v, const unsigned char *p) {
  memcpy(&v, p, sizeof v);
}
#endif

// A class of bytes: those in [lo, hi) and those in [lo2, hi2). has() tests
// one byte (or -1, the end, in none); word() gives the high bit of each byte
// of a word that belongs; vec() makes each lane of a vector all ones where
// it belongs, all zeros elsewhere.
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
  template <class V> static BIN2DEC_INLINE void vec(V &v) {
    if constexpr (hi2 > lo2) {
      V v2 = v;
      lanes_in<lo, hi>(v);
      lanes_in<lo2, hi2>(v2);
      v |= v2;
    } else {
      lanes_in<lo, hi>(v);
    }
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

  // Whether the scan may take wider vectors where the processor has them, as
  // it does unless told not to (the fuzz target runs each input both ways).
  void allow_wide(bool allow) { wide = allow ? -1 : 0; }

  // Whether the scan has taken AVX2's vectors: it asks the processor on the
  // first run long enough for them, unless told not to. For the tests.
  bool took_wide() const { return wide > 0; }

  // How many of the bytes read have not been taken: those after the last one
  // that scan() consumed. The byte that ends an integer is only looked at.
  size_t unread() const { return len - pos; }

  Source &source() { return src; }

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
  // long as the input, so it goes many bytes a step: vector steps while
  // vectors find them all in C, then a word at a time, then a byte at a time
  // to the end.
  template <class C> void skip() {
    while ((pos < len || fill()) && C::has(buf[pos])) {
      size_t i = pos; // kept local so that each step needs no store
#ifdef BIN2DEC_VECTORS
      i = vectors<C>(i);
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
  // From i, past the whole vector steps of class C: AVX2's where the
  // processor has it and the reader may use it, 16 bytes a vector elsewhere.
  template <class C> size_t vectors(size_t i) {
#ifdef BIN2DEC_WIDE
    if (len - i >= step<WideVec>) {
      if (wide < 0)
        wide = has_avx2();
      if (wide)
        return wide_steps<C>(i);
    }
#endif
    return steps<C, Vec>(i);
  }

#ifdef BIN2DEC_WIDE
  template <class C>
  __attribute__((target("avx2"))) size_t wide_steps(size_t i) const {
    return steps<C, WideVec>(i);
  }
#endif

  // One comparison a vector while the steps repeat the byte that began the
  // run, as long runs of white space and zeros mostly do; from the first
  // step that does not, the class test, to the end of the block.
  template <class C, class V> BIN2DEC_INLINE size_t steps(size_t i) const {
    V run;
    memset(&run, buf[pos], sizeof run);
    const auto same = [&run](V &v) { v = reinterpret_cast<V>(v == run); };
    while (len - i >= step<V> && all<V>(buf + i, same))
      i += step<V>;
    const auto in = [](V &v) { C::vec(v); };
    while (len - i >= step<V> && all<V>(buf + i, in))
      i += step<V>;
    return i;
  }

  // Whether test finds every lane of the step at p. The lanes are only
  // ANDed, so the answer cannot depend on the byte order.
  template <class V, class Test>
  static BIN2DEC_INLINE bool all(const unsigned char *p, Test test) {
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
    return every(m);
  }
#endif

  Source src;
  size_t pos = 0, len = 0;
  bool ended = false;
  int err = 0;
  // 1 to take AVX2's vectors, 0 not to, -1 not yet asked.
  signed char wide = -1;
  // Aligned to a cache line, so that a vector at the start of a block and
  // every one after it lies within one.
  alignas(64) unsigned char buf[block] = {};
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
