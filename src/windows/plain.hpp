// Standard input that is read on Windows: a disk file, which is then seeked
// back to just past the numeral and over the bytes from a Ctrl-Z on, and a
// console, NUL and a pipe that cannot be looked at, whose bytes read past
// the numeral are gone. A typed line comes in one read, and is taken whole.

#ifndef BIN2DEC_WINDOWS_PLAIN_HPP
#define BIN2DEC_WINDOWS_PLAIN_HPP

#include "calls.hpp"

#include <io.h>
#include <stdio.h>

namespace bin2dec {

class PlainInput {
public:
  // The next bytes, as the reader's source.
  int next(unsigned char *p, size_t n, size_t &got) {
    got = 0;
    if (ended)
      return 0;
    // Windows names the POSIX read _read and counts in unsigned int.
    const Done r =
        retrying([&] { return _read(0, p, static_cast<unsigned>(n)); });
    if (r.n <= 0)
      return r.err;
    got = cut_at_ctrl_z(p, static_cast<size_t>(r.n), ended);
    past = static_cast<size_t>(r.n) - got;
    return 0;
  }

  // Seeks back over the unread bytes of the last read and those from a
  // Ctrl-Z on, where told to. The errno of a failure, or 0.
  int finish(size_t unread) const {
    const long long back = -static_cast<long long>(unread + past);
    if (back >= 0 || !seek_back)
      return 0;
    const Done r = retrying([&] { return _lseeki64(0, back, SEEK_CUR); });
    return seek_refused(r.err) ? 0 : r.err;
  }

  // Whether to seek back at the end (standard_io.hpp).
  bool seek_back = false;

private:
  bool ended = false;
  // The bytes of the last read from its Ctrl-Z on.
  size_t past = 0;
};

} // namespace bin2dec

#endif
