// bin2dec's standard input and output, which it shares with the commands
// around it: it takes from standard input only the bytes that "%d %d" takes,
// leaving the rest to the next reader of the same pipe, socket or file, and
// it writes its answer whole, waiting where the output must be waited for,
// and never over its own input.

#ifndef BIN2DEC_STANDARD_IO_HPP
#define BIN2DEC_STANDARD_IO_HPP

#include <errno.h>
#include <stddef.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bin2dec {

#ifndef _WIN32

// Calls call() until it succeeds or fails for good: again when a signal
// interrupted it, and, when it would block on a non-blocking descriptor,
// again once poll says that fd is ready for events.
template <class Call> long again(int fd, short events, Call call) {
  for (;;) {
    const long r = call();
    if (r >= 0)
      return r;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, events, 0};
      if (poll(&p, 1, -1) >= 0 || errno == EINTR)
        continue;
      return -1;
    }
    if (errno != EINTR)
      return -1;
  }
}

// Standard input as the reader's source. A pipe or FIFO is looked at through
// tee(2), which copies what it holds into a pipe of the program's own
// without taking it, and a stream socket with recv(MSG_PEEK); only what the
// reader has gone past is then taken from standard input. Anything else is
// read, and, after the answer, seeked back to just past the numeral where
// it can seek. Where looking cannot be set up, or is refused, it is read
// too, and loses only what reading loses.
class Input {
public:
  long operator()(unsigned char *p, size_t n) {
    if (kind == Kind::Unknown)
      start();
    block = p;
    if (kind == Kind::Pipe || kind == Kind::Socket) {
      // The reader asks again only once it has taken all of the last read.
      if (!drop(held))
        return -1;
      held = 0;
      const long r = kind == Kind::Pipe ? tee_into(p, n) : peek_into(p, n);
      if (r >= 0) {
        held = static_cast<size_t>(r);
        return r;
      }
    }
    return again(0, POLLIN, [&] { return static_cast<long>(read(0, p, n)); });
  }

  // Leaves standard input just past the bytes taken, unread being how many
  // of the last read were not: the rest of a pipe or a socket was never
  // taken, and a file is seeked back. The errno of a failed read, or 0.
  int give_back(size_t unread) {
    int err = 0;
    if (kind == Kind::Pipe || kind == Kind::Socket) {
      if (!take(held - unread))
        err = errno;
      stop_peeking();
    } else if (unread > 0) {
      // Where standard input cannot seek, lseek fails (ESPIPE), and the
      // answer stands all the same.
      (void)lseek(0, -static_cast<off_t>(unread), SEEK_CUR);
    }
    return err;
  }

  // Whether standard input is a regular file, and whether it is the file
  // that out describes.
  bool file() const { return kind == Kind::File; }
  bool is_file_of(const struct stat &out) const {
    return S_ISREG(out.st_mode) && out.st_dev == dev && out.st_ino == ino;
  }

private:
  enum class Kind : unsigned char { Unknown, Plain, File, Pipe, Socket };

  void start() {
    kind = Kind::Plain;
    struct stat st;
    if (fstat(0, &st) != 0)
      return; // the read says why
    int type = 0;
    socklen_t len = sizeof type;
    if (S_ISREG(st.st_mode)) {
      kind = Kind::File;
      dev = st.st_dev;
      ino = st.st_ino;
    } else if (S_ISFIFO(st.st_mode)) {
      // Its capacity, 64 KiB, is the reader's block, which one tee fills.
      if (pipe2(own, O_CLOEXEC) == 0)
        kind = Kind::Pipe;
    } else if (S_ISSOCK(st.st_mode) &&
               getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &len) == 0 &&
               type == SOCK_STREAM) {
      kind = Kind::Socket;
    }
  }

  // A copy of what the pipe holds, up to n bytes, read from the program's
  // own pipe into p: the count, 0 at the end, or -1 where tee cannot be had.
  long tee_into(unsigned char *p, size_t n) {
    const long k = again(
        0, POLLIN, [&] { return static_cast<long>(tee(0, own[1], n, 0)); });
    if (k <= 0)
      return k < 0 ? fall_back() : 0;
    for (long got = 0; got < k;) {
      const long r = again(own[0], POLLIN, [&] {
        return static_cast<long>(
            read(own[0], p + got, static_cast<size_t>(k - got)));
      });
      if (r <= 0)
        return fall_back();
      got += r;
    }
    return k;
  }

  // What the socket holds, up to n bytes, left in it.
  long peek_into(unsigned char *p, size_t n) {
    const long r = again(
        0, POLLIN, [&] { return static_cast<long>(recv(0, p, n, MSG_PEEK)); });
    return r < 0 ? fall_back() : r;
  }

  // From here on standard input is read.
  long fall_back() {
    stop_peeking();
    kind = Kind::Plain;
    return -1;
  }

  void stop_peeking() {
    int *const fds[] = {&own[0], &own[1], &null};
    for (int *fd : fds)
      if (*fd >= 0) {
        (void)close(*fd);
        *fd = -1;
      }
  }

  // Takes the next n bytes as take() does, from a pipe by splice(2) into
  // /dev/null, which copies none of them: a long input is then copied out
  // of the pipe once, by the look, as a plain read would. Where that cannot
  // be had, they are read.
  bool drop(size_t n) {
    if (kind == Kind::Pipe && null < 0 && n > 0 && !no_null)
      no_null = (null = open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0;
    while (n > 0 && null >= 0) {
      const long r = again(0, POLLIN, [&] {
        return static_cast<long>(splice(0, nullptr, null, nullptr, n, 0));
      });
      if (r <= 0)
        break;
      n -= static_cast<size_t>(r);
    }
    return take(n);
  }

  // Takes from standard input the next n bytes, which looking has found
  // there, into the reader's block, which has no more use for them.
  bool take(size_t n) {
    for (size_t got = 0; got < n;) {
      const long r = again(0, POLLIN, [&] {
        return static_cast<long>(read(0, block, n - got));
      });
      if (r < 0)
        return false;
      if (r == 0)
        break;
      got += static_cast<size_t>(r);
    }
    return true;
  }

  Kind kind = Kind::Unknown;
  // The program's own pipe, that tee copies into: reading end, writing end.
  int own[2] = {-1, -1};
  // /dev/null, opened for drop() once a whole block is to be taken.
  int null = -1;
  bool no_null = false;
  // How many bytes the last look found, which are still in standard input.
  size_t held = 0;
  unsigned char *block = nullptr;
  // Standard input's file, where it is a regular one.
  dev_t dev = 0;
  ino_t ino = 0;
};

// Writes the n bytes at s whole to standard output, and closes it: 0, or the
// errno of the failure. An interrupted or a short write goes on, and one that
// would block waits. Where standard output is standard input's own file, the
// answer goes at the file's end, and neither offset moves: the input stays
// whole, and the next reader starts just past the numeral.
inline int put(const char *s, size_t n, const Input &in) {
  struct stat st;
  off_t at = -1;
  if (in.file() && fstat(1, &st) == 0 && in.is_file_of(st))
    at = st.st_size;
  while (n > 0) {
    const long r = again(1, POLLOUT, [&] {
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
  return close(1) == 0 || errno == EINTR ? 0 : errno;
}

#else

// Standard input in binary mode, so that its bytes are the file's and a file
// can be seeked back to just past the numeral; the first Ctrl-Z ends the
// input, as it does in text mode. A pipe is read, and what was read past the
// numeral is gone.
class Input {
public:
  long operator()(unsigned char *p, size_t n) {
    if (!started) {
      (void)_setmode(0, _O_BINARY);
      started = true;
    }
    if (ended)
      return 0;
    long r;
    do
      // Windows names the POSIX read _read and counts in unsigned int.
      r = _read(0, p, static_cast<unsigned>(n));
    while (r < 0 && errno == EINTR);
    if (r > 0) {
      if (const void *z = memchr(p, 0x1a, static_cast<size_t>(r))) {
        const long k = static_cast<const unsigned char *>(z) - p;
        past = static_cast<size_t>(r - k);
        ended = true;
        r = k;
      }
    }
    return r;
  }

  // Seeks a file back to just past the numeral, over the bytes of the last
  // read not taken and those after a Ctrl-Z. Always 0: nothing can fail.
  int give_back(size_t unread) const {
    if (unread + past > 0)
      (void)_lseeki64(0, -static_cast<long long>(unread + past), SEEK_CUR);
    return 0;
  }

private:
  bool started = false, ended = false;
  // The bytes of the last read from its Ctrl-Z on.
  size_t past = 0;
};

// Writes the n bytes at s whole to standard output, and closes it: 0, or the
// errno of the failure.
inline int put(const char *s, size_t n, const Input &) {
  while (n > 0) {
    const int r = _write(1, s, static_cast<unsigned>(n));
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      return errno;
    if (r == 0)
      return ENOSPC;
    s += r;
    n -= static_cast<size_t>(r);
  }
  return _close(1) == 0 ? 0 : errno;
}

#endif

} // namespace bin2dec

#endif
