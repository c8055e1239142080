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

// Where the answer goes: at standard output's offset (at -1), or at the end
// of standard input's own file (at its size), so that neither offset moves:
// the input stays whole, and the next reader starts just past the numeral.
// Or nowhere, with the errno that says why: standard output is standard
// input's own block device, which cannot grow, so that there is no room
// after the input; or what one of them is could not be asked, and the
// output might be the input. Output that cannot seek is never the input.
struct Place {
  off_t at;
  int err;
};

inline Place place_of_answer(const Input &in) {
  if (!in.may_be_output())
    return {-1, 0};
  struct stat st;
  if (const Done r = retrying([&] { return static_cast<long>(fstat(1, &st)); });
      r.err != 0) {
    if (r.refusal() && retrying([] {
                         return lseek(1, 0, SEEK_CUR) < 0 ? -1L : 0L;
                       }).err == ESPIPE)
      return {-1, 0};
    return {-1, r.err};
  }
  if (in.is(st))
    return S_ISBLK(st.st_mode) ? Place{-1, ENOSPC} : Place{st.st_size, 0};
  if (in.unknown() != 0 && keeps_bytes(st.st_mode))
    return {-1, in.unknown()};
  return {-1, 0};
}

// Writes the n bytes at s whole to standard output, where place_of_answer()
// puts them, and closes it: 0, or the errno of the failure. An interrupted
// or a short write goes on, and one that would block waits.
inline int write_answer(const char *s, size_t n, const Input &in) {
  const Place p = place_of_answer(in);
  if (p.err != 0)
    return p.err;
  off_t at = p.at;
  while (n > 0) {
    const Done r = retrying(1, POLLOUT, [&] {
      return static_cast<long>(at < 0 ? write(1, s, n) : pwrite(1, s, n, at));
    });
    if (r.err != 0)
      return r.err;
    if (r.n == 0)
      return ENOSPC;
    s += r.n;
    n -= static_cast<size_t>(r.n);
    if (at >= 0)
      at += r.n;
  }
  // An interrupted close has closed the descriptor all the same.
  return close(1) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace bin2dec

#endif
