// How many steps the reader's loops take over long runs, against a table of
// what each target takes: a slip that only costs speed (the vectors left
// out, AVX2 never asked for or asked for too soon, a whole step left to the
// words, the words left at every byte that is not the run's own, a run of
// zeros not skipped as one) changes a count where no test can see a time.
// The test build counts them (BIN2DEC_COUNT_STEPS, src/vector/steps.hpp).
// The target is the compiler's and the processor's own answer, not the
// reader's: a slip in the reader's choice then shows. A plain program with C
// headers only, so that every platform's build can run it; the first of its
// runs asks for AVX2 as the program's first would.

#include "reader.hpp"

#include <stdio.h>
#include <string.h>

namespace {

// The units counted: 32-byte steps (AVX2's) and 16-byte ones (SSE2's,
// NEON's), each that repeated the run's byte and that the class test took,
// words, bytes.
struct Counts {
  size_t wide, wide_class, vec, vec_class, words, bytes;
};

enum Target { Avx2, Vec16, Words };
const char *const target_names[] = {"AVX2", "16-byte vectors", "words"};

Target target() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") ? Avx2 : Vec16;
#elif defined(__SSE2__) || defined(__aarch64__)
  return Vec16;
#else
  return Words;
#endif
}

// A read: unit times over, then tail.
struct Read {
  const char *unit;
  size_t times;
  const char *tail;
};

// A row: its reads in turn, and what each target takes over them. A read
// of nothing is the end.
constexpr size_t reads_a_row = 2;
struct Row {
  const char *name;
  Read reads[reads_a_row];
  Counts want[3];
};

// Each read, one a call.
struct Reads {
  const Read *reads;
  size_t at = 0;
  int next(unsigned char *p, size_t room, size_t &got) {
    got = 0;
    if (at == reads_a_row)
      return 0;
    const Read &r = reads[at++];
    const size_t u = strlen(r.unit), t = strlen(r.tail);
    for (size_t k = 0; k < r.times && got + u <= room; ++k, got += u)
      memcpy(p + got, r.unit, u);
    memcpy(p + got, r.tail, t);
    got += t;
    return 0;
  }
};

const Row rows[] = {
    // 1024 blanks, a read of their own, that end in a whole step of each
    // kind: the last one is a step too, not words.
    {"BlanksInAReadOfTheirOwn",
     {{" ", 1024, ""}, {"", 0, "7 1"}},
     {{8, 0, 0, 0, 0, 1}, {0, 0, 16, 0, 0, 1}, {0, 0, 0, 0, 128, 1}}},
    // A run shorter than AVX2's step takes SSE2's, without asking for AVX2.
    {"BlanksShorterThanAWideStep",
     {{" ", 100, "7 1"}, {"", 0, ""}},
     {{0, 0, 1, 0, 4, 5}, {0, 0, 1, 0, 4, 5}, {0, 0, 0, 0, 12, 5}}},
    // White space that never repeats its first byte: the class test, a
    // step, then a word at a time.
    {"MixedWhiteSpace",
     {{" \t", 560, "7 1"}, {"", 0, ""}},
     {{0, 8, 0, 0, 12, 1}, {0, 0, 0, 17, 4, 1}, {0, 0, 0, 0, 140, 1}}},
    // Leading zeros of the numeral, skipped as a run.
    {"LeadingZeros",
     {{"", 0, "7 "}, {"0", 1024, "1"}},
     {{8, 0, 0, 0, 0, 1}, {0, 0, 16, 0, 0, 1}, {0, 0, 0, 0, 128, 1}}},
};

bool run(const Row &row, Target t) {
  Reads src{row.reads};
  bin2dec::Reader<Reads> in(src);
  memset(bin2dec::counted, 0, sizeof bin2dec::counted);
  const int n = bin2dec::numeral(in);
  const size_t *c = bin2dec::counted;
  const Counts got = {c[32], c[33], c[16], c[17], c[8], c[1]};
  const Counts &want = row.want[t];
  if (n == 1 && memcmp(&got, &want, sizeof got) == 0)
    return true;
  fprintf(stderr,
          "bin2dec_steps: %s on %s: numeral %d, 32-byte steps %zu + %zu, "
          "16-byte steps %zu + %zu, %zu words, %zu bytes; want 1, %zu + %zu, "
          "%zu + %zu, %zu, %zu\n",
          row.name, target_names[t], n, got.wide, got.wide_class, got.vec,
          got.vec_class, got.words, got.bytes, want.wide, want.wide_class,
          want.vec, want.vec_class, want.words, want.bytes);
  return false;
}

} // namespace

int main() {
  const Target t = target();
  int failed = 0;
  for (const Row &row : rows)
    failed += !run(row, t);
  printf("bin2dec_steps: %zu rows on %s, %d wrong\n",
         sizeof rows / sizeof *rows, target_names[t], failed);
  return failed == 0 ? 0 : 1;
}
