// bin2dec_nostat ERRNO PROGRAM [ARG...]: runs PROGRAM with every fstat,
// newfstatat and statx of standard input or output refused with ERRNO, by a
// seccomp filter, as a sandbox refuses calls that it does not know. The
// calls on other descriptors pass, so that a dynamic loader can still
// start the program.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define NOSTAT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define NOSTAT_ARCH AUDIT_ARCH_AARCH64
#else
#error "no seccomp architecture for this target"
#endif

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bin2dec_nostat ERRNO PROGRAM [ARG...]\n");
    return 2;
  }
  const unsigned err = static_cast<unsigned>(atoi(argv[1])) & SECCOMP_RET_DATA;
  // The descriptor is the first argument of each, and its low word (little
  // endian) is the whole of it.
  const unsigned nr = offsetof(seccomp_data, nr);
  const unsigned arg0 = offsetof(seccomp_data, args);
  sock_filter prog[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NOSTAT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, nr),
#ifdef __NR_fstat
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fstat, 3, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 3, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg0),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 1, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg0 + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | err),
  };
  sock_fprog fprog = {static_cast<unsigned short>(sizeof prog / sizeof *prog),
                      prog};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) != 0) {
    perror("bin2dec_nostat: seccomp");
    return 2;
  }
  execvp(argv[2], argv + 2);
  perror("bin2dec_nostat: exec");
  return 127;
}
