// /dev/null, where a pipe's consumed bytes are spliced: missing, something
// else in its place, bound over before the run or while the program opens it,
// or no descriptor left for it.

#include "harness.hpp"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

using namespace suite;

// A pipe in packet mode keeps the rest of the numeral's packet whatever
// /dev/null is: missing, read-only, a file, a FIFO or /dev/full in its place
// (each in a mount namespace of the case's own), or no descriptor left for
// it. The taken bytes go into the program's own pipe then; nothing is
// written into what stands there, and nothing waits for a FIFO's reader.
struct NullDevice {
  const char *name;
  // Run by sh before the program, with $1 a scratch path; exit 77 where
  // it cannot be set up here.
  const char *setup;
};

std::ostream &operator<<(std::ostream &os, const NullDevice &c) {
  return os << c.name;
}

class PacketPipeSink : public testing::TestWithParam<NullDevice> {};

TEST_P(PacketPipeSink, KeepsThePacketsRest) {
  const NullDevice &c = GetParam();
  if (windows)
    GTEST_SKIP() << "a Windows build reads a Linux pipe in blocks";
  if (const std::string why = no_mount_namespace(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  Feeder in(Medium::PacketPipe, tmp, "7 1010101 rest of packet", "second");
  ASSERT_GE(in.fd, 0);
  const std::string null = tmp.path("null");
  const std::string script = std::string(c.setup) + "\nshift; exec \"$@\"";
  const Result r = run_on(
      tmp, {.in = in.fd,
            .prefix = {"unshare", "-rm", "sh", "-c", script, "sh", null}});
  const std::string rest = in.rest();
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.out, "85");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rest, " rest of packetsecond");
  // Written into, a file would hold the numeral.
  struct stat st;
  if (stat(null.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    EXPECT_EQ(slurp(null), "");
  }
}

const NullDevice null_devices[] = {
    {"Missing", "mount -t tmpfs none /dev || exit 77"},
    {"ReadOnlyFile", ": >\"$1\" && mount --bind \"$1\" /dev/null &&"
                     " mount -o remount,ro,bind /dev/null || exit 77"},
    {"RegularFile", ": >\"$1\" && mount --bind \"$1\" /dev/null || exit 77"},
    {"Fifo", "mkfifo \"$1\" && mount --bind \"$1\" /dev/null || exit 77"},
    {"DevFull", "mount --bind /dev/full /dev/null || exit 77"},
    // 0, 1 and 2, and the program's own pipe: no descriptor for /dev/null.
    {"NoDescriptorLeft", "ulimit -n 5 || exit 77"},
};

INSTANTIATE_TEST_SUITE_P(NullDevice, PacketPipeSink,
                         testing::ValuesIn(null_devices), CaseName{});

// A FIFO bound over /dev/null with a reader waiting on it: the program never
// opens it, as an open for writing would complete the reader's open and
// hand it an end of file. Linux tells a FIFO's reader that a writer has come
// and gone (POLLHUP) only once one has.
TEST(NullDeviceFifo, WaitingReaderStaysWaiting) {
  if (windows)
    GTEST_SKIP() << "a Windows build reads a Linux pipe in blocks";
  if (const std::string why = no_mount_namespace(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const std::string fifo = tmp.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  Feeder in(Medium::Pipe, tmp, "7 1010101 rest");
  const Result r =
      run_on(tmp, {.in = in.fd,
                   .prefix = {"unshare", "-rm", "sh", "-c",
                              "mount --bind \"$1\" /dev/null || exit 77\n"
                              "shift; exec \"$@\"",
                              "sh", fifo}});
  const std::string rest = in.rest();
  pollfd p{reader, POLLIN, 0};
  const int ready = poll(&p, 1, 0);
  close(reader);
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.out, "85");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rest, " rest");
  EXPECT_EQ(ready, 0) << "a writer opened the FIFO";
}

// Standard output the real null device, and a file or a FIFO bound over
// /dev/null: before the run, or while the program is opening it (strace
// holds the open back); or in the place of /proc/self/fd's entries. Whatever
// the program asks, of what it opened, it never writes into the file, nor opens
// the FIFO, whose waiting reader would wake.
struct Swap {
  const char *name;
  // Run by sh, with $1 the file, $2 strace, and the program from $3 on;
  // exit 77 where it cannot be set up here.
  const char *script;
  bool fifo = false;
};

std::ostream &operator<<(std::ostream &os, const Swap &c) {
  return os << c.name;
}

class NullDeviceSwapped : public testing::TestWithParam<Swap> {};

TEST_P(NullDeviceSwapped, FileNeverWritten) {
  const Swap &c = GetParam();
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  if (const std::string why = no_mount_namespace(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const std::string file = tmp.path("null");
  int reader = -1;
  if (c.fifo) {
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
    reader = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
  } else {
    std::ofstream{file};
  }
  Feeder in(Medium::Pipe, tmp, "7 1010101 rest");
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0) << std::strerror(errno);
  const Result r =
      run_on(tmp, {.in = in.fd,
                   .out = null,
                   .prefix = {"unshare", "-rm", "sh", "-c", c.script, "sh",
                              file, BIN2DEC_STRACE}});
  close(null);
  const std::string rest = in.rest();
  pollfd p{reader, POLLIN, 0};
  const int ready = c.fifo ? poll(&p, 1, 0) : 0;
  if (reader >= 0)
    close(reader);
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rest, " rest");
  EXPECT_EQ(ready, 0) << "a writer opened the FIFO";
  if (!c.fifo) {
    EXPECT_EQ(slurp(file), "");
  }
}

// In the background, standard input would be /dev/null: it is saved as 3
// first.
const char *const while_opening =
    "f=$1 strace=$2; shift 2; exec 3<&0\n"
    // LeakSanitizer, where it is built in, cannot work under a tracer.
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \\\n"
    "  \"$strace\" -qq -o /dev/null -P /dev/null -e trace=open,openat \\\n"
    "  -e inject=open,openat:delay_enter=1000000 \"$@\" <&3 3<&- &\n"
    "sleep 0.5\n"
    "mount --bind \"$f\" /dev/null || { kill $!; exit 77; }\n"
    "wait $!";

// A tmpfs mounted over the process's own /proc/PID/fd, which is the
// program's once the shell has become it (exec keeps the process): the
// rest of /proc stays, which the sanitizers' run-time needs.
const char *const proc_replaced =
    "d=/proc/$$/fd; mount -t tmpfs t \"$d\" || exit 77\n"
    "for n in 3 4 5 6 7 8 9; do\n"
    "  : >\"$d/$n\" && mount --bind \"$1\" \"$d/$n\" || exit 77\n"
    "done\n"
    "shift 2; exec \"$@\"";

const Swap swaps[] = {
    {"BeforeTheRun", "mount --bind \"$1\" /dev/null || exit 77\n"
                     "shift 2; exec \"$@\""},
    // Each open of /dev/null waits a second, and it is swapped half way
    // through the first.
    {"WhileOpening", while_opening},
    {"FifoWhileOpening", while_opening, true},
    // A file system that is not the process file system in the place of
    // /proc/self/fd, with the file or the FIFO at each of the descriptors'
    // names that the program's O_PATH descriptor might have.
    {"ProcReplaced", proc_replaced},
    {"ProcReplacedByFifo", proc_replaced, true},
};

INSTANTIATE_TEST_SUITE_P(NullDevice, NullDeviceSwapped,
                         testing::ValuesIn(swaps), CaseName{});

} // namespace
