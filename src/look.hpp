// What a medium's part of standard input answers when it looks, on either
// system (linux/, windows/).

#ifndef BIN2DEC_LOOK_HPP
#define BIN2DEC_LOOK_HPP

#include <stddef.h>
#include <string.h>

namespace bin2dec {

// What a look at standard input found: n bytes, copied into the reader's
// block and still in the input (none at its end); or that looking is
// refused here, so that the input is to be read instead; or a failure, with
// its errno. A part's start() answers the same of its set-up: found, the
// medium is to be looked at from the start.
struct Look {
  enum Is : unsigned char { Found, Refused, Failed };
  Is is;
  size_t n;
  int err;

  static Look found(size_t n) { return {Found, n, 0}; }
  static Look refused() { return {Refused, 0, 0}; }
  static Look failed(int err) { return {Failed, 0, err}; }
};

// The error of a take that got none of the bytes that a look had found: the
// input changed under the program (another reader took them), and what it
// would go on to read is not the stream that it looked at. No errno is
// negative, so it is never one of theirs.
constexpr int input_changed = -1;

// What main says of an error, an errno or input_changed.
inline const char *reason(int err) {
  return err == input_changed ? "input changed while it was read"
                              : strerror(err);
}

} // namespace bin2dec

#endif
