// bin2dec: reads two integers, ignores the first, and writes the value of the
// second read as a binary numeral, place k of the decimal text weighing 2^k.

#include "bin2dec.hpp"

#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// Standard input. A read interrupted by a signal is tried again, and one that
// would block on a non-blocking descriptor waits until there is input.
struct Stdin {
  long operator()(unsigned char *p, size_t n) const {
    for (;;) {
#ifdef _WIN32
      // Windows names the POSIX read _read and counts in unsigned int.
      const long r = _read(0, p, static_cast<unsigned>(n));
#else
      const long r = read(0, p, n);
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd fd{0, POLLIN, 0};
        if (poll(&fd, 1, -1) >= 0 || errno == EINTR)
          continue;
      }
#endif
      if (r >= 0 || errno != EINTR)
        return r;
    }
  }
};

// Gives back the n bytes read past the numeral to a standard input that can
// seek, as the C library's reader does at exit, so that the next reader of
// the same open file starts right after it. Elsewhere they are gone, as for
// any program that reads in blocks. Windows' text mode counts in bytes that
// are not the file's (CR LF arrives as LF), so there they are left.
void give_back(size_t n) {
#ifndef _WIN32
  // Where standard input cannot seek, lseek fails (ESPIPE), and the answer
  // stands all the same.
  if (n > 0)
    (void)lseek(0, -static_cast<off_t>(n), SEEK_CUR);
#else
  (void)n;
#endif
}

} // namespace

int main() {
  // Static rather than on the stack: its 64 KiB block is zeroed memory that
  // costs nothing until touched, and needs no stack probes.
  static bin2dec::Reader<Stdin> in{Stdin{}};
  const int rval = bin2dec::answer(in);
  if (in.error() != 0) {
    fprintf(stderr, "bin2dec: read error: %s\n", strerror(in.error()));
    return 1;
  }
  give_back(in.unread());
  printf("%d", rval);
  if (fflush(stdout) != 0 || ferror(stdout) || fclose(stdout) != 0) {
    fprintf(stderr, "bin2dec: write error: %s\n", strerror(errno));
    return 1;
  }
  return 0;
}
