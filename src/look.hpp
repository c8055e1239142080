// What a medium's part of standard input answers when it looks, on either
// system (linux/, windows/).

#ifndef BIN2DEC_LOOK_HPP
#define BIN2DEC_LOOK_HPP

#include <stddef.h>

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

} // namespace bin2dec

#endif
