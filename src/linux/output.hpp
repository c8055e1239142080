// bin2dec's standard output on Linux: the answer written whole.

#ifndef BIN2DEC_LINUX_OUTPUT_HPP
#define BIN2DEC_LINUX_OUTPUT_HPP

#include "calls.hpp"
#include "input.hpp"

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bin2dec {

// Writes the n bytes at s whole to standard output, and closes it: 0, or the
// errno of the failure. An interrupted or a short write goes on, and one that
// would block waits. Where standard output is standard input's own file, the
// answer goes at the file's end, and neither offset moves: the input stays
// whole, and the next reader starts just past the numeral. Where what
// standard input is could not be asked, a file as standard output might be
// it: it is not written, and the refusal is the write error.
inline int write_answer(const char *s, size_t n, const Input &in) {
  struct stat st;
  off_t at = -1;
  // Written at the offset, standard output might be standard input's file,
  // and write over the input.
  if (in.is_file() || in.unknown() != 0) {
    if (retrying([&] { return static_cast<long>(fstat(1, &st)); }) < 0)
      return errno;
    if (in.is_file_of(st))
      at = st.st_size;
    else if (in.unknown() != 0 && S_ISREG(st.st_mode))
      return in.unknown();
  }
  while (n > 0) {
    const long r = retrying(1, POLLOUT, [&] {
      return static_cast<long>(at < 0 ? write(1, s, n) : pwrite(1, s, n, at));
    });
    if (r < 0)
      return errno;
    if (r == 0)
      return ENOSPC;
    s += r;
    n -= static_cast<size_t>(r);
    if (at >= 0)
      at += r;
  }
  // An interrupted close has closed the descriptor all the same.
  return close(1) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace bin2dec

#endif
