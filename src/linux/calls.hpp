// How bin2dec makes its system calls on Linux: each made again while it is
// interrupted or would block, and its failures told apart, a refusal (which
// the program does without) from any other (which it reports).

#ifndef BIN2DEC_LINUX_CALLS_HPP
#define BIN2DEC_LINUX_CALLS_HPP

#include "../look.hpp"

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <unistd.h>

namespace bin2dec {

// Linux's EWOULDBLOCK is EAGAIN, one errno that retrying() asks for once.
static_assert(EWOULDBLOCK == EAGAIN);

// What retrying() returns where waiting for the descriptor failed: no call
// of this kind was refused, so the failure is never taken for a refusal.
constexpr long wait_failed = -2;

// A call for retrying() to make: any callable that returns a long, held by
// reference for the length of the call, so that retrying() is one function
// for all of its callers, not one for each.
class Call {
public:
  // Never taken for a copy: a Call given is copied by the copy constructor,
  // which wins over a template as good.
  template <class F>
  Call(const F &f)
      : f_(&f),
        call_([](const void *p) { return (*static_cast<const F *>(p))(); }) {}
  long operator()() const { return call_(f_); }

private:
  const void *f_;
  long (*call_)(const void *);
};

// Calls call() until it succeeds or fails for good: again when a signal
// interrupted it, and, when it would block, again at once or, on a
// non-blocking descriptor fd, once poll says that it is ready for events.
// -1 where the call failed, wait_failed where poll did, with errno set.
inline long retrying(int fd, short events, Call call) {
  for (;;) {
    const long r = call();
    if (r >= 0)
      return r;
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      return -1;
    pollfd p{fd, events, 0};
    while (fd >= 0 && poll(&p, 1, -1) < 0)
      if (errno != EINTR && errno != EAGAIN)
        return wait_failed;
  }
}

// retrying() for a call that no descriptor's readiness holds up.
inline long retrying(const Call &call) { return retrying(-1, 0, call); }

// Whether a call failed because this system, or a sandbox around the
// program, does not offer it for this descriptor (no such call, refused,
// not for this kind of file, cannot seek). Only the calls of looking and of
// giving back are done without so; any other failure is the input's, and
// is reported.
inline bool refused(int e) {
  return e == ENOSYS || e == EPERM || e == EINVAL || e == EOPNOTSUPP ||
         e == ENOPROTOOPT || e == ESPIPE;
}

// Consumes the next n bytes of standard input, which a look has found there,
// by reading them into scratch, of at least n bytes; consumed counts them.
// False, with errno set, where a read fails, or input_changed where the
// input ends before them.
inline bool consume_by_reading(size_t n, unsigned char *scratch,
                               size_t &consumed) {
  while (n > 0) {
    const long r = retrying(
        0, POLLIN, [&] { return static_cast<long>(read(0, scratch, n)); });
    if (r < 0)
      return false;
    if (r == 0) {
      errno = input_changed;
      return false;
    }
    n -= static_cast<size_t>(r);
    consumed += static_cast<size_t>(r);
  }
  return true;
}

} // namespace bin2dec

#endif
