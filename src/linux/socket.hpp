// A stream socket (Unix or TCP) as standard input on Linux, or a
// sequenced-packet one with a peek offset: looked at with recv(MSG_PEEK),
// and what the reader consumed then read away.

#ifndef BIN2DEC_LINUX_SOCKET_HPP
#define BIN2DEC_LINUX_SOCKET_HPP

#include "../look.hpp"
#include "calls.hpp"

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>

namespace bin2dec {

class SocketInput {
public:
  // Asks what kind of socket it is, and sets up its peek offset: refused
  // where it is to be read (a datagram socket, a sequenced-packet one
  // without a peek offset, or a call refused).
  Look start() {
    int type = 0;
    socklen_t len = sizeof type;
    const Done r = retrying([&] {
      return static_cast<long>(getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &len));
    });
    if (r.err != 0)
      return r.refusal() ? Look::refused() : Look::failed(r.err);
    // A look at a sequenced-packet socket gives one record, and only from a
    // peek offset can a look reach the next one: without one, a plain
    // reader's read of the next record, which tells where the numeral
    // ends, would take that record too.
    records = type == SOCK_SEQPACKET;
    if (type != SOCK_STREAM && !records)
      return Look::refused();
    return from_front();
  }

  // Consumes the last look, then looks: what the socket holds, up to n
  // bytes, left in it; of records, the next one, whose length MSG_TRUNC
  // tells. A record longer than n bytes could be consumed only whole, with
  // bytes that no look has found, and a plain reader's read of n bytes
  // would lose its rest: the run fails there (EMSGSIZE), with the record
  // left whole.
  Look next(unsigned char *p, size_t n) {
    scratch = p;
    if (const int err = consume_by_reading(held, scratch, consumed); err != 0)
      return Look::failed(err);
    held = 0;
    const int flags = records ? MSG_PEEK | MSG_TRUNC : MSG_PEEK;
    const Done r = retrying(
        0, POLLIN, [&] { return static_cast<long>(recv(0, p, n, flags)); });
    if (r.refusal())
      return Look::refused();
    if (r.err != 0)
      return Look::failed(r.err);
    if (static_cast<size_t>(r.n) > n)
      return Look::failed(EMSGSIZE);
    held = static_cast<size_t>(r.n);
    return Look::found(held);
  }

  // Consumes what the reader consumed of the last look, and sets the peek
  // offset back. The errno of the first failure, or 0.
  int finish(size_t unread) {
    const int err = consume_by_reading(held - unread, scratch, consumed);
    const int set = stop();
    return err != 0 ? err : set;
  }

  // A peek offset is set back by what was consumed, and not below 0, as a
  // plain reader's reads would have set it: the socket is not looked at
  // again. Refused, it stays where the looks and consuming left it, which
  // changes neither the answer nor the rest. The errno of a failure, or 0.
  int stop() {
    if (!moved)
      return 0;
    moved = false;
    int off = peek_off;
    if (off >= 0) {
      const size_t was = static_cast<size_t>(off);
      off = static_cast<int>(consumed < was ? was - consumed : 0);
    }
    const Done r = set_peek_off(off);
    return r.refusal() ? 0 : r.err;
  }

private:
  // A socket with a peek offset (SO_PEEK_OFF) is looked at from there, and
  // each look moves the offset on. So the looks start at the front, from an
  // offset of 0, which consuming what a look found puts back; stop() sets it
  // where a plain reader would have left it. Records are looked at so even
  // where the offset is off (-1), and stop() turns it off again.
  Look from_front() {
    int off = -1;
    socklen_t len = sizeof off;
    // A kind of socket that has no peek offset says so (EOPNOTSUPP), and is
    // looked at from the front. Where the option is not known (an old
    // system, an emulator) or the call is refused, whether a look would
    // start at the front cannot be told, and it is read.
    const Done r = retrying([&] {
      return static_cast<long>(
          getsockopt(0, SOL_SOCKET, SO_PEEK_OFF, &off, &len));
    });
    if (r.err != 0) {
      if (r.err != EOPNOTSUPP || records)
        return r.refusal() ? Look::refused() : Look::failed(r.err);
      off = -1;
    }
    if (off >= 0 || records)
      if (const Done set = set_peek_off(0); set.err != 0)
        return set.refusal() ? Look::refused() : Look::failed(set.err);
    peek_off = off;
    moved = off >= 0 || records;
    return Look::found(0);
  }

  static Done set_peek_off(int off) {
    return retrying([&] {
      return static_cast<long>(
          setsockopt(0, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off));
    });
  }

  // The peek offset as the program found it, or -1 where it had none, and
  // whether the program has set it.
  int peek_off = -1;
  bool moved = false;
  // Whether the socket's bytes come in records (SOCK_SEQPACKET).
  bool records = false;
  // How many bytes the last look found, which are still in standard input,
  // and how many have been consumed in all.
  size_t held = 0, consumed = 0;
  // The reader's block, which has no more use for the bytes consumed.
  unsigned char *scratch = nullptr;
};

} // namespace bin2dec

#endif
