// bin2dec's standard output on Windows: the answer written whole. It is not
// checked against the input's file (cmd has no <>).

#ifndef BIN2DEC_WINDOWS_OUTPUT_HPP
#define BIN2DEC_WINDOWS_OUTPUT_HPP

#include "calls.hpp"
#include "input.hpp"

#include <io.h>

namespace bin2dec {

// Writes the n bytes at s whole to standard output, and closes it: 0, or the
// errno of the failure.
inline int write_answer(const char *s, size_t n, const Input &) {
  while (n > 0) {
    const int r =
        retrying([&] { return _write(1, s, static_cast<unsigned>(n)); });
    if (r < 0)
      return errno;
    if (r == 0)
      return ENOSPC;
    s += r;
    n -= static_cast<size_t>(r);
  }
  // An interrupted close has closed the descriptor all the same.
  return _close(1) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace bin2dec

#endif
