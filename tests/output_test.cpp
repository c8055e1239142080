// Where the answer goes: standard output that is standard input's own file
// (SharedFile's rows, `shared`), a file on another device with the same inode
// number, a full non-blocking pipe that is waited for, and a full device met
// by an unbuffered stream.

#include "harness.hpp"

#include <elf.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace suite;

// With standard output standard input's own read-write file, as in
// "{ bin2dec; bin2dec; } <>f >&0", the input stays whole, each answer goes
// after it, and the next run still starts just past the numeral before.
// Where what standard input is cannot be asked (its fstat refused), the
// file is not written at all, however it was opened again.
enum class Again {
  No,      // <>f >&0: one open file, one offset
  Opened,  // <f 1<>f
  HardLink // <f 1<>g, g a hard link of f
};
struct Shared {
  const char *name;
  std::string input;
  // One run each, in turn.
  std::vector<std::string> errs;
  // What the next reader of standard input's offset gets, and the file.
  std::string rest, file;
  // A limit on the size of the files that the program writes, if not 0.
  int fsize = 0;
  Again again = Again::No;
  // strace's injections, each run.
  std::vector<std::string> inject = {};
};

std::ostream &operator<<(std::ostream &os, const Shared &c) {
  return os << c.name;
}

class SharedFile : public testing::TestWithParam<Shared> {};

TEST_P(SharedFile, AnswersAfterTheInput) {
  const Shared &c = GetParam();
  if (windows && (c.fsize > 0 || !c.inject.empty()))
    GTEST_SKIP() << "wine has no file size limit, nor strace's faults";
  if (const std::string why = unfit_for_faults();
      !c.inject.empty() && !why.empty()) {
    GTEST_SKIP() << why;
  }
  Scratch tmp;
  const std::string in = tmp.path("in"), link = tmp.path("link");
  std::ofstream(in, std::ios::binary) << c.input;
  if (c.again == Again::HardLink) {
    ASSERT_EQ(::link(in.c_str(), link.c_str()), 0) << std::strerror(errno);
  }
  const int fd = open(in.c_str(), c.again == Again::No ? O_RDWR : O_RDONLY);
  const int out =
      c.again == Again::No
          ? fd
          : open((c.again == Again::HardLink ? link : in).c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_GE(out, 0) << std::strerror(errno);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG. The
  // soft limit alone, as a shell's ulimit -S sets it.
  std::vector<std::string> prefix;
  if (c.fsize > 0)
    prefix = {"prlimit",
              "--fsize=" + std::to_string(c.fsize) + ":unlimited",
              "sh",
              "-c",
              "trap '' XFSZ; exec \"$@\"",
              "sh"};
  if (!c.inject.empty()) {
    // Standard input's calls alone, by its name.
    prefix = traced_by(tmp.path("log"), c.inject, in);
  }
  for (const auto &want : c.errs) {
    const Result r = run_on(tmp, {.in = fd, .out = out, .prefix = prefix});
    EXPECT_EQ(r.err, want);
    EXPECT_EQ(r.status, want.empty() ? 0 : 1) << want;
  }
  EXPECT_EQ(rest_of(fd), c.rest);
  if (out != fd)
    close(out);
  close(fd);
  EXPECT_EQ(slurp(in), c.file);
}

// Standard input's first fstat refused, as a sandbox may refuse it.
const std::string stat_refused =
    "inject=fstat,newfstatat,statx:error=EPERM:when=1";
const std::string refused_stat =
    "bin2dec: write error: Operation not permitted\n";

const Shared shared[] = {
    {"TwoRuns", "1 101 7 11\n", {"", ""}, "\n53", "1 101 7 11\n53"},
    {.name = "TwoRunsOpenedAgain",
     .input = "1 101 7 11\n",
     .errs = {"", ""},
     .rest = "\n53",
     .file = "1 101 7 11\n53",
     .again = Again::Opened},
    {.name = "TwoRunsHardLink",
     .input = "1 101 7 11\n",
     .errs = {"", ""},
     .rest = "\n53",
     .file = "1 101 7 11\n53",
     .again = Again::HardLink},
    // The answer goes at the end, which is the start of the empty file.
    {"Empty", "", {""}, "0", "0"},
    // Only the answer's first byte fits under the limit: the rest of it is
    // not written in that byte's place.
    {"SizeLimit",
     std::string(1014, ' ') + "0 1010101",
     {"bin2dec: write error: File too large\n"},
     "8",
     std::string(1014, ' ') + "0 1010101" + "8",
     1024},
    // Standard input read, not seeked, and nothing written.
    {.name = "StatRefused",
     .input = "7 1010101 rest\n",
     .errs = {refused_stat},
     .rest = "",
     .file = "7 1010101 rest\n",
     .inject = {stat_refused}},
    {.name = "StatRefusedOpenedAgain",
     .input = "7 1010101 rest\n",
     .errs = {refused_stat},
     .rest = "",
     .file = "7 1010101 rest\n",
     .again = Again::Opened,
     .inject = {stat_refused}},
    {.name = "StatRefusedHardLink",
     .input = "7 1010101 rest\n",
     .errs = {refused_stat},
     .rest = "",
     .file = "7 1010101 rest\n",
     .again = Again::HardLink,
     .inject = {stat_refused}},
    // Longer than a block, the offset that the answer would go at is
    // inside the input.
    {.name = "StatRefusedPastABlock",
     .input = "7 1010101 " + std::string(70000, 'x'),
     .errs = {refused_stat},
     .rest = std::string(70010 - 65536, 'x'),
     .file = "7 1010101 " + std::string(70000, 'x'),
     .inject = {stat_refused}},
};

INSTANTIATE_TEST_SUITE_P(Output, SharedFile, testing::ValuesIn(shared),
                         CaseName{});

// Standard input and output on two file systems, in files with the same
// inode number: two new tmpfs mounts, in a mount namespace of the test's
// own, number their files alike. The output is not the input's file, and
// takes the answer where its offset is, at its start, not at its end.
TEST(OtherDevice, SameInodeIsAnotherFile) {
  if (windows)
    GTEST_SKIP() << "a Windows build has no inode numbers";
  if (const std::string why = no_mount_namespace(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const std::string a = tmp.path("a"), b = tmp.path("b");
  for (const auto &dir : {a, b})
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << std::strerror(errno);
  // Exit 77: no namespace or mount to be had here.
  const std::string script =
      "mount -t tmpfs t \"$1\" && mount -t tmpfs t \"$2\" || exit 77\n"
      "a=$1/f b=$2/f; shift 2\n"
      "printf '7 101' >\"$a\"; printf xx >\"$b\"\n"
      "[ \"$(stat -c %i \"$a\")\" = \"$(stat -c %i \"$b\")\" ] || exit 77\n"
      "\"$@\" <\"$a\" 1<>\"$b\"; echo $? >&2; cat \"$b\" >&2\n";
  const Result r = run_on(
      tmp, {.prefix = {"unshare", "-rm", "sh", "-c", script, "sh", a, b}});
  rmdir(a.c_str());
  rmdir(b.c_str());
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "0\n5x");
}

// Standard output a file on another file system than the input's, found
// without a namespace: the first of a few usual folders on a device of its
// own. The output is not the input's file, and takes the answer where its
// offset is.
TEST(OtherDevice, AnotherFileSystem) {
  if (windows)
    GTEST_SKIP() << "a Windows build has no devices to tell apart";
  Scratch tmp;
  const std::string in = tmp.path("in");
  std::ofstream(in, std::ios::binary) << "7 101";
  struct stat here;
  ASSERT_EQ(stat(in.c_str(), &here), 0) << std::strerror(errno);
  std::string out;
  for (const char *dir : {"/dev/shm", "/run", "/var/tmp", "/tmp"}) {
    struct stat st;
    if (stat(dir, &st) == 0 && st.st_dev != here.st_dev &&
        access(dir, W_OK) == 0) {
      out = std::string(dir) + "/bin2dec-other-XXXXXX";
      break;
    }
  }
  if (out.empty())
    GTEST_SKIP() << "no writable folder here on another file system";
  const int fd = mkstemp(out.data());
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const int input = open(in.c_str(), O_RDONLY);
  const Result r = run_on(tmp, {.in = input, .out = fd});
  close(input);
  close(fd);
  const std::string got = slurp(out);
  unlink(out.c_str());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(got, "5");
  EXPECT_EQ(r.err, "");
}

// A Windows parent that passes one handle of a file as both standard input
// and output (CreateProcess with hStdInput equal to hStdOutput): each answer
// goes after the input, and the next run starts just past the numeral.
TEST(SharedFile, OneWindowsHandle) {
  if (const std::string why = no_windows_pipe(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const WindowsRuns w = windows_pipe_report(
      tmp,
      start_windows_pipe(tmp, {"0 1111111 0 1\n"}, 2, 0, false, Medium::File),
      2);
  ASSERT_EQ(w.runs.size(), 2u);
  for (const Result &r : w.runs) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(w.rest, "\n1271");
}

// On Windows, a shared file whose write fails and whose offset then cannot
// be put back: the write's failure is the one reported.
TEST(SharedFile, WindowsWriteAndSeekBackFail) {
  if (!windows || windows_faults_program.empty())
    GTEST_SKIP() << "the Windows program with the seam (--faults) is needed";
  Scratch tmp;
  const std::string in = tmp.path("in");
  std::ofstream(in, std::ios::binary) << "7 101 rest";
  const int fd = open(in.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  std::vector<std::string> cmd = command;
  cmd.back() = windows_faults_program;
  // _lseeki64: the input's seek back, then the output's where it is, to its
  // end, and back.
  setenv("BIN2DEC_FAULT", "_write 1 28,_lseeki64 4 5", 1);
  const Result r = run_on(tmp, {.in = fd, .out = fd, .cmd = cmd});
  unsetenv("BIN2DEC_FAULT");
  close(fd);
  EXPECT_EQ(r.err, text("bin2dec: write error: No space left on device\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(in), "7 101 rest");
}

// A write that takes only the answer's first byte: the rest follows it, not
// the answer again. On Linux strace's retval=1 makes the write do nothing
// and say that it wrote 1 byte, so that only the second byte arrives; the
// Windows seam makes the write with 1 byte of the 2, and both arrive. Into
// a pipe, a file, and standard input's own file, at its end (pwrite).
enum class To { Pipe, File, Shared };
struct Short {
  const char *name;
  To to;
};

std::ostream &operator<<(std::ostream &os, const Short &c) {
  return os << c.name;
}

class ShortWrite : public testing::TestWithParam<Short> {};

TEST_P(ShortWrite, GoesOnFromWhereItStopped) {
  const Short &c = GetParam();
  std::vector<std::string> cmd = command, prefix;
  Scratch tmp;
  const std::string log = tmp.path("log");
  if (windows) {
    if (windows_faults_program.empty())
      GTEST_SKIP() << "no Windows program with the seam was named (--faults)";
    cmd.back() = windows_faults_program;
    setenv("BIN2DEC_FAULT", "_write 1 =1", 1);
  } else {
    if (const std::string why = unfit_for_faults(); !why.empty())
      GTEST_SKIP() << why;
    const std::string call = c.to == To::Shared ? "pwrite64" : "write";
    prefix = traced_by(
        log, {"trace=" + call, "inject=" + call + ":retval=1:when=1"});
  }
  const std::string input = "7 1010101", in = tmp.path("in");
  std::ofstream(in, std::ios::binary) << input;
  const int fd = open(in.c_str(), c.to == To::Shared ? O_RDWR : O_RDONLY);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  int p[2] = {-1, -1};
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0) << std::strerror(errno);
  const int out = c.to == To::Pipe ? p[1] : c.to == To::Shared ? fd : -1;
  const Result r =
      run_on(tmp, {.in = fd, .out = out, .prefix = prefix, .cmd = cmd});
  unsetenv("BIN2DEC_FAULT");
  close(p[1]);
  const std::string got = c.to == To::Pipe     ? rest_of(p[0])
                          : c.to == To::Shared ? slurp(in).substr(input.size())
                                               : r.out;
  close(p[0]);
  close(fd);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // pwrite at the offset after the byte said written leaves a hole before.
  const std::string want = windows              ? "85"
                           : c.to == To::Shared ? std::string("\0005", 2)
                                                : "5";
  EXPECT_EQ(got, want);
}

const Short shorts[] = {
    {"Pipe", To::Pipe}, {"File", To::File}, {"SharedFile", To::Shared}};

INSTANTIATE_TEST_SUITE_P(Output, ShortWrite, testing::ValuesIn(shorts),
                         CaseName{});

// A block device as both standard input and output, as a loop device over a
// file: it cannot grow, so there is no room after the input, and it is never
// written over, whether it is one open file ("{ bin2dec; bin2dec; } <>dev
// >&0") or opened again ("<dev 1<>dev"). Each run is a write error, and the
// next one still starts just past the numeral before.
TEST(SharedBlockDevice, NeverWrittenOver) {
  if (windows)
    GTEST_SKIP() << "a Windows build has no block devices";
  Scratch tmp;
  const std::string img = tmp.path("img"), input = "0 1111111 0 1 rest\n";
  {
    std::ofstream f(img, std::ios::binary);
    f << input << std::string(65536 - input.size(), '\0');
  }
  const Result set = run_on(tmp, {.cmd = {"losetup", "-f", "--show", img}});
  const std::string name = set.out.substr(0, set.out.find('\n'));
  if (set.status != 0 || name.empty())
    GTEST_SKIP() << "no loop device here: " << set.err;
  const int fd = open(name.c_str(), O_RDWR);
  const int again = open(name.c_str(), O_RDWR);
  const int only = open(name.c_str(), O_RDONLY);
  const std::string full = "bin2dec: write error: No space left on device\n";
  const Result first = run_on(tmp, {.in = fd, .out = fd});
  const Result second = run_on(tmp, {.in = fd, .out = fd});
  // The first run took "0 1111111", the second " 0 1".
  const std::string rest = rest_of(fd).substr(0, 6);
  const Result other = run_on(tmp, {.in = only, .out = again});
  char head[32] = {};
  const ssize_t got = pread(fd, head, input.size(), 0);
  for (int d : {fd, again, only})
    close(d);
  run_on(tmp, {.cmd = {"losetup", "-d", name}});
  for (const Result *r : {&first, &second, &other}) {
    EXPECT_EQ(r->err, full);
    EXPECT_EQ(r->status, 1);
  }
  EXPECT_EQ(rest, " rest\n");
  EXPECT_EQ(std::string(head, static_cast<std::size_t>(std::max(got, 0L))),
            input);
}

// A sandbox that refuses every fstat of standard input and output (EPERM,
// ENOSYS or EINVAL, by a seccomp filter): what either is cannot be asked.
// The output might be the input's file only where both can seek, and only
// there is the answer withheld; a pipe at either end cannot seek, and the
// answer is written. The input is read in blocks, and never seeked back.
struct NoStat {
  const char *name;
  Medium in;
  bool file_out;
  bool withheld;
};

std::ostream &operator<<(std::ostream &os, const NoStat &c) {
  return os << c.name;
}

class StatRefused : public testing::TestWithParam<NoStat> {};

TEST_P(StatRefused, WithheldOnlyWhereBothSeek) {
  const NoStat &c = GetParam();
  if (windows || under_launcher())
    GTEST_SKIP() << "the filter is for this machine's own programs";
  for (const int e : {EPERM, ENOSYS, EINVAL}) {
    Scratch tmp;
    Feeder in(c.in, tmp, "7 1010101 rest\n");
    int p[2] = {-1, -1};
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0) << std::strerror(errno);
    const Result r =
        run_on(tmp, {.in = in.fd,
                     .out = c.file_out ? -1 : p[1],
                     .prefix = {BIN2DEC_NOSTAT, std::to_string(e)}});
    close(p[1]);
    const std::string out = c.file_out ? r.out : rest_of(p[0]);
    close(p[0]);
    EXPECT_EQ(in.rest(), "") << std::strerror(e);
    if (c.withheld) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(r.err, std::string("bin2dec: write error: ") +
                           std::strerror(e) + "\n");
      EXPECT_EQ(r.status, 1);
    } else {
      EXPECT_EQ(out, "85") << std::strerror(e);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }
}

const NoStat no_stat[] = {
    {"PipeToPipe", Medium::Pipe, false, false},
    {"PipeToFile", Medium::Pipe, true, false},
    {"FileToPipe", Medium::File, false, false},
    {"FileToFile", Medium::File, true, true},
};

INSTANTIATE_TEST_SUITE_P(Output, StatRefused, testing::ValuesIn(no_stat),
                         CaseName{});

// Standard output a non-blocking pipe that is full when the program writes:
// it waits until the reader makes room, and the answer arrives whole.
TEST(NonBlockingOutput, FullPipeWaitedFor) {
  int out[2], in[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0) << std::strerror(errno);
  const std::size_t filled = fill_pipe(out[1]);
  ASSERT_EQ(errno, EAGAIN);
  // The input's writer stays: what the program waits for is its output.
  ASSERT_EQ(write(in[1], "7 101\n", 6), 6);
  Scratch tmp;
  const pid_t pid = start_on(tmp, {.in = in[0], .out = out[1]});
  close(in[0]);
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string got = read_until(out[0], std::chrono::steady_clock::now() +
                                                 std::chrono::seconds(30));
  close(in[1]);
  close(out[0]);
  EXPECT_EQ(reap(pid), 0);
  EXPECT_EQ(got.size(), filled + 1);
  EXPECT_EQ(got.substr(std::min(filled, got.size())), "5");
  EXPECT_EQ(slurp(tmp.path("err")), "");
}

// Whether the 64-bit ELF program at path names a dynamic loader, so that
// LD_PRELOAD, and with it stdbuf, can reach it.
bool dynamic(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  Elf64_Ehdr eh{};
  if (!f.read(reinterpret_cast<char *>(&eh), sizeof eh) ||
      std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph{};
    f.seekg(static_cast<std::streamoff>(eh.e_phoff + i * sizeof ph));
    if (!f.read(reinterpret_cast<char *>(&ph), sizeof ph))
      return false;
    if (ph.p_type == PT_INTERP)
      return true;
  }
  return false;
}

// The answer does not go through stdio, whose buffering stdbuf changes: with
// standard output unbuffered, it is still written by one write(2), and a
// full device is still a write error.
TEST(UnbufferedOutput, DeviceFull) {
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  if (!dynamic(command[0]))
    GTEST_SKIP() << "a static program cannot be made unbuffered by stdbuf";
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << "7 1010101";
  const int in = open(tmp.path("in").c_str(), O_RDONLY);
  ASSERT_GE(in, 0) << std::strerror(errno);
  const Result r = run_on(
      tmp, {.in = in, .sink = Sink::DevFull, .prefix = {"stdbuf", "-o0"}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bin2dec: write error: No space left on device\n");
  EXPECT_EQ(r.status, 1);
  // Unbuffered stdio would write the answer a byte a call.
  lseek(in, 0, SEEK_SET);
  const std::string log = tmp.path("log");
  std::vector<std::string> prefix =
      traced_by(log, {"trace=write", "signal=none"});
  prefix.insert(prefix.begin(), {"stdbuf", "-o0"});
  const Result whole = run_on(tmp, {.in = in, .prefix = prefix});
  close(in);
  EXPECT_EQ(whole.out, "85");
  EXPECT_EQ(whole.status, 0);
  const std::string calls = slurp(log);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
}
} // namespace
