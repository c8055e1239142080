// Differential fuzz target: the program's own reading and conversion
// (bin2dec::numeral and convert) against the plain model of the tests, on input
// text that the fuzzer's bytes give, cut into reads as they choose; each input
// at each width of vector step that the target tells apart (check::widths).
//
// The first byte says how the text arrives, as check::Plan says it
// (reader_check.hpp), and how the rest gives the text:
//   bits 0-1  the plan's mode, 0 to 3
//   bit 2     fails: the input ends with a failed read (EIO)
//   bits 3-6  the plan's param
//   bit 7     0: the rest is the text itself
//             1: the rest describes the text as runs, four bytes each: the
//                byte b, then lo and hi, then a byte o; that is 1 + lo +
//                256 * (hi % 16) bytes of b, the last of them o instead.
//                So a run of thousands of blanks with one other byte at any
//                offset is a few bytes, which the fuzzer would hardly write
//                out in full.
// The check itself, which the small-scope test shares, is
// tests/reader_check.hpp's.

#include "reader_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// model::run, from a unit of its own.
model::Run model_run(const std::string &text);

namespace {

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
  check::Plan plan;
  plan.mode = head & 3U;
  plan.param = param;
  plan.fails = (head & 4U) != 0;
  for (const check::Width w : check::widths)
    if (!check::agrees(text.data(), text.size(), plan, w, want))
      std::abort();
  return 0;
}
