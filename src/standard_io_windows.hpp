// bin2dec's standard input and output on Windows: a pipe looked at with
// PeekNamedPipe and only what was read taken, a file seeked back, anything
// else read, and the answer written whole.

#ifndef BIN2DEC_STANDARD_IO_WINDOWS_HPP
#define BIN2DEC_STANDARD_IO_WINDOWS_HPP

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace bin2dec {

// The errno that stands for a failure of Windows' own calls, whose text
// says what happened.
inline int errno_of(DWORD err) {
  switch (err) {
  case ERROR_INVALID_HANDLE:
    return EBADF;
  case ERROR_ACCESS_DENIED:
    return EACCES;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  case ERROR_INVALID_PARAMETER:
    return EINVAL;
  case ERROR_NO_DATA:
  case ERROR_PIPE_NOT_CONNECTED:
    return EPIPE;
  case ERROR_OPERATION_ABORTED:
    return EINTR;
  case ERROR_INVALID_FUNCTION:
  case ERROR_NOT_SUPPORTED:
    return ENOSYS;
  default:
    return EIO;
  }
}

// Whether a seek failed because this kind of file cannot seek, which the
// program then does without, as on Linux.
inline bool seek_refused(int e) {
  return e == ENOSYS || e == EPERM || e == EINVAL || e == ESPIPE;
}

// Whether a look at a pipe failed because this handle cannot be looked at
// (wine says ERROR_NOT_SUPPORTED of a pipe from a Linux program), which the
// program then does without: it reads from there on, as on Linux.
inline bool look_refused(DWORD e) {
  return e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED ||
         e == ERROR_INVALID_PARAMETER;
}

// Calls call() until it fails other than by an interrupt: the C runtime's
// calls fail with -1 and errno.
template <class Call> auto again(Call call) -> decltype(call()) {
  for (;;) {
    const auto r = call();
    if (r != -1 || errno != EINTR)
      return r;
  }
}

// Standard input in binary mode, so that its bytes are the file's: where it
// cannot be set, or where the handle or its type cannot be had, that is a
// read error, with nothing taken. The first
// Ctrl-Z ends the input, as it does in text mode. A pipe, as cmd's | and
// PowerShell's make it, is looked at with PeekNamedPipe, and only what the
// reader has gone past is taken, with ReadFile; the Ctrl-Z and what follows
// it stay in the pipe. A named pipe in message mode is looked at a message
// at a time, and the rest of the message in which the numeral ends stays in
// it. A file is seeked back to just past the numeral, and over the bytes
// from the Ctrl-Z on. A pipe whose look is refused (as wine's pipes from
// Linux programs), a console and anything else are read, and what was read
// past the numeral is gone; any other failure to look is a read error.
class Input {
public:
  long operator()(unsigned char *p, size_t n) {
    if (!started && !start())
      return -1;
    block = p;
    if (pipe) {
      // The reader asks again only once it has taken all of the last look.
      if (!take(held))
        return -1;
      held = 0;
    }
    if (ended)
      return 0;
    long r = pipe ? look(p, n) : read_into(p, n);
    if (r > 0) {
      if (const void *z = memchr(p, 0x1a, static_cast<size_t>(r))) {
        const long k = static_cast<const unsigned char *>(z) - p;
        past = static_cast<size_t>(r - k);
        ended = true;
        r = k;
      }
      if (pipe)
        held = static_cast<size_t>(r);
    }
    return r;
  }

  // Leaves standard input just past the bytes taken, unread being how many
  // of the last read were not: a pipe's were never taken, and a file is
  // seeked back over them and over those after a Ctrl-Z. The errno of a
  // failure, or 0.
  int give_back(size_t unread) {
    if (pipe)
      return take(held - unread) ? 0 : errno;
    const long long back = -static_cast<long long>(unread + past);
    if (back < 0 && disk &&
        again([&] { return _lseeki64(0, back, SEEK_CUR); }) == -1 &&
        !seek_refused(errno))
      return errno;
    return 0;
  }

private:
  // Finds what standard input is. A pipe is looked at where a first look,
  // of nothing, is not refused. False, with errno set, where a call fails.
  bool start() {
    started = true;
    if (again([] { return _setmode(0, _O_BINARY); }) == -1)
      return false;
    const intptr_t h = again([] { return _get_osfhandle(0); });
    if (h == -1)
      return false;
    in = reinterpret_cast<HANDLE>(h);
    // FILE_TYPE_UNKNOWN is also what a failure returns, with its error.
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(in);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
      return failed() == 0;
    disk = type == FILE_TYPE_DISK;
    pipe = type == FILE_TYPE_PIPE;
    DWORD there = 0;
    if (pipe && !PeekNamedPipe(in, nullptr, 0, nullptr, &there, nullptr)) {
      // A pipe that has ended says so when it is looked at again. The
      // server's end of a named pipe that no client has connected to yet
      // (ERROR_PIPE_LISTENING, or ERROR_BAD_PIPE under wine) waits for one,
      // as a FIFO's reader waits for a writer.
      const DWORD err = GetLastError();
      if (look_refused(err)) {
        pipe = false;
      } else if (err == ERROR_PIPE_LISTENING || err == ERROR_BAD_PIPE) {
        if (!ConnectNamedPipe(in, nullptr) &&
            GetLastError() != ERROR_PIPE_CONNECTED) {
          SetLastError(err);
          return failed() == 0;
        }
      } else if (err != ERROR_BROKEN_PIPE) {
        return failed() == 0;
      }
    }
    return true;
  }

  long read_into(unsigned char *p, size_t n) {
    // Windows names the POSIX read _read and counts in unsigned int.
    return again([&] { return _read(0, p, static_cast<unsigned>(n)); });
  }

  // A copy of what the pipe holds, up to n bytes, once it holds something:
  // the count, 0 at the end (every writer gone, and nothing left), or -1.
  // A read of no bytes waits for bytes to come, or for the end, and takes
  // none; in message mode it says that a message has come with
  // ERROR_MORE_DATA. A look in message mode gives one message. A refused
  // look leaves the pipe to be read from there on.
  long look(unsigned char *p, size_t n) {
    for (;;) {
      DWORD got = 0;
      if (!PeekNamedPipe(in, p, static_cast<DWORD>(n), &got, nullptr,
                         nullptr)) {
        if (!look_refused(GetLastError()))
          return failed();
        pipe = false;
        return read_into(p, n);
      }
      if (got > 0)
        return static_cast<long>(got);
      if (!ReadFile(in, p, 0, &got, nullptr) &&
          GetLastError() != ERROR_MORE_DATA)
        return failed();
    }
  }

  // Takes from the pipe the next n bytes, which a look has found there, into
  // the reader's block, which has no more use for them. In message mode, a
  // read shorter than the message takes its bytes and fails with
  // ERROR_MORE_DATA, and the rest of the message stays. False, with errno
  // set, where that fails.
  bool take(size_t n) {
    while (n > 0) {
      DWORD got = 0;
      if (!ReadFile(in, block, static_cast<DWORD>(n), &got, nullptr) &&
          GetLastError() != ERROR_MORE_DATA)
        return failed() == 0;
      if (got == 0)
        break;
      n -= got;
    }
    return true;
  }

  // 0 at the end of the pipe, else -1 with errno set.
  static long failed() {
    const DWORD err = GetLastError();
    if (err == ERROR_BROKEN_PIPE)
      return 0;
    errno = errno_of(err);
    return -1;
  }

  bool started = false, pipe = false, disk = false, ended = false;
  HANDLE in = INVALID_HANDLE_VALUE;
  // How many bytes the last look found, which are still in the pipe.
  size_t held = 0;
  // The bytes of the last read from its Ctrl-Z on.
  size_t past = 0;
  unsigned char *block = nullptr;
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
  // An interrupted close has closed the descriptor all the same.
  return _close(1) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace bin2dec

#endif
