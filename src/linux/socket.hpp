// A stream socket (Unix or TCP) as standard input on Linux: looked at with
// recv(MSG_PEEK), and what the reader consumed then read away.

#ifndef BIN2DEC_LINUX_SOCKET_HPP
#define BIN2DEC_LINUX_SOCKET_HPP

#include "calls.hpp"

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>

namespace bin2dec {

class SocketInput {
public:
  // Asks what kind of socket it is, and sets up its peek offset: 1 where it
  // is to be looked at, 0 where it is to be read (not a stream, or a call
  // refused), -1 with errno set where a call failed.
  int start() {
    int type = 0;
    socklen_t len = sizeof type;
    if (retrying([&] {
          return static_cast<long>(
              getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &len));
        }) < 0)
      return refused(errno) ? 0 : -1;
    return type == SOCK_STREAM ? from_front() : 0;
  }

  // Consumes the last look, then looks: what the socket holds, up to n
  // bytes, left in it.
  long next(unsigned char *p, size_t n) {
    scratch = p;
    if (!read_away(held, scratch, consumed))
      return -1;
    held = 0;
    const long r = retrying(
        0, POLLIN, [&] { return static_cast<long>(recv(0, p, n, MSG_PEEK)); });
    if (r == -1 && refused(errno))
      return look_refused;
    if (r < 0)
      return -1;
    held = static_cast<size_t>(r);
    return r;
  }

  // Consumes what the reader consumed of the last look, and sets the peek
  // offset back. The errno of a failure, or 0.
  int finish(size_t unread) {
    const bool took = read_away(held - unread, scratch, consumed);
    const int err = took ? 0 : errno;
    if (!stop() && took)
      return errno;
    return err;
  }

  // A peek offset is set back by what was consumed, and not below 0, as a
  // plain reader's reads would have set it: the socket is not looked at
  // again. Refused, it stays where the looks and takes left it, which
  // changes neither the answer nor the rest. False, with errno set, where
  // that fails.
  bool stop() {
    if (peek_off < 0)
      return true;
    const size_t was = static_cast<size_t>(peek_off);
    const int off = static_cast<int>(consumed < was ? was - consumed : 0);
    peek_off = -1;
    return set_peek_off(off) == 0 || refused(errno);
  }

private:
  // A socket with a peek offset (SO_PEEK_OFF) is looked at from there, and
  // each look moves the offset on. So the looks start at the front, from an
  // offset of 0, which consuming what a look found puts back; stop() sets it
  // where a plain reader would have left it.
  int from_front() {
    int off = -1;
    socklen_t len = sizeof off;
    // A kind of socket that has no peek offset says so (EOPNOTSUPP), and is
    // looked at from the front. Where the option is not known (an old
    // system, an emulator) or the call is refused, whether a look would
    // start at the front cannot be told, and it is read.
    if (retrying([&] {
          return static_cast<long>(
              getsockopt(0, SOL_SOCKET, SO_PEEK_OFF, &off, &len));
        }) < 0) {
      if (errno != EOPNOTSUPP)
        return refused(errno) ? 0 : -1;
      off = -1;
    }
    if (off >= 0 && set_peek_off(0) < 0)
      return refused(errno) ? 0 : -1;
    peek_off = off;
    return 1;
  }

  static long set_peek_off(int off) {
    return retrying([&] {
      return static_cast<long>(
          setsockopt(0, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off));
    });
  }

  // The peek offset as the program found it, or -1 where it had none.
  int peek_off = -1;
  // How many bytes the last look found, which are still in standard input,
  // and how many have been consumed in all.
  size_t held = 0, consumed = 0;
  // The reader's block, which has no more use for the bytes consumed.
  unsigned char *scratch = nullptr;
};

} // namespace bin2dec

#endif
