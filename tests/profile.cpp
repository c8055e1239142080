// The coverage build's profile writer, linked into each program of src/ in
// place of the profile runtime's own. The runtime's writer opens, writes and
// closes its file at exit with the calls that the suite traces and the
// sweeps fail: it would add them to every trace, and a persistent fault of
// write or open would lose the profile of the very run that took the path
// after a failure. This one writes with creat and writev, which the program
// never makes, under no file size limit, to a file of its own per run: as
// NAME.part, renamed NAME.profraw once whole, so that a run killed while it
// writes leaves a part that the report sets aside, never a torn profile.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <vector>

extern "C" {
// Defined here, the runtime's own start-up, which would register its writer,
// is not linked.
int __llvm_profile_runtime = 0;
uint64_t __llvm_profile_get_size_for_buffer(void);
int __llvm_profile_write_buffer(char *buffer);
}

namespace {

// After every destructor that the program registers, at the end of exit.
__attribute__((destructor)) void write_profile() {
  std::vector<char> buf(__llvm_profile_get_size_for_buffer());
  if (__llvm_profile_write_buffer(buf.data()) != 0)
    return;
  // A test's limit on the output's size is not the profile's.
  struct rlimit lim;
  if (getrlimit(RLIMIT_FSIZE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  // Process numbers come round again within one run of the suite.
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  char name[4096], part[4096 + 8];
  snprintf(name, sizeof name, "%s/%ld-%lld.%09ld.profraw", BIN2DEC_PROFILES,
           static_cast<long>(getpid()), static_cast<long long>(t.tv_sec),
           t.tv_nsec);
  snprintf(part, sizeof part, "%s.part", name);
  const long fd = syscall(SYS_creat, part, 0644);
  if (fd < 0) {
    perror(part);
    return;
  }
  iovec v{buf.data(), buf.size()};
  while (v.iov_len > 0) {
    const ssize_t n = writev(static_cast<int>(fd), &v, 1);
    if (n <= 0) {
      perror(part);
      return;
    }
    v.iov_base = static_cast<char *>(v.iov_base) + n;
    v.iov_len -= static_cast<size_t>(n);
  }
  if (rename(part, name) != 0)
    perror(name);
}

} // namespace
