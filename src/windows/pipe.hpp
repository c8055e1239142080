// A pipe as standard input on Windows, as cmd's | and PowerShell's make it,
// or a named pipe: looked at with PeekNamedPipe, and only the bytes that the
// reader consumed are consumed from it, with ReadFile; the Ctrl-Z that ends
// the input and what follows it stay in the pipe. A named pipe in message mode
// is looked at a message at a time, and the rest of the message in which the
// numeral ends stays in it.

#ifndef BIN2DEC_WINDOWS_PIPE_HPP
#define BIN2DEC_WINDOWS_PIPE_HPP

#include "../look.hpp"
#include "calls.hpp"

namespace bin2dec {

class PipeInput {
public:
  // Looks at the pipe h, of nothing: found where it is to be looked at,
  // refused where it is to be read, failed where the look, or the wait for
  // a client, failed. A pipe that has ended says so when it is looked at
  // again. The server's end of a named pipe that no client has connected to
  // yet (ERROR_PIPE_LISTENING, or ERROR_BAD_PIPE under wine) waits for one,
  // as a FIFO's reader waits for a writer.
  Look start(HANDLE h) {
    in = h;
    // A pipe in PIPE_NOWAIT mode says ERROR_NO_DATA to a read while it is
    // empty, where another waits: the program then waits by sleeping.
    // Where the mode cannot be asked, it is taken to be the usual one.
    DWORD state = 0;
    nowait = GetNamedPipeHandleState(in, &state, nullptr, nullptr, nullptr,
                                     nullptr, 0) &&
             (state & PIPE_NOWAIT) != 0;
    DWORD there = 0;
    if (PeekNamedPipe(in, nullptr, 0, nullptr, &there, nullptr))
      return Look::found(0);
    DWORD err = GetLastError();
    if (refused(err))
      return Look::refused();
    if (err == ERROR_BROKEN_PIPE)
      return Look::found(0);
    if (err == ERROR_PIPE_LISTENING || err == ERROR_BAD_PIPE) {
      if (ConnectNamedPipe(in, nullptr))
        return Look::found(0);
      // A client came after the look (ERROR_PIPE_CONNECTED), or came, wrote
      // and went (ERROR_NO_DATA): what it left is read, then the end.
      err = GetLastError();
      if (err == ERROR_PIPE_CONNECTED || err == ERROR_NO_DATA)
        return Look::found(0);
    }
    return Look::failed(errno_of(err));
  }

  // Consumes the last look, then looks: a copy of what the pipe holds, up
  // to n bytes, once it holds something; none at the end (every writer
  // gone, and nothing left). A read of no bytes waits for bytes to come, or
  // for the end, and consumes none; in message mode it says that a message
  // has come with ERROR_MORE_DATA. A look in message mode gives one
  // message.
  Look next(unsigned char *p, size_t n) {
    scratch = p;
    if (const int err = consume(held); err != 0)
      return Look::failed(err);
    held = 0;
    if (ended)
      return Look::found(0);
    for (DWORD pause = 1;;) {
      DWORD got = 0;
      if (!PeekNamedPipe(in, p, static_cast<DWORD>(n), &got, nullptr, nullptr))
        return refused(GetLastError()) ? Look::refused() : failed();
      if (got > 0) {
        held = cut_at_ctrl_z(p, got, ended);
        return Look::found(held);
      }
      if (ReadFile(in, p, 0, &got, nullptr) ||
          GetLastError() == ERROR_MORE_DATA)
        continue;
      if (!nowait || GetLastError() != ERROR_NO_DATA)
        return failed();
      // Empty for now: looked at again after a sleep that grows to 8 ms.
      Sleep(pause);
      pause = pause < 8 ? pause * 2 : pause;
    }
  }

  // Consumes what the reader consumed of the last look. The errno of a
  // failure, or 0.
  int finish(size_t unread) { return consume(held - unread); }

private:
  // Consumes from the pipe the next n bytes, which a look has found there,
  // reading them into the reader's block, which has no more use for them.
  // In message mode, a read shorter than the message consumes its bytes and
  // fails with ERROR_MORE_DATA, and the rest of the message stays. The
  // errno of a failure, or 0; input_changed where the pipe has none of
  // them to give (another reader took them, and the writers are gone).
  int consume(size_t n) {
    while (n > 0) {
      DWORD got = 0;
      if (!ReadFile(in, scratch, static_cast<DWORD>(n), &got, nullptr) &&
          GetLastError() != ERROR_MORE_DATA)
        return GetLastError() == ERROR_BROKEN_PIPE ? input_changed
                                                   : errno_of(GetLastError());
      if (got == 0)
        return input_changed;
      n -= got;
    }
    return 0;
  }

  // What GetLastError says of a failed call: the end of the pipe
  // (ERROR_BROKEN_PIPE), or a failure with an errno whose text fits.
  static Look failed() {
    const DWORD err = GetLastError();
    if (err == ERROR_BROKEN_PIPE)
      return Look::found(0);
    return Look::failed(errno_of(err));
  }

  HANDLE in = INVALID_HANDLE_VALUE;
  bool ended = false, nowait = false;
  // How many bytes the last look found, which are still in the pipe.
  size_t held = 0;
  // The reader's block, which has no more use for the bytes consumed.
  unsigned char *scratch = nullptr;
};

} // namespace bin2dec

#endif
