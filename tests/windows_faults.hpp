// The seam of the Windows fault sweep, forced (-include) into a test build of
// the program, bin2dec_faults.exe; the shipped bin2dec.exe never has it. Each
// Windows and C runtime call that the program's standard input and output
// make goes through a wrapper here, which counts the calls of its name and
// can fail one of them, as strace's fault injection does on Linux:
//
//   BIN2DEC_FAULT="NAME N CODE"  the Nth call of NAME fails with CODE, a
//                                Windows error (GetLastError) for Windows'
//                                calls, an errno for the C runtime's; with
//                                N+, that call and every later one of NAME;
//                                more than one such, separated by commas.
//                                CODE 0 makes the call succeed, having done
//                                nothing: ReadFile and the C runtime's calls
//                                give 0 (no bytes read or written), and
//                                GetFileType says FILE_TYPE_UNKNOWN, with no
//                                error of its own
//   BIN2DEC_FAULT="_write N =K"  the Nth _write is made with at most K bytes,
//                                a short write
//   BIN2DEC_CALLS=PATH           a line "NAME N RESULT" for each call, with
//                                " FAILED" after the one that was failed
//
// Every call that is not failed leaves errno and GetLastError as the call
// left them, whatever the log's own calls do to them, but _get_osfhandle,
// which leaves a stale ERROR_IO_DEVICE. A failed call does
// nothing, except ReadFile with ERROR_MORE_DATA, which a
// message-mode pipe gives for a read that leaves part of a message: the read
// is made, and then said to have left more.

#ifndef BIN2DEC_WINDOWS_FAULTS_HPP
#define BIN2DEC_WINDOWS_FAULTS_HPP

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace bin2dec_faults {

// Counts a call of name, and says whether it is one to fail, with its code.
// Whether the Nth call of name is one that BIN2DEC_FAULT names, with its
// code, or with =K, the most bytes that it is to be made with.
inline bool named(const char *name, unsigned long n, unsigned long &code,
                  bool &shorten) {
  const char *f = getenv("BIN2DEC_FAULT");
  char want[32] = "";
  unsigned long nth = 0;
  for (int used = 0, rest = 0;
       f && sscanf(f, "%31s %lu%n", want, &nth, &used) == 2; f += rest) {
    // N+ fails the Nth call and every one after it.
    const bool onward = f[used] == '+';
    const char *c = f + used + onward;
    while (*c == ' ')
      ++c;
    const bool most = *c == '=';
    if (sscanf(c + most, "%lu%n", &code, &rest) != 1)
      break;
    rest += static_cast<int>(c + most - f);
    if (strcmp(want, name) == 0 && (nth == n || (onward && n > nth))) {
      shorten = most;
      return true;
    }
    if (f[rest] != ',')
      break;
    ++rest;
  }
  return false;
}

// Counts a call of name, and says whether it is one to fail, with its code.
inline bool fails(const char *name, unsigned long &n, unsigned long &code) {
  bool shorten = false;
  return named(name, ++n, code, shorten) && !shorten;
}

// The most bytes that the next call of name, whose count is n, is to be
// made with.
inline unsigned most_of(const char *name, unsigned long n, unsigned size) {
  unsigned long k = 0;
  bool shorten = false;
  if (named(name, n + 1, k, shorten) && shorten && k < size)
    return static_cast<unsigned>(k);
  return size;
}

inline void log(const char *name, unsigned long n, long long r, bool failed) {
  if (const char *path = getenv("BIN2DEC_CALLS"))
    if (FILE *f = fopen(path, "a")) {
      fprintf(f, "%s %lu %lld%s\n", name, n, r, failed ? " FAILED" : "");
      fclose(f);
    }
}

inline DWORD get_file_type(HANDLE h) {
  static unsigned long n = 0;
  unsigned long code = 0;
  const DWORD before = GetLastError();
  if (fails("GetFileType", n, code)) {
    log("GetFileType", n, 0, true);
    // A type not known, said as Windows says it: with the last error as an
    // earlier call left it.
    SetLastError(code != 0 ? code : before);
    return FILE_TYPE_UNKNOWN;
  }
  const DWORD r = GetFileType(h);
  const DWORD err = GetLastError();
  log("GetFileType", n, r, false);
  SetLastError(err);
  return r;
}

inline BOOL peek_named_pipe(HANDLE h, void *p, DWORD size, DWORD *got,
                            DWORD *avail, DWORD *left) {
  static unsigned long n = 0;
  unsigned long code = 0;
  if (fails("PeekNamedPipe", n, code)) {
    log("PeekNamedPipe", n, 0, true);
    if (got)
      *got = 0;
    if (avail)
      *avail = 0;
    if (left)
      *left = 0;
    SetLastError(code);
    return FALSE;
  }
  const BOOL ok = PeekNamedPipe(h, p, size, got, avail, left);
  const DWORD err = GetLastError();
  log("PeekNamedPipe", n, ok ? (got ? *got : 0) : -1, false);
  SetLastError(err);
  return ok;
}

// Windows' calls that say only whether they succeeded, with GetLastError
// saying why not.
template <class Call> BOOL win(const char *name, unsigned long &n, Call call) {
  unsigned long code = 0;
  if (fails(name, n, code)) {
    log(name, n, 0, true);
    SetLastError(code);
    return FALSE;
  }
  const BOOL ok = call();
  const DWORD err = GetLastError();
  log(name, n, ok ? 1 : -1, false);
  SetLastError(err);
  return ok;
}

inline BOOL connect_named_pipe(HANDLE h, OVERLAPPED *o) {
  static unsigned long n = 0;
  return win("ConnectNamedPipe", n, [&] { return ConnectNamedPipe(h, o); });
}

inline BOOL get_named_pipe_handle_state(HANDLE h, DWORD *state, DWORD *count,
                                        DWORD *max, DWORD *timeout, char *user,
                                        DWORD size) {
  static unsigned long n = 0;
  return win("GetNamedPipeHandleState", n, [&] {
    return GetNamedPipeHandleStateA(h, state, count, max, timeout, user, size);
  });
}

inline BOOL get_file_information_by_handle_ex(HANDLE h,
                                              FILE_INFO_BY_HANDLE_CLASS what,
                                              void *p, DWORD size) {
  static unsigned long n = 0;
  return win("GetFileInformationByHandleEx", n,
             [&] { return GetFileInformationByHandleEx(h, what, p, size); });
}

inline BOOL read_file(HANDLE h, void *p, DWORD size, DWORD *got,
                      OVERLAPPED *o) {
  static unsigned long n = 0;
  unsigned long code = 0;
  const bool fail = fails("ReadFile", n, code);
  if (fail && code == 0) {
    log("ReadFile", n, 0, true);
    if (got)
      *got = 0;
    return TRUE;
  }
  if (fail && code != ERROR_MORE_DATA) {
    log("ReadFile", n, 0, true);
    if (got)
      *got = 0;
    SetLastError(code);
    return FALSE;
  }
  const BOOL ok = ReadFile(h, p, size, got, o);
  const DWORD err = GetLastError();
  log("ReadFile", n, got ? *got : 0, fail);
  if (ok && fail) {
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  SetLastError(err);
  return ok;
}

// The C runtime's calls fail with -1 and errno, or give 0.
template <class Call>
auto crt(const char *name, unsigned long &n, Call call) -> decltype(call()) {
  unsigned long code = 0;
  if (fails(name, n, code)) {
    log(name, n, code == 0 ? 0 : -1, true);
    if (code == 0)
      return 0;
    errno = static_cast<int>(code);
    return -1;
  }
  const auto r = call();
  const int err = errno;
  const DWORD last = GetLastError();
  log(name, n, static_cast<long long>(r), false);
  SetLastError(last);
  errno = err;
  return r;
}

// It leaves a stale last error, as a call that succeeds may: a later call
// that says its failure only by the last error must be asked with it reset.
inline intptr_t get_osfhandle(int fd) {
  static unsigned long n = 0;
  const intptr_t h =
      crt("_get_osfhandle", n, [&] { return _get_osfhandle(fd); });
  if (h != -1)
    SetLastError(ERROR_IO_DEVICE);
  return h;
}

inline int setmode(int fd, int mode) {
  static unsigned long n = 0;
  return crt("_setmode", n, [&] { return _setmode(fd, mode); });
}

inline int read(int fd, void *p, unsigned size) {
  static unsigned long n = 0;
  return crt("_read", n, [&] { return _read(fd, p, size); });
}

inline long long lseeki64(int fd, long long off, int whence) {
  static unsigned long n = 0;
  return crt("_lseeki64", n, [&] { return _lseeki64(fd, off, whence); });
}

inline int write(int fd, const void *p, unsigned size) {
  static unsigned long n = 0;
  const unsigned most = most_of("_write", n, size);
  return crt("_write", n, [&] { return _write(fd, p, most); });
}

inline int close(int fd) {
  static unsigned long n = 0;
  return crt("_close", n, [&] { return _close(fd); });
}

} // namespace bin2dec_faults

#define GetFileType bin2dec_faults::get_file_type
#define PeekNamedPipe bin2dec_faults::peek_named_pipe
#define ConnectNamedPipe bin2dec_faults::connect_named_pipe
#define ReadFile bin2dec_faults::read_file
#undef GetNamedPipeHandleState
#define GetNamedPipeHandleState bin2dec_faults::get_named_pipe_handle_state
#define GetFileInformationByHandleEx                                           \
  bin2dec_faults::get_file_information_by_handle_ex
#define _get_osfhandle bin2dec_faults::get_osfhandle
#define _setmode bin2dec_faults::setmode
#define _read bin2dec_faults::read
#define _lseeki64 bin2dec_faults::lseeki64
#define _write bin2dec_faults::write
#define _close bin2dec_faults::close

#endif
