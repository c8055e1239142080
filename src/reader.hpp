// bin2dec's reader: integers as "%d" reads them, from the bytes of a source.
// The program's source is standard input (standard_io.hpp); the tests and
// the fuzz target give it bytes of their own. docs/design.md has the whole
// of how input is read and left.

#ifndef BIN2DEC_READER_HPP
#define BIN2DEC_READER_HPP

#include "classes.hpp"
#include "vector/run.hpp"

#include <limits.h>
#include <stddef.h>
#include <stdint.h>

namespace bin2dec {

// Anything of 2^31 or more saturates, so it is as far as a magnitude need go.
constexpr uint64_t saturation = 1ULL << 31;

// Reads integers as "%d" does from a source's bytes, as they arrive, so that
// an answer never waits for input that it does not need. The source, which
// the reader borrows, keeps this contract:
//
// - src.next(p, n, got) stores up to n bytes at p, the next ones of the
//   input, and got, how many: 0 at the end of the input. It returns 0, or
//   the errno of a failure (which ends the input), as every part of the
//   program tells an error. p is the reader's block every time, and n its
//   size.
// - The reader calls next() again only once it has consumed every byte of
//   the last call's: a call says that those bytes are gone, and the source
//   may consume them from its input then, writing into the block as it
//   does (it holds nothing the reader still needs).
// - After the last call the reader has consumed all but unread() of the
//   bytes that it gave. Its owner then finishes the input, so that the next
//   reader of it starts just past the last byte consumed.
template <class Source> class Reader {
public:
  // The most that one call asks for.
  static constexpr size_t block_size = 1 << 16;

  // constexpr, so that a static Reader is set up before the program starts.
  explicit constexpr Reader(Source &src) : src(src) {}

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
    for (; mag <= saturation && Digit::has(ch = peek()); ++pos)
      mag = mag * 10 + static_cast<unsigned>(ch - '0');
    skip<Digit>();
    const auto m = static_cast<int64_t>(mag < saturation ? mag : saturation);
    val = static_cast<int>(neg ? -m : m < INT_MAX ? m : INT_MAX);
    return true;
  }

  // The errno of the call that failed, or 0. A failed call ends the input.
  int error() const { return err; }

  // How many of the bytes of the last call the reader has not consumed: the
  // byte that ends an integer is only peeked at.
  size_t unread() const { return len - pos; }

private:
  bool fill() {
    pos = len = 0;
    if (ended)
      return false;
    size_t got = 0;
    err = src.next(buf, sizeof buf, got);
    len = err == 0 ? got : 0;
    ended = len == 0;
    return !ended;
  }

  int peek() { return pos < len || fill() ? buf[pos] : -1; }

  // Consumes the bytes of class C that come next, block after block.
  template <class C> void skip() {
    while ((pos < len || fill()) && C::has(buf[pos]))
      pos = past_run<C>(buf, pos, len);
  }

  Source &src;
  size_t pos = 0, len = 0;
  bool ended = false;
  int err = 0;
  // Aligned to 4 KiB, a device's largest logical block, as a file opened
  // for direct I/O (O_DIRECT) needs of the memory that it is read into; and
  // so to a cache line, so that a vector at the start of a block and every
  // one after it lies within one.
  alignas(4096) unsigned char buf[block_size] = {};
};

// What "%d %d" leaves to convert: the numeral, read only when the integer
// before it was there, or 0 when there is none.
template <class Source> int numeral(Reader<Source> &in) {
  int ignored;
  int n = 0;
  if (in.scan(ignored))
    in.scan(n);
  return n;
}

} // namespace bin2dec

#endif
