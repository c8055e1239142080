// bin2dec's standard input and output on Linux: pipes and FIFOs looked at
// through tee(2), stream sockets through recv(MSG_PEEK), what was looked at
// taken by splice(2) or read, files seeked back, and the answer written whole.

#ifndef BIN2DEC_STANDARD_IO_LINUX_HPP
#define BIN2DEC_STANDARD_IO_LINUX_HPP

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bin2dec {

// What again() returns where waiting for the descriptor failed: no call of
// this kind was refused, so the failure is never taken for a refusal.
constexpr long wait_failed = -2;

// Calls call() until it succeeds or fails for good: again when a signal
// interrupted it, and, when it would block, again at once or, on a
// non-blocking descriptor fd, once poll says that it is ready for events.
// -1 where the call failed, wait_failed where poll did, with errno set.
template <class Call> long again(int fd, short events, Call call) {
  for (;;) {
    const long r = call();
    if (r >= 0)
      return r;
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return -1;
    pollfd p{fd, events, 0};
    while (fd >= 0 && poll(&p, 1, -1) < 0)
      if (errno != EINTR && errno != EAGAIN)
        return wait_failed;
  }
}

// again() for a call that no descriptor's readiness holds up.
template <class Call> long again(Call call) { return again(-1, 0, call); }

// Whether a call failed because this system, or a sandbox around the
// program, does not offer it for this descriptor (no such call, refused,
// not for this kind of file, cannot seek): the program then does without
// it. Any other failure is the input's, and is reported.
inline bool refused(int e) {
  return e == ENOSYS || e == EPERM || e == EINVAL || e == EOPNOTSUPP ||
         e == ENOPROTOOPT || e == ESPIPE;
}

// Standard input as the reader's source. A pipe or FIFO is looked at through
// tee(2), which copies what it holds into a pipe of the program's own
// without taking it, and a stream socket with recv(MSG_PEEK); only what the
// reader has gone past is then taken from standard input. Anything else is
// read, and, after the answer, seeked back to just past the numeral where
// it can seek. Where looking cannot be set up (no descriptor for the
// program's pipe) or is refused, standard input is read from there on, and
// loses only what reading loses; every other failure is a read error.
class Input {
public:
  long operator()(unsigned char *p, size_t n) {
    if (kind == Kind::Unknown && !start())
      return -1;
    block = p;
    if (kind == Kind::Pipe || kind == Kind::Socket) {
      // The reader asks again only once it has taken all of the last look.
      if (!take(held))
        return failed();
      held = 0;
      const long r = kind == Kind::Pipe ? tee_into(p, n) : peek_into(p, n);
      if (r < 0 && r != not_here)
        return failed();
      if (r != not_here) {
        held = static_cast<size_t>(r);
        return r;
      }
      if (!stop_looking())
        return -1;
    }
    return again(0, POLLIN, [&] { return static_cast<long>(read(0, p, n)); });
  }

  // Leaves standard input just past the bytes taken, unread being how many
  // of the last read were not: the rest of a pipe or a socket was never
  // taken, and a file is seeked back. The errno of a failure, or 0.
  int give_back(size_t unread) {
    if (kind == Kind::Pipe || kind == Kind::Socket) {
      const bool took = take(held - unread);
      const int err = took ? 0 : errno;
      if (!stop_looking() && took)
        return errno;
      return err;
    }
    if (kind == Kind::Unseen || unread == 0)
      return 0;
    const off_t back = -static_cast<off_t>(unread);
    // Only whether it failed: the offset itself may not fit a long.
    if (again([&] { return lseek(0, back, SEEK_CUR) < 0 ? -1L : 0L; }) < 0 &&
        !refused(errno))
      return errno;
    return 0;
  }

  // Whether standard input is a regular file, and whether it is the file
  // that out describes.
  bool file() const { return kind == Kind::File; }
  bool is_file_of(const struct stat &out) const {
    return S_ISREG(out.st_mode) && out.st_dev == dev && out.st_ino == ino;
  }

private:
  // Unseen is plain input whose kind could not be asked.
  enum class Kind : unsigned char {
    Unknown,
    Unseen,
    Plain,
    File,
    Pipe,
    Socket
  };

  // What take() splices into before its first take, and once splice has
  // been refused.
  static constexpr int unopened = -1, unspliceable = -2;

  // What a look returns where it cannot be had here.
  static constexpr long not_here = -2;

  // Finds what standard input is, and sets up the looking. False, with
  // errno set, where a call fails for any reason but a refusal.
  bool start() {
    kind = Kind::Plain;
    struct stat st;
    if (again([&] { return static_cast<long>(fstat(0, &st)); }) < 0) {
      // What standard input is cannot be told: it is read, and never seeked,
      // since it might be standard output's file too.
      kind = Kind::Unseen;
      return refused(errno);
    }
    if (S_ISREG(st.st_mode)) {
      kind = Kind::File;
      dev = st.st_dev;
      ino = st.st_ino;
    } else if (S_ISFIFO(st.st_mode)) {
      // Its capacity, 64 KiB, is the reader's block, which one tee fills.
      if (again([&] { return static_cast<long>(pipe2(own, O_CLOEXEC)); }) == 0)
        kind = Kind::Pipe;
      else if (errno != EMFILE && errno != ENFILE && !refused(errno))
        return false;
    } else if (S_ISSOCK(st.st_mode)) {
      int type = 0;
      socklen_t len = sizeof type;
      if (again([&] {
            return static_cast<long>(
                getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &len));
          }) < 0)
        return refused(errno);
      if (type == SOCK_STREAM)
        return from_front();
    }
    return true;
  }

  // A socket with a peek offset (SO_PEEK_OFF) is looked at from there, and
  // each look moves the offset on. So the looks start at the front, from an
  // offset of 0, which taking what a look found puts back; at the end the
  // offset is set where a plain reader would have left it (stop_looking).
  bool from_front() {
    int off = -1;
    socklen_t len = sizeof off;
    // A kind of socket that has no peek offset says so (EOPNOTSUPP), and is
    // looked at from the front. Where the option is not known (an old
    // system, an emulator) or the call is refused, whether a look would
    // start at the front cannot be told, and it is read.
    if (again([&] {
          return static_cast<long>(
              getsockopt(0, SOL_SOCKET, SO_PEEK_OFF, &off, &len));
        }) < 0) {
      if (errno != EOPNOTSUPP)
        return refused(errno);
      off = -1;
    }
    const int front = 0;
    if (off >= 0 && set_peek_off(front) < 0)
      return refused(errno); // then it is read
    peek_off = off;
    kind = Kind::Socket;
    return true;
  }

  // A copy of what the pipe holds, up to n bytes, read from the program's
  // own pipe into p: the count, 0 at the end, -1 where it failed, or
  // not_here where tee cannot be had.
  long tee_into(unsigned char *p, size_t n) {
    const long k = again(
        0, POLLIN, [&] { return static_cast<long>(tee(0, own[1], n, 0)); });
    if (k == -1 && refused(errno))
      return not_here;
    if (k < 0)
      return -1;
    return drain(p, static_cast<size_t>(k)) ? k : -1;
  }

  // Reads the k bytes that the program's own pipe holds into p. False, with
  // errno set, where that fails.
  bool drain(unsigned char *p, size_t k) {
    for (size_t got = 0; got < k;) {
      const long r = again(own[0], POLLIN, [&] {
        return static_cast<long>(read(own[0], p + got, k - got));
      });
      if (r < 0)
        return false;
      if (r == 0) {
        // Cannot be: the program holds the pipe's writing end.
        errno = EIO;
        return false;
      }
      got += static_cast<size_t>(r);
    }
    return true;
  }

  // What the socket holds, up to n bytes, left in it.
  long peek_into(unsigned char *p, size_t n) {
    const long r = again(
        0, POLLIN, [&] { return static_cast<long>(recv(0, p, n, MSG_PEEK)); });
    if (r == -1 && refused(errno))
      return not_here;
    return r < 0 ? -1 : r;
  }

  // Where a look or a take has failed, the run ends with nothing more
  // taken: a socket's peek offset is set back by what was taken, as after
  // the answer. -1, with errno that of the failure.
  long failed() {
    const int err = errno;
    (void)stop_looking();
    errno = err;
    return -1;
  }

  // From here on standard input is read: the program's own descriptors are
  // closed, and a socket's peek offset is set back by what was taken, as a
  // plain reader's reads would have set it. False, with errno set, where
  // that fails.
  bool stop_looking() {
    kind = Kind::Plain;
    sink = unspliceable;
    int *const fds[] = {&own[0], &own[1], &null};
    for (int *fd : fds)
      if (*fd >= 0) {
        (void)close(*fd);
        *fd = -1;
      }
    if (peek_off < 0)
      return true;
    const size_t was = static_cast<size_t>(peek_off);
    const int off = static_cast<int>(taken < was ? was - taken : 0);
    peek_off = -1;
    // Refused, it stays where the looks and takes left it, which changes
    // neither the answer nor the rest.
    return set_peek_off(off) == 0 || refused(errno);
  }

  static long set_peek_off(int off) {
    return again([&] {
      return static_cast<long>(
          setsockopt(0, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off));
    });
  }

  // Takes from standard input the next n bytes, which a look has found
  // there. From a pipe, by splice(2), which takes just n bytes even from a
  // pipe in packet mode (O_DIRECT), where a read shorter than a packet would
  // lose the rest of it: into /dev/null, which copies none of them, or,
  // where that is not to be had, into the program's own pipe, which is then
  // read. From a socket, or where splice is refused, they are read into the
  // reader's block, which has no more use for them. False, with errno set,
  // where taking fails.
  bool take(size_t n) {
    if (kind == Kind::Pipe && n > 0 && sink == unopened)
      sink = null_device();
    while (n > 0 && sink >= 0) {
      const long r = again(0, POLLIN, [&] {
        return static_cast<long>(splice(0, nullptr, sink, nullptr, n, 0));
      });
      if (r == -1 && refused(errno)) {
        sink = unspliceable;
        break;
      }
      if (r < 0)
        return false;
      if (r == 0)
        return true; // the bytes are gone: another reader took them
      if (sink == own[1] && !drain(block, static_cast<size_t>(r)))
        return false;
      n -= static_cast<size_t>(r);
      taken += static_cast<size_t>(r);
    }
    while (n > 0) {
      const long r = again(
          0, POLLIN, [&] { return static_cast<long>(read(0, block, n)); });
      if (r < 0)
        return false;
      if (r == 0)
        break;
      n -= static_cast<size_t>(r);
      taken += static_cast<size_t>(r);
    }
    return true;
  }

  // /dev/null for the takes from a pipe, where it is the null device, or
  // else the program's own pipe. What stands there is asked first, and
  // opened only where it is the null device: opening a FIFO for writing,
  // even one that cannot block, completes the open of a reader waiting on
  // it. What was opened is asked again, as something else may have been
  // put there in between; a file or a FIFO there is never written into.
  int null_device() {
    struct stat st;
    if (again([&] { return static_cast<long>(stat("/dev/null", &st)); }) < 0 ||
        !is_null(st))
      return own[1];
    const long fd = again([] {
      return static_cast<long>(
          open("/dev/null", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    });
    if (fd < 0)
      return own[1];
    const int nfd = static_cast<int>(fd);
    if (again([&] { return static_cast<long>(fstat(nfd, &st)); }) == 0 &&
        is_null(st))
      return null = nfd;
    (void)close(nfd);
    return own[1];
  }

  static bool is_null(const struct stat &st) {
    return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
  }

  Kind kind = Kind::Unknown;
  // The program's own pipe, that tee copies into: reading end, writing end.
  int own[2] = {-1, -1};
  // /dev/null, where take() found it; what take() splices into (/dev/null or
  // the program's own pipe, or unopened or unspliceable).
  int null = -1, sink = unopened;
  // A socket's peek offset as the program found it, or -1 where it had none.
  int peek_off = -1;
  // How many bytes the last look found, which are still in standard input,
  // and how many have been taken in all.
  size_t held = 0, taken = 0;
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
  // Written at the offset, standard output might be standard input's file,
  // and write over the input.
  if (in.file()) {
    if (again([&] { return static_cast<long>(fstat(1, &st)); }) < 0)
      return errno;
    if (in.is_file_of(st))
      at = st.st_size;
  }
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

} // namespace bin2dec

#endif
