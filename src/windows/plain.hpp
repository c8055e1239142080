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
  long next(unsigned char *p, size_t n) {
    if (ended)
      return 0;
    // Windows names the POSIX read _read and counts in unsigned int.
    const long r =
        retrying([&] { return _read(0, p, static_cast<unsigned>(n)); });
    return cut_at_ctrl_z(p, r, past, ended);
  }

  // Seeks a disk file back over the unread bytes of the last read and those
  // from a Ctrl-Z on. The errno of a failure, or 0.
  int finish(size_t unread) const {
    const long long back = -static_cast<long long>(unread + past);
    if (back < 0 && seek &&
        retrying([&] { return _lseeki64(0, back, SEEK_CUR); }) == -1 &&
        !seek_refused(errno))
      return errno;
    return 0;
  }

  // Whether it is a disk file, which can be seeked.
  bool seek = false;

private:
  bool ended = false;
  // The bytes of the last read from its Ctrl-Z on.
  size_t past = 0;
};

} // namespace bin2dec

#endif
