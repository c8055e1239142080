// The reader's classes of bytes, exhaustively: the byte test against the
// bytes that each class is, and the word and vector tests (AVX2's too, where
// the processor has them) against the byte test for every byte value in
// every lane, beside every value of the other lanes (where a carry or a
// borrow that crossed lanes would show). A plain program with C headers
// only, so that every platform's build can run it.

#include "convert.hpp"
#include "reader.hpp"

#include <stdio.h>
#include <string.h>

namespace {

int wrong = 0;

// The first wrong lane k of all, with the byte ch in lane (and other in
// every other lane).
void report(const char *what, int ch, unsigned lane, int other, unsigned k,
            unsigned got, unsigned want) {
  if (wrong++ == 0)
    fprintf(stderr,
            "bin2dec_classes: %s: byte 0x%02x in lane %u among 0x%02x: lane "
            "%u gives 0x%02x, not 0x%02x\n",
            what, ch, lane, other, k, got, want);
}

// The byte test against the list of its bytes; -1, the end, is in none.
template <class C> void check_bytes(const char *name, const char *bytes) {
  if (C::has(-1))
    report(name, -1, 0, -1, 0, 1, 0);
  for (int ch = 0; ch < 256; ++ch) {
    const bool want = ch != 0 && strchr(bytes, ch) != nullptr;
    if (C::has(ch) != want)
      report(name, ch, 0, ch, 0, C::has(ch), want);
  }
}

// Each lane of a word or a vector V, as bytes, after test has made a mask of
// it in place, against mark when the lane's byte is of class C and 0 when it
// is not; lanes are bytes in memory order, whatever the byte order. Always
// inlined, so that a check of AVX2's vectors runs their own instructions.
template <class C, class V, class Test>
inline __attribute__((always_inline)) void
check_lanes(const char *name, Test test, unsigned mark) {
  unsigned char in[sizeof(V)], out[sizeof(V)];
  for (unsigned lane = 0; lane < sizeof in; ++lane)
    for (int other = 0; other < 256; ++other) {
      memset(in, other, sizeof in);
      for (int ch = 0; ch < 256; ++ch) {
        in[lane] = static_cast<unsigned char>(ch);
        V v;
        memcpy(&v, in, sizeof v);
        test(v);
        memcpy(out, &v, sizeof out);
        for (unsigned k = 0; k < sizeof out; ++k) {
          const unsigned want = C::has(in[k]) ? mark : 0;
          if (out[k] != want)
            report(name, ch, lane, other, k, out[k], want);
        }
      }
    }
}

#ifdef BIN2DEC_WIDE
// AVX2's vectors, where the processor has them.
template <class C>
__attribute__((target("avx2"))) void check_wide(const char *name) {
  check_lanes<C, bin2dec::WideVec>(
      name, [](bin2dec::WideVec & v) __attribute__((always_inline)) {
        bin2dec::lanes_of<C>(v);
      },
      0xff);
}
#endif

template <class C> void check(const char *name, const char *bytes) {
  check_bytes<C>(name, bytes);
  check_lanes<C, bin2dec::Word>(
      name, [](bin2dec::Word &w) { w = C::word_mask(w); }, 0x80);
#ifdef BIN2DEC_VECTORS
  check_lanes<C, bin2dec::Vec>(
      name, [](bin2dec::Vec &v) { bin2dec::lanes_of<C>(v); }, 0xff);
#endif
#ifdef BIN2DEC_WIDE
  if (bin2dec::has_avx2())
    check_wide<C>(name);
#endif
}

#ifdef BIN2DEC_WIDE
// The processor's answer, as the C library has it, against the reader's own
// question; and the reader's choice on a run long enough for AVX2's steps,
// with them allowed and without.
// Gives left blanks, their last five "7 101".
size_t left = 0;
struct Blanks {
  int next(unsigned char *p, size_t n, size_t &got) const {
    const char tail[] = "7 101";
    const size_t k = n < left ? n : left;
    memset(p, ' ', k);
    if (k > 0 && k == left)
      memcpy(p + k - (sizeof tail - 1), tail, sizeof tail - 1);
    left -= k;
    got = k;
    return 0;
  }
};
// Set up before the program starts, as the program's own reader is: one for
// each pass.
Blanks blanks;
bin2dec::Reader<Blanks> readers[2] = {bin2dec::Reader<Blanks>{blanks},
                                      bin2dec::Reader<Blanks>{blanks}};

// The answers of cpuid and xgetbv, and whether AVX2 is then usable.
struct Cpu {
  const char *name;
  unsigned ecx1, xcr0, ebx7;
  bool usable;
};
const Cpu cpus[] = {
    {"AVX2 kept", bit_OSXSAVE | bit_AVX, 7, bit_AVX2, true},
    {"no OSXSAVE: no xgetbv", bit_AVX, 7, bit_AVX2, false},
    {"AVX registers not kept", bit_OSXSAVE | bit_AVX, 3, bit_AVX2, false},
    {"SSE registers not kept", bit_OSXSAVE | bit_AVX, 5, bit_AVX2, false},
    {"no AVX", bit_OSXSAVE, 7, bit_AVX2, false},
    {"no AVX2", bit_OSXSAVE | bit_AVX, 7, 0, false},
};

void check_dispatch() {
  for (const Cpu &cpu : cpus) {
    bool asked = false;
    const bool got = bin2dec::avx2_usable(
        cpu.ecx1,
        [&] {
          asked = true;
          return cpu.xcr0;
        },
        cpu.ebx7);
    if (got != cpu.usable || (asked && (cpu.ecx1 & bit_OSXSAVE) == 0)) {
      fprintf(stderr, "bin2dec_classes: %s: AVX2 %s%s\n", cpu.name,
              got ? "usable" : "not usable", asked ? ", xgetbv asked" : "");
      ++wrong;
    }
  }
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  if (bin2dec::has_avx2() != avx2) {
    fprintf(stderr, "bin2dec_classes: has_avx2() is %d, the C library's %d\n",
            bin2dec::has_avx2(), avx2);
    ++wrong;
  }
  const bool allows[] = {true, false};
  for (const bool allow : allows) {
    left = 4096;
    bin2dec::Reader<Blanks> &in = readers[allow ? 0 : 1];
    // Allowed as the program leaves it, by default: not yet asked.
    bin2dec::avx2 = allow ? -1 : 0;
    const int got = bin2dec::convert(bin2dec::numeral(in));
    const bool took = bin2dec::avx2 > 0;
    if (got != 5 || took != (allow && avx2)) {
      fprintf(stderr,
              "bin2dec_classes: %s AVX2, 4091 blanks and \"7 101\" give %d "
              "and %s AVX2's vectors, on a processor %s them\n",
              allow ? "allowed" : "without", got, took ? "take" : "do not take",
              avx2 ? "with" : "without");
      ++wrong;
    }
  }
}
#endif

} // namespace

int main() {
  check<bin2dec::Space>("Space", " \t\n\v\f\r");
  check<bin2dec::Digit>("Digit", "0123456789");
  check<bin2dec::Zero>("Zero", "0");
#ifdef BIN2DEC_WIDE
  check_dispatch();
#endif
  if (wrong != 0) {
    fprintf(stderr, "bin2dec_classes: %d lanes wrong\n", wrong);
    return 1;
  }
#if defined(BIN2DEC_WIDE)
  printf("bytes, words, vectors%s of every class: no difference\n",
         bin2dec::has_avx2() ? " and AVX2's vectors" : "");
#elif defined(BIN2DEC_VECTORS)
  printf("bytes, words and vectors of every class: no difference\n");
#else
  printf("bytes and words of every class: no difference\n");
#endif
  return 0;
}
