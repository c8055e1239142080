// A pipe or FIFO as standard input on Linux: looked at through tee(2), which
// copies what it holds into a pipe of the program's own without consuming
// it, and what the reader consumed then taken away by splice(2).

#ifndef BIN2DEC_LINUX_PIPE_HPP
#define BIN2DEC_LINUX_PIPE_HPP

#include "../look.hpp"
#include "calls.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bin2dec {

class PipeInput {
public:
  // Makes the program's own pipe, that looking needs: refused where no
  // descriptor is left for it, or pipe2 is refused.
  Look start() {
    const Done r =
        retrying([&] { return static_cast<long>(pipe2(own, O_CLOEXEC)); });
    if (r.err == 0)
      return Look::found(0);
    if (r.err == EMFILE || r.err == ENFILE || r.refusal())
      return Look::refused();
    return Look::failed(r.err);
  }

  // Consumes the last look, then looks: a copy of what the pipe holds, up
  // to n bytes, read from the program's own pipe into p. Its capacity,
  // 64 KiB, is the reader's block, which one tee fills.
  Look next(unsigned char *p, size_t n) {
    scratch = p;
    if (const int err = consume(held); err != 0)
      return Look::failed(err);
    held = 0;
    const Done k = retrying(
        0, POLLIN, [&] { return static_cast<long>(tee(0, own[1], n, 0)); });
    if (k.refusal())
      return Look::refused();
    const int err = k.err != 0 ? k.err : drain(p, static_cast<size_t>(k.n));
    if (err != 0)
      return Look::failed(err);
    held = static_cast<size_t>(k.n);
    return Look::found(held);
  }

  // Consumes what the reader consumed of the last look, and closes the
  // program's own descriptors. The errno of a failure, or 0.
  int finish(size_t unread) {
    const int err = consume(held - unread);
    stop();
    return err;
  }

  // Closes the program's own descriptors: the pipe is not looked at again.
  // Closing cannot fail so that it matters: the kernel has freed each
  // descriptor whatever close says.
  void stop() {
    int *const fds[] = {&own[0], &own[1], &null};
    for (int *fd : fds)
      if (*fd >= 0) {
        (void)close(*fd);
        *fd = -1;
      }
    splicing = false;
  }

private:
  // Reads the k bytes that the program's own pipe holds into p. The errno
  // of a failure, or 0.
  int drain(unsigned char *p, size_t k) {
    for (size_t got = 0; got < k;) {
      const Done r = retrying(own[0], POLLIN, [&] {
        return static_cast<long>(read(own[0], p + got, k - got));
      });
      if (r.err != 0)
        return r.err;
      // Cannot be: the program holds the pipe's writing end.
      if (r.n == 0)
        return EIO;
      got += static_cast<size_t>(r.n);
    }
    return 0;
  }

  // Consumes from standard input the next n bytes, which a look has found
  // there, by splice(2), which takes just n bytes even from a pipe in packet
  // mode (O_DIRECT), where a read shorter than a packet would lose the rest
  // of it: into /dev/null, which copies none of them, or, where that is not
  // to be had, into the program's own pipe, which is then read. Where
  // splice is refused, they are read. The errno of a failure,
  // input_changed where they are gone (another reader took them), or 0.
  int consume(size_t n) {
    if (n > 0 && splicing && sink < 0)
      sink = null_device();
    while (n > 0 && splicing) {
      const Done r = retrying(0, POLLIN, [&] {
        return static_cast<long>(splice(0, nullptr, sink, nullptr, n, 0));
      });
      if (r.refusal()) {
        splicing = false;
        break;
      }
      if (r.err != 0)
        return r.err;
      if (r.n == 0)
        return input_changed;
      if (sink == own[1])
        if (const int err = drain(scratch, static_cast<size_t>(r.n)); err != 0)
          return err;
      n -= static_cast<size_t>(r.n);
    }
    size_t consumed = 0;
    return consume_by_reading(n, scratch, consumed);
  }

  // /dev/null for consume(), where it is the null device, or else the
  // program's own pipe. What stands there is held first by a descriptor that
  // opens nothing (O_PATH) and asked what it is; only the null device is then
  // opened, through that descriptor, so that what is opened is what was
  // asked, even if something else is put there in between: opening a FIFO
  // for writing, even one that cannot block, completes the open of a reader
  // waiting on it, and a file or a FIFO there is never written into. The
  // descriptor is reached through /proc/self/fd only where that is the
  // process file system, whose entries are the descriptors themselves, not
  // whatever a file system mounted in its place holds; and what is opened
  // must be the very device that was asked about.
  int null_device() {
    const Done path = retrying([] {
      return static_cast<long>(open("/dev/null", O_PATH | O_CLOEXEC));
    });
    if (path.err != 0)
      return own[1];
    const int pfd = static_cast<int>(path.n);
    struct stat st;
    int fd = -1;
    if (retrying([&] { return static_cast<long>(fstat(pfd, &st)); }).err == 0 &&
        is_null(st))
      fd = reopen(pfd, st);
    (void)close(pfd);
    if (fd < 0)
      return own[1];
    return null = fd;
  }

  // pfd, which st describes, opened for writing through the process file
  // system, or -1.
  static int reopen(int pfd, const struct stat &st) {
    const Done dir = retrying([] {
      return static_cast<long>(
          open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
    });
    if (dir.err != 0)
      return -1;
    const int dfd = static_cast<int>(dir.n);
    struct statfs fs;
    int fd = -1;
    if (retrying([&] { return static_cast<long>(fstatfs(dfd, &fs)); }).err ==
            0 &&
        static_cast<unsigned long>(fs.f_type) == proc_super_magic) {
      char name[16];
      (void)snprintf(name, sizeof name, "%d", pfd);
      const Done r = retrying([&] {
        return static_cast<long>(
            openat(dfd, name, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      });
      fd = r.err == 0 ? static_cast<int>(r.n) : -1;
    }
    (void)close(dfd);
    if (fd < 0)
      return -1;
    struct stat got;
    if (retrying([&] { return static_cast<long>(fstat(fd, &got)); }).err == 0 &&
        is_null(got) && got.st_dev == st.st_dev && got.st_ino == st.st_ino)
      return fd;
    (void)close(fd);
    return -1;
  }

  static bool is_null(const struct stat &st) {
    return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
  }

  // The process file system's magic number (linux/magic.h, which a C
  // library of its own need not bring).
  static constexpr unsigned long proc_super_magic = 0x9fa0;

  // The program's own pipe, that tee copies into: reading end, writing end.
  int own[2] = {-1, -1};
  // /dev/null, where consume() found it; what consume() splices into, once
  // it has looked for that; and whether it splices, until splice is refused
  // or the pipe is no longer looked at.
  int null = -1, sink = -1;
  bool splicing = true;
  // How many bytes the last look found, which are still in standard input.
  size_t held = 0;
  // The reader's block, which has no more use for the bytes consumed.
  unsigned char *scratch = nullptr;
};

} // namespace bin2dec

#endif
