// bin2dec's standard input on Windows, the reader's source (reader.hpp), in
// binary mode, so that its bytes are the file's; the first Ctrl-Z ends the
// input, as it does in text mode. One part for each kind of input, chosen
// once, at the start: a pipe is looked at (pipe.hpp), and only what the
// reader consumed is taken from it; anything else is read (plain.hpp), and
// a disk file seeked back. docs/design.md tells each medium and what a
// refusal does.

#ifndef BIN2DEC_WINDOWS_INPUT_HPP
#define BIN2DEC_WINDOWS_INPUT_HPP

#include "../look.hpp"
#include "calls.hpp"
#include "pipe.hpp"
#include "plain.hpp"

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <string.h>

namespace bin2dec {

// Whether a file of this type keeps its bytes for its next reader, so that
// a write to it might go over them, and what was read past the numeral is
// given back (standard_io.hpp): a disk file.
inline bool keeps_bytes(DWORD type) { return type == FILE_TYPE_DISK; }

class Input {
public:
  // Sets binary mode, and asks what standard input is. The errno of a
  // failure, or 0: where binary mode, the handle or its type cannot be had,
  // that is a read error, with nothing consumed.
  int start() {
    if (const Done r = retrying([] { return _setmode(0, _O_BINARY); });
        r.err != 0)
      return r.err;
    const Done h = retrying([] { return _get_osfhandle(0); });
    if (h.err != 0)
      return h.err;
    const HANDLE in = reinterpret_cast<HANDLE>(static_cast<intptr_t>(h.n));
    // FILE_TYPE_UNKNOWN is also what a failure returns, with its error.
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(in);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
      return errno_of(GetLastError());
    plain.seek_back = keeps_bytes(type);
    // Which file a disk file is, so that the answer never goes over it
    // (output.hpp): where that is refused, a disk file as standard output
    // might be it.
    if (keeps_bytes(type)) {
      if (GetFileInformationByHandleEx(in, FileIdInfo, &file, sizeof file))
        disk = true;
      else if (refused(GetLastError()))
        unasked = errno_of(GetLastError());
      else
        return errno_of(GetLastError());
    }
    if (type != FILE_TYPE_PIPE)
      return 0;
    piped = true;
    return looked(pipe.start(in));
  }

  // The next bytes of standard input, as the reader's source.
  int next(unsigned char *p, size_t n, size_t &got) {
    if (piped) {
      // A refusal is never an error here: the pipe is then read.
      const Look l = pipe.next(p, n);
      const int err = looked(l);
      got = l.n;
      if (l.is != Look::Refused)
        return err;
    }
    return plain.next(p, n, got);
  }

  // Leaves standard input just past the bytes that the reader consumed,
  // unread being how many of the last call's it did not. The errno of a
  // failure, or 0.
  int finish(size_t unread) {
    return piped ? pipe.finish(unread) : plain.finish(unread);
  }

  // Whether standard input might be written over by a write to standard
  // output: it is a disk file, or which file it is could not be asked.
  bool may_be_output() const { return disk || unasked != 0; }
  // Where which disk file standard input is could not be asked, the errno
  // of that failure, else 0.
  int unknown() const { return unasked; }
  // Whether out describes standard input's own file: the same volume and
  // file identifier.
  bool is(const FILE_ID_INFO &out) const {
    return disk && out.VolumeSerialNumber == file.VolumeSerialNumber &&
           memcmp(&out.FileId, &file.FileId, sizeof file.FileId) == 0;
  }

private:
  // What the pipe's start or look says, taken, as on Linux: where looking is
  // refused, the pipe is read from here on. The errno of a failure, or 0.
  int looked(const Look &l) {
    if (l.is != Look::Found)
      piped = false;
    return l.is == Look::Failed ? l.err : 0;
  }

  bool piped = false;
  // Standard input's disk file, where it is one.
  bool disk = false;
  FILE_ID_INFO file = {};
  int unasked = 0;
  PlainInput plain;
  PipeInput pipe;
};

} // namespace bin2dec

#endif
