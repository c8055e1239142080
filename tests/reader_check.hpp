// The reader's check against the model, which the fuzz target and the
// small-scope test share: the program's own reading and conversion
// (bin2dec::numeral and convert) run on a text that arrives in reads as a
// plan says, and the answer, the bytes consumed and the read error compared
// with what the model says of the same text.
//
// Whatever lies in the reader's block past the bytes a read gave is
// poisoned, so that AddressSanitizer, where it is built in, stops any look
// beyond them. The bytes just past them are ones that would change the
// answer if they were looked at: digits, or letters where the input ends with
// a failed read, so that a look past them finds a digit that is not there, or
// misses one that is. Once the input has ended (or failed), the feed has
// nothing more to give, and a reader that asks again fails the check: the end
// is final, as it is for "%d %d" at a terminal. The bytes that the reader
// consumes (those read less those it says are unread) must be those that the
// model takes. C headers only, so that every platform's build can run it.

#ifndef BIN2DEC_READER_CHECK_HPP
#define BIN2DEC_READER_CHECK_HPP

#include "convert.hpp"
#include "model.hpp"
#include "reader.hpp"

#if defined(__has_include) && __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace check {

// How far past the bytes it was given a slip of the reader could plausibly
// look: two of its widest steps.
#ifdef BIN2DEC_VECTORS
constexpr size_t reach = 2 * bin2dec::widest_step;
#else
constexpr size_t reach = 2 * sizeof(bin2dec::Word);
#endif

// How the text arrives. mode 0: every read gives 1 + param bytes; 1: reads
// of 1 to 64 bytes, 2: of 1 byte to two blocks, drawn from a generator
// seeded with param; 3: each read gives all it may; 4: the reads give the
// cuts' counts in turn, then all they may. fails: the input ends with a
// failed read (EIO) rather than its end.
struct Plan {
  unsigned mode = 3, param = 0;
  bool fails = false;
  const size_t *cuts = nullptr;
  size_t ncuts = 0;
};

struct Feed {
  const char *text;
  size_t size;
  Plan plan;
  uint32_t state = plan.param;
  size_t off = 0, cut = 0;
  unsigned char *block = nullptr;
  size_t room = 0;
  // How many bytes at the start of the block are not poisoned.
  size_t lit = 0;
  bool ended = false;
  // What went wrong with the reader's reads, if anything.
  const char *fault = nullptr;

  size_t next(size_t most) {
    state = state * 1103515245 + 12345;
    return 1 + (state >> 8) % most;
  }

  // A read, as the reader's source gives it: 0 or the errno of a failure.
  int read(unsigned char *p, size_t n, size_t &got) {
    got = 0;
    if (ended) {
      fault = "read again after the end";
    } else if (block == nullptr) {
      block = p;
      room = lit = n;
    } else if (p != block || n != room) {
      fault = "read into another block";
    }
    if (fault != nullptr)
      return EIO;
    size_t k = size - off;
    if (plan.mode == 0)
      k = k < 1 + plan.param ? k : 1 + plan.param;
    else if (plan.mode == 1 || plan.mode == 2) {
      const size_t most = next(plan.mode == 1 ? 64 : 2 * n);
      k = k < most ? k : most;
    } else if (plan.mode == 4 && cut < plan.ncuts) {
      k = k < plan.cuts[cut] ? k : plan.cuts[cut];
      ++cut;
    }
    k = k < n ? k : n;
    ended = k == 0;
    show(k);
    if (k == 0 && plan.fails)
      return EIO;
    memcpy(p, text + off, k);
    off += k;
    got = k;
    return 0;
  }

  // Leaves the block's first k bytes readable and the rest poisoned, the
  // bytes that a look past them could reach being digits or letters. The cost
  // is in proportion to k and to what changes, not to the block.
  void show(size_t k) {
    const size_t end = room < k + reach ? room : k + reach;
    if (lit < end)
      ASAN_UNPOISON_MEMORY_REGION(block + lit, end - lit);
    memset(block + k, plan.fails ? 'x' : '1', end - k);
    ASAN_POISON_MEMORY_REGION(block + k, (lit > end ? lit : end) - k);
    lit = k;
  }
};

struct Source {
  Feed *feed;
  int next(unsigned char *p, size_t n, size_t &got) const {
    return feed->read(p, n, got);
  }
};

// The text as C would write it, its first 200 bytes.
inline void show_text(const char *text, size_t size) {
  for (size_t i = 0; i < size && i < 200; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    fprintf(stderr, ch >= ' ' && ch < 127 ? "%c" : "\\x%02x", ch);
  }
  if (size > 200)
    fprintf(stderr, "... (%zu bytes)", size);
}

// Which of the target's vector steps a run is held to: the widest that the
// target and the processor have, or its 16-byte vectors' alone (SSE2's,
// not AVX2's). widths lists those that this target tells apart, each of
// which the checks run.
enum class Width { Widest, Base };
#ifdef BIN2DEC_WIDE
constexpr Width widths[] = {Width::Widest, Width::Base};
#else
constexpr Width widths[] = {Width::Widest};
#endif

inline const char *name_of(Width w) {
  return w == Width::Widest ? "the widest" : "the 16-byte";
}

// Holds the reader to the steps of width w.
inline void hold_to(Width w) {
#ifdef BIN2DEC_WIDE
  bin2dec::avx2 = w == Width::Widest ? -1 : 0;
#else
  (void)w;
#endif
}

// Whether the last run kept to width w: a narrower one never takes the
// wider steps, whatever the processor has.
inline bool kept_to(Width w) {
#ifdef BIN2DEC_WIDE
  return w == Width::Widest || bin2dec::avx2 <= 0;
#else
  (void)w;
  return true;
#endif
}

// Whether the reader, held to the steps of width w, agrees with want, the
// model's run of the same text, when the text arrives as plan says. Where
// it does not, says how on standard error.
inline bool agrees(const char *text, size_t size, const Plan &plan, Width w,
                   const model::Run &want) {
  Feed feed{text, size, plan};
  // A new reader for every run, on the stack: an allocation a run would
  // cost the sanitizer's quarantine more than the run.
  Source src{&feed};
  bin2dec::Reader<Source> in(src);
  hold_to(w);

  const int got = bin2dec::convert(bin2dec::numeral(in));
  const bool failed = in.error() != 0;
  if (feed.block != nullptr)
    ASAN_UNPOISON_MEMORY_REGION(feed.block, feed.room);

  const bool want_failed = plan.fails && want.past_end;
  const size_t taken = feed.off - in.unread();
  const char *fault = feed.fault;
  if (fault == nullptr && !kept_to(w))
    fault = "took wider steps than it was held to";
  if (fault == nullptr && failed == want_failed &&
      (failed ? in.error() == EIO : got == want.out && taken == want.taken))
    return true;
  fprintf(stderr,
          "bin2dec: %s%s%d, %zu bytes taken, read error %d; the model: "
          "%lld, %zu bytes taken%s\n"
          "reads: mode %u, param %u%s; %s vectors\n",
          fault ? fault : "", fault ? "; " : "", got, taken, in.error(),
          static_cast<long long>(want.out), want.taken,
          want_failed ? ", read error" : "", plan.mode, plan.param,
          plan.fails ? ", ending in EIO" : "", name_of(w));
  if (plan.mode == 4) {
    fprintf(stderr, "cuts:");
    for (size_t i = 0; i < plan.ncuts; ++i)
      fprintf(stderr, " %zu", plan.cuts[i]);
    fprintf(stderr, "\n");
  }
  fprintf(stderr, "input: \"");
  show_text(text, size);
  fprintf(stderr, "\"\n");
  return false;
}

} // namespace check

#endif
