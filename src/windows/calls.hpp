// How bin2dec makes its calls on Windows: the C runtime's made again while
// they are interrupted, Windows' failures given an errno whose text fits,
// and a refusal (which the program does without) told from any other
// failure (which it reports), as on Linux.

#ifndef BIN2DEC_WINDOWS_CALLS_HPP
#define BIN2DEC_WINDOWS_CALLS_HPP

#include <errno.h>
#include <stddef.h>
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
// program then does without.
inline bool seek_refused(int e) {
  return e == ENOSYS || e == EPERM || e == EINVAL || e == ESPIPE;
}

// Whether a call of Windows' own failed because this handle does not offer
// it (wine says ERROR_NOT_SUPPORTED of a look at a pipe from a Linux
// program), which the program then does without: it reads a pipe that
// cannot be looked at, and takes a disk file that cannot say which it is
// for one that might be standard output's.
inline bool refused(DWORD e) {
  return e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED ||
         e == ERROR_INVALID_PARAMETER;
}

// What a call of the C runtime's that retrying() made came to: its result,
// or the errno of its failure.
struct Done {
  long long n;
  int err;
};

// Calls call(), again while an interrupt fails it: the C runtime's calls
// fail with -1 and errno.
template <class Call> Done retrying(Call call) {
  for (;;) {
    const long long r = call();
    if (r != -1)
      return {r, 0};
    if (errno != EINTR)
      return {-1, errno};
  }
}

// How many of the n bytes at p come before the first Ctrl-Z, which ends the
// input as text mode ends it; ended is set where there is one.
inline size_t cut_at_ctrl_z(const unsigned char *p, size_t n, bool &ended) {
  const void *z = memchr(p, 0x1a, n);
  if (z == nullptr)
    return n;
  ended = true;
  return static_cast<size_t>(static_cast<const unsigned char *>(z) - p);
}

} // namespace bin2dec

#endif
