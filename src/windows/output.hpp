// bin2dec's standard output on Windows: the answer written whole, and never
// over standard input's own file.

#ifndef BIN2DEC_WINDOWS_OUTPUT_HPP
#define BIN2DEC_WINDOWS_OUTPUT_HPP

#include "calls.hpp"
#include "input.hpp"

#include <io.h>
#include <stdint.h>
#include <stdio.h>

namespace bin2dec {

// Where the answer goes, as on Linux: at standard output's offset (at -1),
// or at the end of standard input's own file, with standard output's offset
// put back after it (at, where it was), so that neither offset moves, even
// where they are one (a handle given as both); or nowhere, with the errno
// that says why: which file one of them is could not be asked, and the
// output, a disk file, might be the input.
struct Place {
  long long at;
  int err;
};

inline Place place_of_answer(const Input &in) {
  if (!in.may_be_output())
    return {-1, 0};
  const Done h = retrying([] { return _get_osfhandle(1); });
  if (h.err != 0)
    return {-1, h.err};
  const HANDLE out = reinterpret_cast<HANDLE>(static_cast<intptr_t>(h.n));
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(out);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
    return {-1, errno_of(GetLastError())};
  // A type not known might be a file's.
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR)
    return {-1, 0};
  FILE_ID_INFO fi;
  if (!GetFileInformationByHandleEx(out, FileIdInfo, &fi, sizeof fi))
    return {-1, errno_of(GetLastError())};
  if (in.is(fi)) {
    const Done at = retrying([] { return _lseeki64(1, 0, SEEK_CUR); });
    return {at.n, at.err};
  }
  return {-1, in.unknown()};
}

// Writes the n bytes at s whole to standard output, where place_of_answer()
// puts them, and closes it: 0, or the errno of the failure.
inline int write_answer(const char *s, size_t n, const Input &in) {
  const Place p = place_of_answer(in);
  if (p.err != 0)
    return p.err;
  if (p.at >= 0)
    if (const Done r = retrying([] { return _lseeki64(1, 0, SEEK_END); });
        r.err != 0)
      return r.err;
  int err = 0;
  while (n > 0) {
    const Done r =
        retrying([&] { return _write(1, s, static_cast<unsigned>(n)); });
    if (r.n <= 0) {
      err = r.err != 0 ? r.err : ENOSPC;
      break;
    }
    s += r.n;
    n -= static_cast<size_t>(r.n);
  }
  // Put back, even after a failed write, so that the next run starts just
  // past the numeral.
  if (p.at >= 0) {
    const Done r = retrying([&] { return _lseeki64(1, p.at, SEEK_SET); });
    if (err == 0)
      err = r.err;
  }
  if (err != 0)
    return err;
  // An interrupted close has closed the descriptor all the same.
  return _close(1) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace bin2dec

#endif
