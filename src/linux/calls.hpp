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

// Whether a call failed because this system, or a sandbox around the
// program, does not offer it for this descriptor (no such call, refused,
// not for this kind of file, cannot seek). Only the calls of looking and of
// giving back are done without so; any other failure is the input's, and
// is reported.
inline bool refused(int e) {
  return e == ENOSYS || e == EPERM || e == EINVAL || e == EOPNOTSUPP ||
         e == ENOPROTOOPT || e == ESPIPE;
}

// What a call that retrying() made came to: its count, or the errno of its
// failure, and whether that failure was the wait's (poll's), not the
// call's own, so that it is never taken for the call's refusal.
struct Done {
  long n;
  int err;
  bool waiting;

  bool refusal() const { return err != 0 && !waiting && refused(err); }
};

// Calls call() until it succeeds or fails for good: again when a signal
// interrupted it, and, when it would block, again at once or, on a
// non-blocking descriptor fd, once poll says that it is ready for events.
inline Done retrying(int fd, short events, Call call) {
  for (;;) {
    const long r = call();
    if (r >= 0)
      return {r, 0, false};
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      return {-1, errno, false};
    pollfd p{fd, events, 0};
    while (fd >= 0 && poll(&p, 1, -1) < 0)
      if (errno != EINTR && errno != EAGAIN)
        return {-1, errno, true};
  }
}

// retrying() for a call that no descriptor's readiness holds up.
inline Done retrying(const Call &call) { return retrying(-1, 0, call); }

// Consumes the next n bytes of standard input, which a look has found there,
// by reading them into scratch, of at least n bytes; consumed counts them.
// The errno of a failed read, input_changed where the input ends before
// them, or 0.
inline int consume_by_reading(size_t n, unsigned char *scratch,
                              size_t &consumed) {
  while (n > 0) {
    const Done r = retrying(
        0, POLLIN, [&] { return static_cast<long>(read(0, scratch, n)); });
    if (r.err != 0)
      return r.err;
    if (r.n == 0)
      return input_changed;
    n -= static_cast<size_t>(r.n);
    consumed += static_cast<size_t>(r.n);
  }
  return 0;
}

} // namespace bin2dec

#endif
