// Differential fuzz target: the program's own reading and conversion
// (bin2dec::answer) against the plain model of the tests, on input text that
// the fuzzer's bytes give, cut into reads as they choose; each input twice,
// with the widest vectors that the processor has (AVX2's) and without.
//
// The first byte says how the rest gives the text, and how the text arrives:
//   bits 0-1  0: every read gives 1 + (bits 3-6) bytes, 1 to 16
//             1: reads of 1 to 64 bytes, 2: of 1 byte to two blocks, drawn
//                from a generator seeded with bits 3-6
//             3: each read gives all it may
//   bit 2     the input ends with a failed read (EIO) rather than its end
//   bit 7     0: the rest is the text itself
//             1: the rest describes the text as runs, four bytes each: the
//                byte b, then lo and hi, then a byte o; that is 1 + lo +
//                256 * (hi % 16) bytes of b, the last of them o instead.
//                So a run of thousands of blanks with one other byte at any
//                offset is a few bytes, which the fuzzer would hardly write
//                out in full.
// Whatever lies in the reader's block past the bytes a read gave is poisoned,
// so that AddressSanitizer, where it is built in, stops any look beyond them,
// and the bytes just past them are digits, which would change the answer. Once
// the input has ended (or failed), it has more to give, and a reader that
// asks again fails the run: the end is final, as it is for "%d %d" at a
// terminal. The bytes that the reader takes (those read less those it says
// are unread) must be those that the model takes.

#include "bin2dec.hpp"
#include "model.hpp"

#if defined(__has_include) && __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(p, n) ((void)(p), (void)(n))
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

// model::run, from a unit of its own.
model::Run model_run(const std::string &text);

namespace {

// How far past the bytes it was given a slip of the reader could plausibly
// look: two of its widest steps.
#ifdef BIN2DEC_VECTORS
constexpr std::size_t reach = 2 * bin2dec::widest_step;
#else
constexpr std::size_t reach = 2 * sizeof(bin2dec::Word);
#endif

struct Feed {
  const std::string &text;
  unsigned mode, param;
  bool fails;
  std::uint32_t state;
  std::size_t off = 0;
  unsigned char *block = nullptr;
  std::size_t room = 0;
  // How many bytes at the start of the block are not poisoned.
  std::size_t lit = 0;
  bool ended = false;

  std::size_t next(std::size_t most) {
    state = state * 1103515245 + 12345;
    return 1 + (state >> 8) % most;
  }

  long read(unsigned char *p, std::size_t n) {
    if (ended) {
      std::fprintf(stderr, "bin2dec: read again after the end\n");
      std::abort();
    }
    if (block == nullptr) {
      block = p;
      room = lit = n;
    } else if (p != block || n != room) {
      std::fprintf(stderr, "bin2dec: read into another block\n");
      std::abort();
    }
    std::size_t k = text.size() - off;
    if (mode == 0)
      k = std::min<std::size_t>(k, 1 + param);
    else if (mode == 1)
      k = std::min(k, next(64));
    else if (mode == 2)
      k = std::min(k, next(2 * n));
    k = std::min(k, n);
    ended = k == 0;
    show(k);
    if (k == 0 && fails) {
      errno = EIO;
      return -1;
    }
    text.copy(reinterpret_cast<char *>(p), k, off);
    off += k;
    return static_cast<long>(k);
  }

  // Leaves the block's first k bytes readable and the rest poisoned, the
  // bytes that a look past them could reach being digits. The cost is in
  // proportion to k and to what changes, not to the block.
  void show(std::size_t k) {
    const std::size_t end = std::min(room, k + reach);
    if (lit < end)
      ASAN_UNPOISON_MEMORY_REGION(block + lit, end - lit);
    std::memset(block + k, '1', end - k);
    ASAN_POISON_MEMORY_REGION(block + k, std::max(lit, end) - k);
    lit = k;
  }
};

struct Source {
  Feed *feed;
  long operator()(unsigned char *p, std::size_t n) const {
    return feed->read(p, n);
  }
};

std::string shown(const std::string &s) {
  std::string r;
  for (const unsigned char ch : s.substr(0, 200)) {
    char esc[8];
    std::snprintf(esc, sizeof esc, ch >= ' ' && ch < 127 ? "%c" : "\\x%02x",
                  ch);
    r += esc;
  }
  return s.size() > 200 ? r + "... (" + std::to_string(s.size()) + " bytes)"
                        : r;
}

// The text that runs of four bytes describe (a part of one at the end is
// left out), up to four of the reader's blocks.
std::string runs(const std::uint8_t *p, std::size_t n) {
  std::string text;
  for (; n >= 4 && text.size() < 4 << 16; p += 4, n -= 4) {
    text.append(1 + p[1] + 256 * (p[2] % 16U), static_cast<char>(p[0]));
    text.back() = static_cast<char>(p[3]);
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size == 0)
    return 0;
  const unsigned head = data[0], param = head >> 3 & 15U;
  const std::string text =
      head & 128U
          ? runs(data + 1, size - 1)
          : std::string(reinterpret_cast<const char *>(data) + 1, size - 1);
  const model::Run want = model_run(text);

  // With the widest vectors that the processor has, and without them.
  for (const bool wide : {true, false}) {
    Feed feed{text, head & 3U, param, (head & 4U) != 0, param};
    // One reader's memory for every run, made anew for each: a new
    // allocation a run would cost the sanitizer's quarantine more than the
    // run.
    static const auto memory =
        std::make_unique<bin2dec::Reader<Source>>(Source{nullptr});
    auto *const in = new (memory.get()) bin2dec::Reader<Source>(Source{&feed});
    in->allow_wide(wide);

    const int got = bin2dec::answer(*in);
    const bool failed = in->error() != 0;
    if (feed.block != nullptr)
      ASAN_UNPOISON_MEMORY_REGION(feed.block, feed.room);

    // The narrow pass must stay narrow, whatever the processor has.
    if (!wide && in->took_wide()) {
      std::fprintf(stderr, "bin2dec: took AVX2's vectors when told not to\n");
      std::abort();
    }
    const bool want_failed = feed.fails && want.past_end;
    const std::size_t taken = feed.off - in->unread();
    if (failed != want_failed || (failed && in->error() != EIO) ||
        (!failed && (got != want.out || taken != want.taken))) {
      std::fprintf(stderr,
                   "bin2dec: %d, %zu bytes taken, read error %d; the model: "
                   "%lld, %zu bytes taken%s\n"
                   "reads: mode %u, param %u%s; %s vectors\ninput: \"%s\"\n",
                   got, taken, in->error(), static_cast<long long>(want.out),
                   want.taken, want_failed ? ", read error" : "", feed.mode,
                   feed.param, feed.fails ? ", ending in EIO" : "",
                   wide ? "the widest" : "the narrower", shown(text).c_str());
      std::abort();
    }
  }
  return 0;
}
