// bin2dec's standard input on Linux, the reader's source (reader.hpp): one
// part for each kind of input, chosen once, at the start. A pipe or FIFO
// (pipe.hpp) and a stream socket (socket.hpp) are looked at, their bytes
// copied without consuming them, and then only the bytes that the reader
// consumed are consumed from standard input; anything else is read
// (plain.hpp), and seeked back where it can be. docs/design.md tells each
// medium and what a refusal does.

#ifndef BIN2DEC_LINUX_INPUT_HPP
#define BIN2DEC_LINUX_INPUT_HPP

#include "../look.hpp"
#include "calls.hpp"
#include "pipe.hpp"
#include "plain.hpp"
#include "socket.hpp"

#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bin2dec {

// Whether a file of this mode keeps its bytes for its next reader, so that a
// write to it might go over them, and what was read past the numeral is
// given back (standard_io.hpp): a regular file or a block device.
inline bool keeps_bytes(mode_t m) { return S_ISREG(m) || S_ISBLK(m); }

class Input {
public:
  // Asks what standard input is, and sets up its part. The errno of a
  // failure, or 0.
  int start() {
    struct stat st;
    if (const Done r =
            retrying([&] { return static_cast<long>(fstat(0, &st)); });
        r.err != 0) {
      // What standard input is cannot be told: it is read, and never
      // seeked, since it might be standard output's file too; nor is the
      // answer written where that file might be (output.hpp). Input that
      // cannot seek is no file, and no output can be it.
      if (!r.refusal())
        return r.err;
      if (retrying([] { return lseek(0, 0, SEEK_CUR) < 0 ? -1L : 0L; }).err !=
          ESPIPE)
        unasked = r.err;
      return 0;
    }
    if (keeps_bytes(st.st_mode)) {
      plain.seek_back = true;
      mode = st.st_mode & S_IFMT;
      dev = st.st_dev;
      ino = st.st_ino;
      rdev = st.st_rdev;
    } else if (S_ISFIFO(st.st_mode)) {
      kind = Kind::Pipe;
      return looked(pipe.start());
    } else if (S_ISSOCK(st.st_mode)) {
      kind = Kind::Socket;
      return looked(socket.start());
    }
    return 0;
  }

  // The next bytes of standard input, as the reader's source.
  int next(unsigned char *p, size_t n, size_t &got) {
    if (kind != Kind::Read) {
      const Look l = kind == Kind::Pipe ? pipe.next(p, n) : socket.next(p, n);
      const int err = looked(l);
      got = l.n;
      if (l.is != Look::Refused || err != 0)
        return err;
    }
    return plain.next(p, n, got);
  }

  // Leaves standard input just past the bytes that the reader consumed,
  // unread being how many of the last call's it did not. The errno of a
  // failure, or 0.
  int finish(size_t unread) {
    if (kind == Kind::Pipe)
      return pipe.finish(unread);
    if (kind == Kind::Socket)
      return socket.finish(unread);
    return plain.finish(unread);
  }

  // Whether standard input might be written over by a write to standard
  // output: it keeps its bytes, or what it is could not be asked.
  bool may_be_output() const { return mode != 0 || unasked != 0; }
  // Where what standard input is could not be asked, though it can seek,
  // the errno of that refusal, else 0.
  int unknown() const { return unasked; }
  // Whether out describes standard input's own file or block device.
  bool is(const struct stat &out) const {
    if (mode == 0 || (out.st_mode & S_IFMT) != mode)
      return false;
    return S_ISBLK(out.st_mode) ? out.st_rdev == rdev
                                : out.st_dev == dev && out.st_ino == ino;
  }

private:
  enum class Kind : unsigned char { Read, Pipe, Socket };

  // What a part's start or look says, taken: the one place that falls back.
  // Where looking is refused, standard input is read from here on, as by
  // any program that reads in blocks, and nothing consumed is lost; where it
  // failed, the run consumes nothing more. The errno of a failure, or 0.
  int looked(const Look &l) {
    if (l.is == Look::Found)
      return 0;
    const int stopped = stop_looking();
    if (l.is == Look::Failed)
      return l.err;
    return stopped;
  }

  // From here on standard input, a pipe or a socket, is read: a pipe's own
  // descriptors are closed, a socket's peek offset set back by what was
  // consumed. The errno of a failure, or 0.
  int stop_looking() {
    int err = 0;
    if (kind == Kind::Pipe)
      pipe.stop();
    else
      err = socket.stop();
    kind = Kind::Read;
    return err;
  }

  Kind kind = Kind::Read;
  PlainInput plain;
  PipeInput pipe;
  SocketInput socket;
  // Standard input's kind (S_IFREG or S_IFBLK) and identity, where it is a
  // regular file or a block device, else a mode of 0.
  mode_t mode = 0;
  dev_t dev = 0, rdev = 0;
  ino_t ino = 0;
  int unasked = 0;
};

} // namespace bin2dec

#endif
