// Standard input that is read on Linux: a file, a terminal, a device, a
// datagram socket, and a pipe or socket that cannot be looked at. What a
// read gave past the numeral is given back by seeking back over it where the
// input can seek (a file); elsewhere (a terminal) it stays consumed.

#ifndef BIN2DEC_LINUX_PLAIN_HPP
#define BIN2DEC_LINUX_PLAIN_HPP

#include "calls.hpp"

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace bin2dec {

class PlainInput {
public:
  // The next bytes, as the reader's source.
  int next(unsigned char *p, size_t n, size_t &got) {
    const Done r =
        retrying(0, POLLIN, [&] { return static_cast<long>(read(0, p, n)); });
    got = r.err == 0 ? static_cast<size_t>(r.n) : 0;
    return r.err;
  }

  // Seeks back over the unread bytes of the last read, where told to. The
  // errno of a failure, or 0: a seek refused (a terminal's ESPIPE) keeps
  // them consumed.
  int finish(size_t unread) const {
    if (!seek_back || unread == 0)
      return 0;
    const off_t back = -static_cast<off_t>(unread);
    // Only whether it failed: the offset itself may not fit a long.
    const Done r =
        retrying([&] { return lseek(0, back, SEEK_CUR) < 0 ? -1L : 0L; });
    return r.refusal() ? 0 : r.err;
  }

  // Whether to seek back at the end (standard_io.hpp).
  bool seek_back = false;
};

} // namespace bin2dec

#endif
