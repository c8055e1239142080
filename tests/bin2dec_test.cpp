// Black-box tests: each case runs bin2dec on exact input bytes and checks
// exactly what it writes to standard output and standard error, and its exit
// status. The program is this build's bin2dec unless the command line names
// another command to run in its place:
//
//   bin2dec_test [gtest options] [--windows [--pipe PIPE]] [command...]
//
// --windows says that the program is a Windows build, and --pipe names the
// suite's Windows program that starts it on a Windows pipe (windows_pipe.cpp).

#include "model.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <elf.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace {

std::vector<std::string> command = {BIN2DEC_PATH};
bool windows = false;
std::string windows_pipe_program;
// How the program ends a line of text: a Windows build, whose standard error
// is in text mode, ends it with CR LF.
std::string eol = "\n";

struct Result {
  std::string out;
  std::string err;
  int status;
  // The processor time that the program used, user and system, in seconds.
  double cpu = 0;
};

// Where standard output goes.
enum class Sink { File, DevFull, Closed };
// Where standard input comes from: a file of the case's input bytes, or one
// that cannot be read.
enum class Source { File, DevNull, Directory, Closed, WriteOnly };

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of the case's own, so that cases can run side by side.
class Scratch {
public:
  Scratch() {
    std::string tmpl = testing::TempDir() + "bin2dec-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    dir = tmpl;
  }
  ~Scratch() {
    for (const char *name : {"in", "out", "err", "fifo"})
      unlink(path(name).c_str());
    rmdir(dir.c_str());
  }
  std::string path(const char *name) const { return dir + "/" + name; }

private:
  std::string dir;
};

// The exit status, or 128 plus the signal that ended the process.
int decode(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Starts the program (or what cmd names in its place), after the words of
// prefix (a tracer, say), in a process group of its own, so that all of it
// can be stopped at once.
pid_t spawn(posix_spawn_file_actions_t &fa,
            const std::vector<std::string> &args,
            const std::vector<std::string> &prefix = {},
            const std::vector<std::string> &cmd = command) {
  std::vector<char *> argv;
  for (const auto &a : prefix)
    argv.push_back(const_cast<char *>(a.c_str()));
  for (const auto &a : cmd)
    argv.push_back(const_cast<char *>(a.c_str()));
  for (const auto &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  // The program is to meet SIGPIPE as a shell would start it, whatever the
  // test runner does with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &sigs);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(rc);
    return -1;
  }
  return pid;
}

// Reads what is left from fd to its end: what the next reader of the same
// open file would get.
std::string rest_of(int fd) {
  std::string r;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
    r.append(chunk, static_cast<std::size_t>(n));
  return r;
}

// The status that the process pid ends with, once it has ended: within a
// bound that only catches a program that hangs or spins, generous for
// emulators. A program still running then is killed, with its group, and
// the case fails.
int finish(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int wstatus = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &wstatus, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == pid)
    return decode(wstatus);
  ADD_FAILURE() << "still running after " << bound.count() << " s";
  kill(-pid, SIGKILL);
  waitpid(pid, &wstatus, 0);
  return -1;
}

// Starts the program, after prefix, with standard input on the descriptor
// in (closed if -1), which stays open here, sharing its offset with the
// program's, standard output as sink says or on the descriptor out, and
// standard error into tmp's err.
pid_t start_on(int in, Sink sink, const Scratch &tmp,
               const std::vector<std::string> &args = {},
               const std::vector<std::string> &prefix = {}, int out = -1) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in < 0)
    posix_spawn_file_actions_addclose(&fa, 0);
  else if (in != 0)
    posix_spawn_file_actions_adddup2(&fa, in, 0);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&fa, out, 1);
  else if (sink == Sink::File)
    posix_spawn_file_actions_addopen(&fa, 1, tmp.path("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  else if (sink == Sink::DevFull)
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
  else
    posix_spawn_file_actions_addclose(&fa, 1);
  posix_spawn_file_actions_addopen(&fa, 2, tmp.path("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in > 2)
    posix_spawn_file_actions_addclose(&fa, in);
  if (out > 2 && out != in)
    posix_spawn_file_actions_addclose(&fa, out);
  const pid_t pid = spawn(fa, args, prefix);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Runs the program once, as start_on starts it, and returns what it did.
Result run_on(int in, Sink sink, const Scratch &tmp,
              const std::vector<std::string> &args = {},
              const std::vector<std::string> &prefix = {}, int out = -1) {
  const pid_t pid = start_on(in, sink, tmp, args, prefix, out);
  if (pid < 0)
    return {"", "", -1};
  const int status = finish(pid);
  return {slurp(tmp.path("out")), slurp(tmp.path("err")), status};
}

// Opens what a case's standard input is to be: its input bytes in a file,
// or something that cannot be read.
int open_source(Source source, const Scratch &tmp) {
  const std::string in = tmp.path("in");
  switch (source) {
  case Source::File:
    return open(in.c_str(), O_RDONLY);
  case Source::DevNull:
    return open("/dev/null", O_RDONLY);
  case Source::Directory:
    return open("/", O_RDONLY | O_DIRECTORY);
  case Source::WriteOnly:
    return open(in.c_str(), O_WRONLY | O_APPEND);
  case Source::Closed:
    break;
  }
  return -1;
}

Result run(const std::string &input, Sink sink, Source source,
           const std::vector<std::string> &args) {
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << input;
  const int in = open_source(source, tmp);
  if (in < 0 && source != Source::Closed) {
    ADD_FAILURE() << "cannot open the input: " << std::strerror(errno);
    return {"", "", -1};
  }
  const Result r = run_on(in, sink, tmp, args);
  if (in >= 0)
    close(in);
  return r;
}

// One row: the input bytes, what the program must write to standard output
// and standard error and the status it exits with, where standard output goes
// and standard input comes from, and the arguments.
struct Case {
  const char *name;
  std::string input;
  std::string out;
  std::string err = "";
  int status = 0;
  Sink sink = Sink::File;
  Source source = Source::File;
  std::vector<std::string> args = {};
  // Standard error from a Windows build, where its runtime gives another
  // reason.
  const char *winerr = nullptr;
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
  return os << c.name;
}

// Text as the program writes it: its lines end in eol.
std::string text(const std::string &s) {
  std::string r;
  for (const char ch : s)
    r += ch == '\n' ? eol : std::string(1, ch);
  return r;
}

class Bin2dec : public testing::TestWithParam<Case> {};

TEST_P(Bin2dec, WritesExactly) {
  const Case &c = GetParam();
  const Result r = run(c.input, c.sink, c.source, c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, text(windows && c.winerr ? c.winerr : c.err));
  EXPECT_EQ(r.status, c.status);
}

std::string repeat(const std::string &s, std::size_t times) {
  std::string r;
  r.reserve(s.size() * times);
  while (times-- > 0)
    r += s;
  return r;
}

// The input's first integer is ignored: most rows give 0, and where it is
// the numeral alone that matters, the row says so by its name.
const Case cases[] = {
    // The arithmetic: place k weighs 2^k, digits above 1 weigh more, the top
    // place keeps everything from the millions up, negatives are negated.
    {"WorkedExample", "7 1010101", "85"},
    {"AllOnes", "7 1111111", "127"},
    {"Zero", "0 0", "0"},
    {"One", "0 1", "1"},
    {"Ten", "0 10", "2"},
    {"LeadingZeros", "0 0001010", "10"},
    {"PlusSign", "0 +101", "5"},
    {"DigitTwo", "0 2", "2"},
    {"DigitTwoInTens", "0 20", "4"},
    {"AllDigits", "0 1234567", "247"},
    {"AllNines", "0 9999999", "1143"},
    {"EightDigits", "0 10000000", "640"},
    {"TopPlaceWhole", "0 12345678", "1014"},
    {"MinusOne", "0 -1", "-1"},
    {"Negative", "0 -101", "-5"},
    {"NegativeAllOnes", "0 -1111111", "-127"},
    {"Largest", "0 2147483647", "137727"},
    {"Smallest", "0 -2147483648", "-137728"},
    {"LargestResult", "0 2146999999", "137911"},
    {"SmallestResult", "0 -2146999999", "-137911"},

    // Reading as "%d %d" does.
    {"TwoLines", "7\n1010101\n", "85"},
    {"EveryWhiteSpace", " \t\n\v\f\r7 \t\n\v\f\r1010101\r\n", "85"},
    {"FirstNegative", "-7 101", "5"},
    {"FirstHuge", "99999999999999999999 101", "5"},
    {"SignSeparates", "5-3", "-3"},
    {"LetterEndsNumeral", "1 101x", "5"},
    {"HexIsDecimal", "7 0x101", "0"},
    {"TrailingIgnored", "7 101 1111 abc\n", "5"},
    // Ctrl-Z ends the numeral, and on Windows the whole input too.
    {"CtrlZEndsNumeral", "7 101\x1a 11", "5"},
    {"NulEndsNumeral", std::string("7 11\0 1", 7), "3"},

    // Out of range saturates, however many digits.
    {"JustAboveLargest", "7 2147483648", "137727"},
    {"JustBelowSmallest", "7 -2147483649", "-137728"},
    {"FarAboveLargest", "7 99999999999999999999", "137727"},
    {"FarBelowSmallest", "7 -99999999999999999999", "-137728"},
    {"WrapsTo64BitZero", "7 18446744073709551616", "137727"},
    {"ZerosDoNotSaturate", "7 000000000002147483647", "137727"},

    // No second integer: 0.
    {"Empty", "", "0"},
    {"OnlyWhiteSpace", " \n\t", "0"},
    {"OnlyOne", "7", "0"},
    {"OnlyOneAndLineEnd", "7\n", "0"},
    {"FirstNotInteger", "x 101", "0"},
    {"SecondNotInteger", "7 x101", "0"},
    {"SignAlone", "7 -", "0"},
    {"SignThenBlank", "7 - 101", "0"},
    {"TwoSigns", "7 +-101", "0"},
    // A sign that begins no first integer is read, but the numeral after it
    // is not.
    {"OnlySign", "-", "0"},
    {"FirstSignThenBlank", "- 101", "0"},
    {"FirstPlusThenBlank", "+ 101", "0"},
    {"FirstTwoSigns", "+-5", "0"},
    {"NoBreakSpace", "\u00a07 101", "0"},
    // A blank, then bytes that end the white space within the same word.
    {"NulsAfterBlank", std::string(" \0\0\0\0\0\0\0 7 101", 15), "0"},
    {"HighBitTab", "7\x89 101", "0"},

    // Long input, read a block at a time: runs that span many reads and a
    // numeral split between two.
    {"LongLeadingZeros", "7 " + std::string(3 << 20, '0') + "1010101", "85"},
    {"LongBlanks", std::string(3 << 20, ' ') + "7 1010101", "85"},
    {"LongMixedWhiteSpace", repeat(" \n\t\r", 3 << 18) + "7 1010101", "85"},
    {"LongFirstInteger", std::string(1 << 20, '9') + " 1010101", "85"},
    {"LongNumeral", "7 -" + std::string(1 << 20, '9') + " 1", "-137728"},
    {"NumeralAcrossReads", std::string((1 << 16) - 4, '\t') + "7 1010101",
     "85"},

    // Arguments are ignored.
    {"ArgumentsIgnored",
     "7 1010101",
     "85",
     "",
     0,
     Sink::File,
     Source::File,
     {"--help", "-x", "1111111", "--"}},

    // Standard output cannot be written: a message and status 1.
    {"DeviceFull", "7 1010101", "",
     "bin2dec: write error: No space left on device\n", 1, Sink::DevFull},
    {"OutputClosed", "7 1010101", "",
     "bin2dec: write error: Bad file descriptor\n", 1, Sink::Closed},

    // Standard input cannot be read: a message, nothing written, status 1.
    // Only a read that returns nothing is the end of the input. Windows'
    // runtime (as wine has it) says EINVAL for a directory or a closed
    // descriptor.
    {"InputDevNull", "", "0", "", 0, Sink::File, Source::DevNull},
    {.name = "InputDirectory",
     .input = "7 101",
     .out = "",
     .err = "bin2dec: read error: Is a directory\n",
     .status = 1,
     .source = Source::Directory,
     .winerr = "bin2dec: read error: Invalid argument\n"},
    {.name = "InputClosed",
     .input = "7 101",
     .out = "",
     .err = "bin2dec: read error: Bad file descriptor\n",
     .status = 1,
     .source = Source::Closed,
     .winerr = "bin2dec: read error: Invalid argument\n"},
    {"InputWriteOnly", "7 101", "",
     "bin2dec: read error: Bad file descriptor\n", 1, Sink::File,
     Source::WriteOnly},
};

INSTANTIATE_TEST_SUITE_P(Table, Bin2dec, testing::ValuesIn(cases),
                         [](const auto &info) { return info.param.name; });

// What the program's standard input is: a file of the input bytes, or a
// pipe, a non-blocking pipe, a pipe in packet mode (each write a packet,
// where a read shorter than a packet loses the rest of it), a Unix stream
// socket or a TCP connection on loopback, written into by another thread as
// the program runs; or, for a Windows build, a pipe that Windows made, which
// the suite's Windows program writes into.
enum class Medium { File, Pipe, NonBlocking, Packet, Socket, Tcp, WinPipe };

std::ostream &operator<<(std::ostream &os, Medium m) {
  const char *names[] = {"File",   "Pipe", "NonBlocking", "Packet",
                         "Socket", "Tcp",  "WinPipe"};
  return os << names[static_cast<int>(m)];
}

// A TCP connection on loopback: the accepted end, to read from, and the
// connecting one.
bool tcp_pair(int fds[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const auto sa = reinterpret_cast<sockaddr *>(&addr);
  bool ok = listener >= 0 && bind(listener, sa, sizeof addr) == 0 &&
            listen(listener, 1) == 0 && getsockname(listener, sa, &len) == 0 &&
            (fds[1] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) >= 0 &&
            connect(fds[1], sa, sizeof addr) == 0 &&
            (fds[0] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;
  if (listener >= 0)
    close(listener);
  return ok;
}

// The input as the medium gives it: the reading end for the program, which
// stays open here, sharing its offset or its content with the program's,
// and, for the live media, a thread that writes the pieces, each with
// writes of its own (in packet mode, packets of their own), then after a
// pause later, and closes its end.
class Feeder {
public:
  Feeder(Medium medium, const Scratch &tmp, const std::string &first,
         const std::string &later = "")
      : Feeder(medium, tmp, std::vector<std::string>{first}, later) {}
  Feeder(Medium medium, const Scratch &tmp,
         const std::vector<std::string> &pieces,
         const std::string &later = "") {
    if (medium == Medium::File) {
      std::ofstream file(tmp.path("in"), std::ios::binary);
      for (const auto &piece : pieces)
        file << piece;
      file << later;
      file.close();
      fd = open(tmp.path("in").c_str(), O_RDONLY);
      EXPECT_GE(fd, 0) << std::strerror(errno);
      return;
    }
    int p[2] = {-1, -1};
    bool ok = false;
    if (medium == Medium::Socket)
      ok = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) == 0;
    else if (medium == Medium::Tcp)
      ok = tcp_pair(p);
    else
      ok = pipe2(p, O_CLOEXEC | (medium == Medium::Packet ? O_DIRECT : 0)) == 0;
    EXPECT_TRUE(ok) << std::strerror(errno);
    if (!ok)
      return;
    // The flag belongs to the pipe, so the program's end has it too.
    if (medium == Medium::NonBlocking)
      fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
    fd = p[0];
    writer = std::thread([w = p[1], pieces, later] {
      const auto put = [w](const std::string &s) {
        for (std::size_t at = 0; at < s.size();) {
          const ssize_t n = write(w, s.data() + at, s.size() - at);
          if (n <= 0)
            break;
          at += static_cast<std::size_t>(n);
        }
      };
      for (const auto &piece : pieces)
        put(piece);
      if (!later.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        put(later);
      }
      close(w);
    });
  }
  ~Feeder() {
    finish();
    if (fd >= 0)
      close(fd);
  }
  // What the next reader gets: the rest, to the end of the input.
  std::string rest() {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string r = rest_of(fd);
    finish();
    return r;
  }
  int fd = -1;

private:
  void finish() {
    if (writer.joinable())
      writer.join();
  }
  std::thread writer;
};

// Runs in turn on one Windows pipe, as the suite's Windows program reports
// them, and what the pipe is left with.
struct WindowsRuns {
  std::vector<Result> runs;
  std::string err;
  std::string rest;
};

// Why the Windows pipe cannot be had for the case, or "".
std::string no_windows_pipe() {
  if (!windows)
    return "a pipe that Windows made needs the Windows build";
  if (windows_pipe_program.empty())
    return "no Windows pipe program was named (--pipe)";
  return "";
}

// Starts the Windows program runs times in turn on a pipe that Windows made:
// the suite's Windows program writes the pieces into it, pause apart, and
// closes its end then or, with hold, once the runs are over. Its report
// goes to tmp's out.
pid_t start_windows_pipe(const Scratch &tmp,
                         const std::vector<std::string> &pieces, int runs,
                         int pause_ms, bool hold) {
  {
    std::ofstream c(tmp.path("in"), std::ios::binary);
    c << runs << ' ' << pause_ms << ' ' << (hold ? 1 : 0) << '\n';
    for (const auto &piece : pieces)
      c << piece.size() << '\n' << piece;
  }
  // The launcher, then the pipe program, which starts the Windows program.
  std::vector<std::string> cmd(command.begin(), command.end() - 1);
  cmd.push_back(windows_pipe_program);
  cmd.push_back(command.back());
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, tmp.path("in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, tmp.path("out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, tmp.path("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = spawn(fa, {}, {}, cmd);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// What the Windows pipe program started by start_windows_pipe reports, once
// it has ended.
WindowsRuns windows_pipe_report(const Scratch &tmp, pid_t pid, int runs) {
  WindowsRuns w;
  if (pid < 0 || finish(pid, std::chrono::seconds(100)) != 0) {
    ADD_FAILURE() << "the Windows pipe program failed: "
                  << slurp(tmp.path("err"));
    return w;
  }
  w.err = slurp(tmp.path("err"));
  std::istringstream report(slurp(tmp.path("out")));
  std::string word;
  while (report >> word && word == "run") {
    Result r;
    report >> r.status;
    report.ignore(2); // the blank and the =
    std::getline(report, r.out);
    w.runs.push_back(r);
  }
  std::size_t n = 0;
  if (word == "rest" && report >> n && report.ignore(1)) {
    w.rest.resize(n);
    report.read(w.rest.data(), static_cast<std::streamsize>(n));
  }
  EXPECT_EQ(w.runs.size(), static_cast<std::size_t>(runs));
  return w;
}

WindowsRuns on_windows_pipe(const std::vector<std::string> &pieces, int runs,
                            int pause_ms, bool hold) {
  Scratch tmp;
  return windows_pipe_report(
      tmp, start_windows_pipe(tmp, pieces, runs, pause_ms, hold), runs);
}

// What the program leaves of its input for the next reader of the same pipe,
// socket or open file: everything after the last byte that "%d %d" takes.
// The byte that ends an integer is only looked at; a sign that begins none is
// taken, and so is white space before a missing integer.
struct Leftover {
  const char *name;
  std::string input;
  std::string out;
  std::string rest;
  // Written after a pause, once the program has read what came before.
  std::string later = "";
};

std::ostream &operator<<(std::ostream &os, const Leftover &c) {
  return os << c.name;
}

class LeavesRest : public testing::TestWithParam<std::tuple<Leftover, Medium>> {
};

TEST_P(LeavesRest, ForTheNextReader) {
  const auto &[c, medium] = GetParam();
  if (windows && (medium == Medium::Socket || medium == Medium::Tcp))
    GTEST_SKIP() << "wine takes no socket for a Windows program's input";
  if (medium == Medium::WinPipe) {
    if (const std::string why = no_windows_pipe(); !why.empty())
      GTEST_SKIP() << why;
    std::vector<std::string> pieces = {c.input};
    if (!c.later.empty())
      pieces.push_back(c.later);
    const WindowsRuns w = on_windows_pipe(pieces, 1, 100, false);
    ASSERT_EQ(w.runs.size(), 1u);
    EXPECT_EQ(w.runs[0].out, c.out);
    EXPECT_EQ(w.runs[0].status, 0);
    EXPECT_EQ(w.err, "");
    EXPECT_EQ(w.rest, c.rest);
    return;
  }
  Scratch tmp;
  Feeder in(medium, tmp, c.input, c.later);
  ASSERT_GE(in.fd, 0);
  const Result r = run_on(in.fd, Sink::File, tmp);
  const std::string rest = in.rest();
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Windows cannot look at a pipe from a Linux program: the Windows build
  // reads it as any program that reads in blocks does.
  if (!windows || medium == Medium::File) {
    EXPECT_EQ(rest, c.rest);
  }
}

// Blank lines that fill the reader's first block up to the byte before
// "7 101" begins, so that the numeral ends at the block's end less by bytes.
std::string padded(std::size_t by) {
  return std::string((1 << 16) - 5 - by, '\n') + "7 101";
}

const Leftover leftovers[] = {
    {"WorkedExampleThenText", "7 1010101 rest of the file\n", "85",
     " rest of the file\n"},
    {"MissingNumeral", "7 x rest", "0", "x rest"},
    {"SignBeginsNothing", "7 -x rest", "0", "x rest"},
    {"FirstSignBeginsNothing", "- 101 rest", "0", " 101 rest"},
    {"WhiteSpaceThenEnd", "7 \n\t", "0", ""},
    {"SaturatedNumeral", "7 99999999999999999999x", "137727", "x"},
    {"LineEndsCrLf", "7\r\n101\r\nrest", "5", "\r\nrest"},
    {"CtrlZAfterNumeral", "7 101\x1a 11", "5", "\x1a 11"},
    // After a Ctrl-Z, which ends a Windows program's input for good, no
    // numeral comes, however much more is written.
    {"CtrlZThenMore", "7 \x1a", "0",
     "\x1a"
     "101",
     "101"},
    {"NumeralSplitAcrossWrites", "7 10", "5", " rest", "1 rest"},
    {"NumeralEndsBlock", padded(0) + " rest", "5", " rest"},
    {"NumeralEndsByteBeforeBlock", padded(1) + " rest", "5", " rest"},
    {"NumeralEndsByteAfterBlock", padded(0) + "1 rest", "11", " rest"},
    {"RunsSpanBlocks",
     std::string(3 << 16, '\t') + "7 " + std::string(200000, '0') + "1 rest",
     "1", " rest"},
};

INSTANTIATE_TEST_SUITE_P(
    Input, LeavesRest,
    testing::Combine(testing::ValuesIn(leftovers),
                     testing::Values(Medium::File, Medium::Pipe,
                                     Medium::NonBlocking, Medium::Packet,
                                     Medium::Socket, Medium::Tcp,
                                     Medium::WinPipe)),
    [](const auto &info) {
      std::ostringstream name;
      name << std::get<0>(info.param).name << "On" << std::get<1>(info.param);
      return name.str();
    });

// Runs in turn on one input each take the next pair.
class RunsInTurn : public testing::TestWithParam<Medium> {};

TEST_P(RunsInTurn, TakePairsInTurn) {
  const Medium medium = GetParam();
  const std::string input = "0 101\r\n0 11\r\n0 1\r\n";
  const std::vector<std::string> want = {"5", "3", "1"};
  if (medium == Medium::WinPipe) {
    if (const std::string why = no_windows_pipe(); !why.empty())
      GTEST_SKIP() << why;
    const WindowsRuns w = on_windows_pipe({input}, 3, 0, false);
    std::vector<std::string> outs;
    for (const Result &r : w.runs)
      outs.push_back(r.out);
    EXPECT_EQ(outs, want);
    EXPECT_EQ(w.rest, "\r\n");
    return;
  }
  if (windows && medium != Medium::File)
    GTEST_SKIP() << "Windows cannot look at a pipe from a Linux program";
  Scratch tmp;
  Feeder in(medium, tmp, input);
  ASSERT_GE(in.fd, 0);
  std::vector<std::string> outs;
  for (int i = 0; i < 3; ++i)
    outs.push_back(run_on(in.fd, Sink::File, tmp).out);
  EXPECT_EQ(outs, want);
  EXPECT_EQ(in.rest(), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Input, RunsInTurn,
                         testing::Values(Medium::File, Medium::Pipe,
                                         Medium::Packet, Medium::Socket,
                                         Medium::Tcp, Medium::WinPipe),
                         testing::PrintToStringParamName());

// Runs in turn on a long input of random pairs, written in random pieces:
// each answer, and what is left at the end, is the model's. The pairs have
// white space of every kind or none, signs, signs that begin no integer,
// leading zeros and integers past 32 bits; the pieces cut them anywhere.
class RandomPairs : public testing::TestWithParam<Medium> {};

TEST_P(RandomPairs, AsTheModelTakesThem) {
  const Medium medium = GetParam();
  if (medium == Medium::WinPipe) {
    if (const std::string why = no_windows_pipe(); !why.empty())
      GTEST_SKIP() << why;
  } else if (windows && medium != Medium::File) {
    GTEST_SKIP() << "Windows cannot look at a pipe from a Linux program";
  }
  std::mt19937 rng(20261220);
  const auto pick = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const auto integer = [&] {
    const char *signs[] = {"", "", "", "+", "-"};
    std::string r = signs[pick(5)];
    if (!r.empty() && pick(5) == 0)
      return r + " "; // a sign that begins no integer
    if (pick(4) == 0)
      r.append(pick(4), '0');
    const std::size_t digits = pick(8) == 0 ? 10 + pick(15) : 1 + pick(8);
    for (std::size_t i = 0; i < digits; ++i)
      r += static_cast<char>('0' + pick(pick(2) == 0 ? 2 : 10));
    return r;
  };
  const auto blank = [&] {
    const char *blanks[] = {" ", "\n", "\t", "\r\n", " \v\f\r", "  \n\t "};
    return std::string(blanks[pick(6)]);
  };
  // Launchers start slowly: fewer runs under them.
  const int runs = windows || command.size() > 1 ? 40 : 200;
  std::string text;
  for (int i = 0; i < runs; ++i) {
    text += blank() + integer();
    // With no white space, a sign separates two integers, and digits join.
    text += pick(6) == 0 ? "" : blank();
    text += integer();
  }
  text += " rest";
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min(text.size() - at, 1 + pick(40));
    pieces.push_back(text.substr(at, n));
    at += n;
  }

  Scratch tmp;
  std::vector<Result> results;
  std::string rest;
  if (medium == Medium::WinPipe) {
    WindowsRuns w = on_windows_pipe(pieces, runs, 0, false);
    results = w.runs;
    rest = w.rest;
  } else {
    Feeder in(medium, tmp, pieces);
    ASSERT_GE(in.fd, 0);
    for (int i = 0; i < runs; ++i)
      results.push_back(run_on(in.fd, Sink::File, tmp));
    rest = in.rest();
  }
  ASSERT_EQ(results.size(), static_cast<std::size_t>(runs));
  std::size_t at = 0;
  for (int i = 0; i < runs; ++i) {
    const model::Run want = model::run(text.substr(at));
    ASSERT_EQ(results[i].out, std::to_string(want.out))
        << "run " << i << " at byte " << at << " of " << text;
    ASSERT_EQ(results[i].status, 0);
    at += want.taken;
  }
  EXPECT_EQ(rest, text.substr(at));
}

INSTANTIATE_TEST_SUITE_P(Input, RandomPairs,
                         testing::Values(Medium::File, Medium::Pipe,
                                         Medium::NonBlocking, Medium::Packet,
                                         Medium::Socket, Medium::Tcp,
                                         Medium::WinPipe),
                         testing::PrintToStringParamName());

// A numeral and a CR, which needs no byte after it, in a Windows pipe whose
// writer stays: answered at once, not when the writer goes.
TEST(WindowsPipe, AnsweredWhileOpen) {
  if (const std::string why = no_windows_pipe(); !why.empty())
    GTEST_SKIP() << why;
  const WindowsRuns w = on_windows_pipe({"7 101\r"}, 1, 0, true);
  ASSERT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.runs[0].out, "5");
  EXPECT_EQ(w.runs[0].status, 0);
  EXPECT_EQ(w.rest, "\r");
}

// How many times the Linux process running the Windows program named name in
// the process group group has been switched to so far (its context
// switches), or -1 while there is none. Each call that wine makes of its
// server is one; wine's own figure of another process's processor time
// leaves most of it out.
long wine_process_switches(const std::string &name, pid_t group) {
  const std::string tail = "\\" + name;
  long switches = -1;
  for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
    const std::string dir = entry.path().string();
    std::ifstream cmdline(dir + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    if (argv0.size() < tail.size() ||
        argv0.compare(argv0.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    if (getpgid(static_cast<pid_t>(
            std::atol(entry.path().filename().string().c_str()))) != group)
      continue;
    std::ifstream status(dir + "/status");
    long sum = 0;
    int seen = 0;
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos) {
        sum += std::atol(line.c_str() + line.find(':') + 1);
        ++seen;
      }
    if (seen == 2)
      switches = sum;
  }
  return switches;
}

// Waiting on an empty Windows pipe costs nothing: while the program waits
// two seconds for its input, there are half-seconds in which it is hardly
// ever woken (not once, seen here; wine's start-up comes first), where
// looks that do not wait are woken thousands of times in each.
TEST(WindowsPipe, WaitIsIdle) {
  if (const std::string why = no_windows_pipe(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const pid_t pid = start_windows_pipe(tmp, {"", "7 101\n"}, 1, 2000, false);
  ASSERT_GT(pid, 0);
  const std::string name =
      std::filesystem::path(command.back()).filename().string();
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<Clock::time_point, long>> seen;
  // Until it ends, leaving it to be waited for.
  for (siginfo_t info{}; waitid(P_PID, static_cast<id_t>(pid), &info,
                                WEXITED | WNOHANG | WNOWAIT) == 0 &&
                         info.si_pid == 0;) {
    if (const long n = wine_process_switches(name, pid); n >= 0)
      seen.emplace_back(Clock::now(), n);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const WindowsRuns w = windows_pipe_report(tmp, pid, 1);
  ASSERT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.runs[0].out, "5");
  long quietest = -1;
  for (std::size_t i = 0, j = 0; i < seen.size(); ++i) {
    while (j < seen.size() &&
           seen[j].first - seen[i].first < std::chrono::milliseconds(500))
      ++j;
    if (j < seen.size()) {
      const long woken = seen[j].second - seen[i].second;
      if (quietest < 0 || woken < quietest)
        quietest = woken;
    }
  }
  ASSERT_GE(quietest, 0) << "the program was not seen running for 0.5 s";
  EXPECT_LT(quietest, 50) << "woken " << quietest
                          << " times in its quietest half-second of waiting";
}

// A Unix socket whose peek offset (SO_PEEK_OFF) is on: two runs in turn
// each take the next pair, and each leaves the offset where a plain reader
// of what it took would have: back by that many bytes, and never below 0.
struct PeekOffset {
  const char *name;
  int offset;
  int after_first, after_second;
};

std::ostream &operator<<(std::ostream &os, const PeekOffset &c) {
  return os << c.name;
}

class SocketPeekOffset : public testing::TestWithParam<PeekOffset> {};

TEST_P(SocketPeekOffset, LooksFromTheFront) {
  const PeekOffset &c = GetParam();
  if (windows)
    GTEST_SKIP() << "wine takes no socket for a Windows program's input";
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0)
      << std::strerror(errno);
  const std::string input = "0 101 0 11 rest";
  ASSERT_EQ(write(sv[1], input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  close(sv[1]);
  if (c.offset >= 0) {
    ASSERT_EQ(
        setsockopt(sv[0], SOL_SOCKET, SO_PEEK_OFF, &c.offset, sizeof c.offset),
        0)
        << std::strerror(errno);
  }
  const auto offset = [fd = sv[0]] {
    int off = -2;
    socklen_t len = sizeof off;
    getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &off, &len);
    return off;
  };
  Scratch tmp;
  if (command.size() > 1) {
    // qemu-user knows no SO_PEEK_OFF, so that the program cannot tell where
    // a look would start, and reads the socket.
    EXPECT_EQ(run_on(sv[0], Sink::File, tmp).out, "5");
    close(sv[0]);
    GTEST_SKIP() << "the launcher does not pass SO_PEEK_OFF on";
  }
  std::vector<std::string> outs;
  std::vector<int> offsets;
  for (int i = 0; i < 2; ++i) {
    const Result r = run_on(sv[0], Sink::File, tmp);
    outs.push_back(r.out);
    EXPECT_EQ(r.err, "");
    offsets.push_back(offset());
  }
  EXPECT_EQ(outs, (std::vector<std::string>{"5", "3"}));
  EXPECT_EQ(offsets, (std::vector<int>{c.after_first, c.after_second}));
  // Read as the next reader would, from the front.
  const int off = -1;
  setsockopt(sv[0], SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off);
  EXPECT_EQ(rest_of(sv[0]), " rest");
  close(sv[0]);
}

const PeekOffset peek_offsets[] = {
    {"Off", -1, -1, -1},         {"AtTheFront", 0, 0, 0},
    {"InTheFirstPair", 2, 0, 0}, {"InTheSecondPair", 7, 2, 0},
    {"PastTheEnd", 100, 95, 90},
};

INSTANTIATE_TEST_SUITE_P(Input, SocketPeekOffset,
                         testing::ValuesIn(peek_offsets),
                         [](const auto &info) { return info.param.name; });

// A TCP connection reset by its peer when only part of the pair has come is
// a failure to read, not the end of the input.
TEST(TcpReset, IsAReadError) {
  if (windows)
    GTEST_SKIP() << "wine takes no socket for a Windows program's input";
  int fds[2] = {-1, -1};
  ASSERT_TRUE(tcp_pair(fds)) << std::strerror(errno);
  ASSERT_EQ(write(fds[1], "0 10", 4), 4);
  const linger reset{1, 0};
  ASSERT_EQ(setsockopt(fds[1], SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0)
      << std::strerror(errno);
  close(fds[1]);
  Scratch tmp;
  const Result r = run_on(fds[0], Sink::File, tmp);
  close(fds[0]);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bin2dec: read error: Connection reset by peer\n");
  EXPECT_EQ(r.status, 1);
}

// With standard output standard input's own read-write file, as in
// "{ bin2dec; bin2dec; } <>f >&0", the input stays whole, each answer goes
// after it, and the next run still starts just past the numeral before.
struct Shared {
  const char *name;
  std::string input;
  // One run each, in turn.
  std::vector<std::string> errs;
  // What the next reader of the shared offset gets, and the file.
  std::string rest, file;
  // A limit on the size of the files that the program writes, if not 0.
  int fsize = 0;
};

std::ostream &operator<<(std::ostream &os, const Shared &c) {
  return os << c.name;
}

class SharedFile : public testing::TestWithParam<Shared> {};

TEST_P(SharedFile, AnswersAfterTheInput) {
  const Shared &c = GetParam();
  if (windows)
    GTEST_SKIP()
        << "the Windows build writes where standard output's offset is";
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << c.input;
  const int fd = open(tmp.path("in").c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG.
  std::vector<std::string> prefix;
  if (c.fsize > 0)
    prefix = {"prlimit", "--fsize=" + std::to_string(c.fsize), "sh",
              "-c",      "trap '' XFSZ; exec \"$@\"",          "sh"};
  for (const auto &want : c.errs) {
    const Result r = run_on(fd, Sink::File, tmp, {}, prefix, fd);
    EXPECT_EQ(r.err, want);
    EXPECT_EQ(r.status, want.empty() ? 0 : 1) << want;
  }
  EXPECT_EQ(rest_of(fd), c.rest);
  close(fd);
  EXPECT_EQ(slurp(tmp.path("in")), c.file);
}

const Shared shared[] = {
    {"TwoRuns", "1 101 7 11\n", {"", ""}, "\n53", "1 101 7 11\n53"},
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
};

INSTANTIATE_TEST_SUITE_P(Output, SharedFile, testing::ValuesIn(shared),
                         [](const auto &info) { return info.param.name; });

// Standard input and output on two file systems, in files with the same
// inode number: two new tmpfs mounts, in a mount namespace of the test's
// own, number their files alike. The output is not the input's file, and
// takes the answer where its offset is, at its start, not at its end.
TEST(OtherDevice, SameInodeIsAnotherFile) {
  if (windows)
    GTEST_SKIP() << "a Windows build has no inode numbers";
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
  const Result r =
      run_on(-1, Sink::File, tmp, {},
             {"unshare", "-rm", "sh", "-c", script, "sh", a, b}, -1);
  rmdir(a.c_str());
  rmdir(b.c_str());
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "0\n5x");
}

// The reader's block is not on the stack, so a small stack is enough.
TEST(SmallStack, Answers) {
  if (windows || command.size() > 1)
    GTEST_SKIP() << "a launcher's own stack is not the program's";
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << "7 101";
  const int in = open(tmp.path("in").c_str(), O_RDONLY);
  ASSERT_GE(in, 0) << std::strerror(errno);
  const Result r =
      run_on(in, Sink::File, tmp, {}, {"prlimit", "--stack=65536"});
  close(in);
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
}

// A line typed at a terminal is taken whole: what follows the numeral on it
// is not handed to the shell as a command.
TEST(Terminal, TakesTheLineWhole) {
  if (windows)
    GTEST_SKIP() << "a Windows build under wine has no pseudo-terminal";
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0)
      << std::strerror(errno);
  const std::string line = "7 101 rm -rf x\n";
  ASSERT_EQ(write(master, line.data(), line.size()),
            static_cast<ssize_t>(line.size()));
  Scratch tmp;
  const Result r = run_on(slave, Sink::File, tmp);
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  char left[64];
  EXPECT_EQ(read(slave, left, sizeof left), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(slave);
  close(master);
}

// What fd gives until its end, or until the deadline: a bound that only
// catches a program that waits for what it does not need, generous for
// slow machines and emulators.
std::string read_until(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string got;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
      break;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0)
      break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

// Standard output a non-blocking pipe that is full when the program writes:
// it waits until the reader makes room, and the answer arrives whole.
TEST(NonBlockingOutput, FullPipeWaitedFor) {
  int out[2], in[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0) << std::strerror(errno);
  fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  std::size_t filled = 0;
  const std::string chunk(4096, 'x');
  for (ssize_t n; (n = write(out[1], chunk.data(), chunk.size())) > 0;)
    filled += static_cast<std::size_t>(n);
  ASSERT_EQ(errno, EAGAIN);
  // The input's writer stays: what the program waits for is its output.
  ASSERT_EQ(write(in[1], "7 101\n", 6), 6);
  Scratch tmp;
  const pid_t pid = start_on(in[0], Sink::File, tmp, {}, {}, out[1]);
  close(in[0]);
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string got = read_until(out[0], std::chrono::steady_clock::now() +
                                                 std::chrono::seconds(30));
  close(in[1]);
  close(out[0]);
  EXPECT_EQ(finish(pid), 0);
  EXPECT_EQ(got.size(), filled + 1);
  EXPECT_EQ(got.substr(std::min(filled, got.size())), "5");
  EXPECT_EQ(slurp(tmp.path("err")), "");
}

// Where live input comes from: a pipe, a non-blocking one, or a
// pseudo-terminal in canonical mode, as a shell leaves it, where what is typed
// reaches the program a line at a time and Ctrl-D on a line of its own is the
// end of the input, with the terminal still there after it.
enum class Live { Pipe, NonBlocking, Terminal };

// Runs the program on live input, writes the pieces into it, each after the
// pause, closes the writer's end if told to, and returns what the program
// wrote by the time it exited. The bound is only there so that a program that
// waits for input it does not need fails rather than hangs, and is generous
// for slow machines and emulators.
Result
converse(Live live, const std::vector<std::string> &pieces, bool close_input,
         std::chrono::milliseconds pause = std::chrono::milliseconds(100)) {
  int in[2];
  if (live == Live::Terminal
          ? openpty(&in[1], &in[0], nullptr, nullptr, nullptr) != 0
          : pipe(in) != 0) {
    ADD_FAILURE() << "pipe or pseudo-terminal: " << std::strerror(errno);
    return {"", "", -1};
  }
  // The flag belongs to the pipe, so the program's end has it too.
  if (live == Live::NonBlocking)
    fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  const int to = in[1];
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {"", "", -1};
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  for (const int fd : {in[0], to, out[0], out[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  const pid_t pid = spawn(fa, {});
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);

  for (const auto &piece : pieces) {
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(write(to, piece.data(), piece.size()),
              static_cast<ssize_t>(piece.size()));
  }
  if (close_input)
    close(to);

  // Standard output reaches its end when the program exits.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string got = read_until(out[0], deadline);
  int wstatus = 0;
  pid_t done = 0;
  rusage ru{};
  while (pid > 0 && (done = wait4(pid, &wstatus, WNOHANG, &ru)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (pid > 0 && done == 0) {
    kill(pid, SIGKILL);
    wait4(pid, &wstatus, 0, &ru);
  }
  if (!close_input)
    close(to);
  close(out[0]);
  EXPECT_EQ(done, pid) << "still running when the answer was due";
  const auto seconds = [](const timeval &t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {got, "", decode(wstatus),
          seconds(ru.ru_utime) + seconds(ru.ru_stime)};
}

// One row: the pieces written, whether the writer then closes its end, and
// what the program must answer, at once, while the writer may still be there.
struct Conversation {
  const char *name;
  Live live;
  std::vector<std::string> pieces;
  bool close_input;
  std::string out;
};

std::ostream &operator<<(std::ostream &os, const Conversation &c) {
  return os << c.name;
}

class LiveInput : public testing::TestWithParam<Conversation> {};

TEST_P(LiveInput, AnsweredAtOnce) {
  const Conversation &c = GetParam();
  if (windows && c.live == Live::Terminal)
    GTEST_SKIP() << "a Windows build under wine has no pseudo-terminal";
  const Result r = converse(c.live, c.pieces, c.close_input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, 0);
}

// bin2dec reads no further than the numeral, and a non-blocking pipe with
// nothing in it yet is not the end of the input.
const Conversation conversations[] = {
    {"PipeLineWhileOpen", Live::Pipe, {"7 1010101\n"}, false, "85"},
    // A CR is white space that needs no byte after it.
    {"PipeCarriageReturnWhileOpen", Live::Pipe, {"7 101\r"}, false, "5"},
    {"NonBlockingPieces", Live::NonBlocking, {"7 1", "01"}, true, "5"},
    {"NonBlockingWhileOpen", Live::NonBlocking, {"7 101\n"}, false, "5"},
    {"NonBlockingPiecesWhileOpen",
     Live::NonBlocking,
     {"7 1", "01\n"},
     false,
     "5"},
    {"TerminalLine", Live::Terminal, {"7 1010101\n"}, false, "85"},
    {"TerminalTwoLines", Live::Terminal, {"7\n", "101\n"}, false, "5"},
    // Ctrl-D after "7" hands the 7 over; Ctrl-D again ends the input, for
    // good: nothing more is read from the terminal.
    {"TerminalEndIsFinal", Live::Terminal, {"7", "\x04", "\x04"}, false, "0"},
};

INSTANTIATE_TEST_SUITE_P(Live, LiveInput, testing::ValuesIn(conversations),
                         [](const auto &info) { return info.param.name; });

// Waiting on an empty non-blocking pipe costs no processor time: a second's
// wait adds well under a tenth of it to what the same run costs with the
// input there from the start (which covers an emulator's own start-up).
TEST(NonBlockingInput, WaitIsIdle) {
  const auto wait = std::chrono::seconds(1);
  const Result at_once = converse(Live::NonBlocking, {"7 101\n"}, false,
                                  std::chrono::milliseconds(0));
  const Result waited = converse(Live::NonBlocking, {"7 101\n"}, false, wait);
  EXPECT_EQ(at_once.out, "5");
  EXPECT_EQ(waited.out, "5");
  EXPECT_LT(waited.cpu - at_once.cpu, 0.1)
      << "used " << waited.cpu << " s of processor time waiting, against "
      << at_once.cpu << " s without the wait";
}

// Failures that only the system makes, injected into the program's own
// system calls. strace's fault injection fails the calls named on the
// file that -P names, standard input's or standard output's, and no others
// (the dynamic loader's reads, say). It needs a program whose system calls
// are its own, not an emulator's: a native Linux one, run with no launcher.
// What -P names: the input file, the output file, or a FIFO that is the
// input. FifoCalls (a FIFO) and Socket (a Unix stream socket) name nothing:
// the calls injected are ones that no other part of the program makes.
enum class Traced { Input, Output, Fifo, FifoCalls, Socket };

struct Fault {
  const char *name;
  std::string input;
  std::vector<std::string> inject;
  Traced traced;
  std::string out;
  std::string err = "";
  int status = 0;
  // What the next reader of the input gets, where the case says.
  const char *rest = nullptr;
};

std::ostream &operator<<(std::ostream &os, const Fault &c) {
  return os << c.name;
}

// Why a test of system calls cannot run on this build's program, or "".
std::string unfit_for_faults() {
  if (windows || command.size() > 1)
    return "the program runs under a launcher, whose system calls these are";
  if (std::string(BIN2DEC_STRACE).empty())
    return "strace was not found when the tests were configured";
  return "";
}

// Text as a program built against musl gives it, whose reasons are worded
// otherwise.
std::string musl_reasons(std::string s) {
  const std::pair<std::string, std::string> reasons[] = {
      {"Input/output error", "I/O error"},
      {"Cannot allocate memory", "Out of memory"}};
  for (const auto &[glibc, musl] : reasons)
    if (const auto at = s.find(glibc); at != std::string::npos)
      s.replace(at, glibc.size(), musl);
  return s;
}

// The case's input, all of it there and its writer gone: in the file in, a
// FIFO, or a Unix stream socket.
int open_traced(const Fault &c, const Scratch &tmp) {
  if (c.traced == Traced::Socket) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      return -1;
    EXPECT_EQ(write(sv[1], c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    close(sv[1]);
    return sv[0];
  }
  if (c.traced != Traced::Fifo && c.traced != Traced::FifoCalls)
    return open(tmp.path("in").c_str(), O_RDONLY);
  const std::string fifo = tmp.path("fifo");
  if (mkfifo(fifo.c_str(), 0600) != 0)
    return -1;
  const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int to = open(fifo.c_str(), O_WRONLY);
  if (in < 0 || to < 0)
    return -1;
  // Room for inputs of more than one of the program's blocks.
  fcntl(to, F_SETPIPE_SZ, 1 << 20);
  EXPECT_EQ(write(to, c.input.data(), c.input.size()),
            static_cast<ssize_t>(c.input.size()));
  close(to);
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
  return in;
}

class InjectedFault : public testing::TestWithParam<Fault> {};

TEST_P(InjectedFault, Reported) {
  const Fault &c = GetParam();
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << c.input;
  // LeakSanitizer, where it is built in, cannot work under a tracer.
  const char *asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> strace = {BIN2DEC_STRACE, "-qq", "-o", "/dev/null"};
  strace.push_back("-E");
  strace.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                   ":detect_leaks=0");
  if (c.traced != Traced::Socket && c.traced != Traced::FifoCalls) {
    strace.push_back("-P");
    strace.push_back(tmp.path(c.traced == Traced::Input    ? "in"
                              : c.traced == Traced::Output ? "out"
                                                           : "fifo"));
  }
  for (const auto &e : c.inject) {
    strace.push_back("-e");
    strace.push_back(e);
  }
  const int in = open_traced(c, tmp);
  ASSERT_GE(in, 0) << std::strerror(errno);
  const Result r = run_on(in, Sink::File, tmp, {}, strace);
  const std::string rest = rest_of(in);
  close(in);
  EXPECT_EQ(r.out, c.out);
  EXPECT_TRUE(r.err == c.err || r.err == musl_reasons(c.err)) << r.err;
  EXPECT_EQ(r.status, c.status);
  if (c.rest) {
    EXPECT_EQ(rest, c.rest);
  }
}

// Interrupted and would-block reads, looks and writes are tried again; a
// look that is refused falls back to reading; a read that fails ends the run
// with nothing written; a failed write or close of standard output, whatever
// was written, is a write error.
const Fault faults[] = {
    {.name = "TeeInterrupted",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EINTR:when=1"},
     .traced = Traced::Fifo,
     .out = "5",
     .rest = " rest"},
    {.name = "TeeWouldBlock",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EAGAIN:when=1"},
     .traced = Traced::Fifo,
     .out = "5",
     .rest = " rest"},
    // Read as any program that reads in blocks: the rest is consumed.
    {.name = "TeeUnsupported",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=ENOSYS"},
     .traced = Traced::Fifo,
     .out = "5",
     .rest = ""},
    {.name = "TeeRefused",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EINVAL"},
     .traced = Traced::Fifo,
     .out = "5",
     .rest = ""},
    {.name = "NoDescriptorForTee",
     .input = "7 101 rest",
     .inject = {"inject=pipe2:error=EMFILE"},
     .traced = Traced::FifoCalls,
     .out = "5",
     .rest = ""},
    // A whole block is taken by splice into /dev/null, or else read.
    {.name = "SpliceRefused",
     .input = std::string(70000, ' ') + "7 101 rest",
     .inject = {"inject=splice:error=EINVAL"},
     .traced = Traced::Fifo,
     .out = "5",
     .rest = " rest"},
    // Refused by a sandbox, as a system call that it does not allow.
    {.name = "TeeForbidden",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EPERM"},
     .traced = Traced::Fifo,
     .out = "5",
     .rest = ""},
    {.name = "TeeFails",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EIO:when=1"},
     .traced = Traced::Fifo,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // A whole block that cannot be spliced away, nor read.
    {.name = "DropFails",
     .input = std::string(70000, ' ') + "7 101 rest",
     .inject = {"inject=splice:error=EINVAL", "inject=read:error=EIO:when=1"},
     .traced = Traced::Fifo,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // The bytes looked at cannot be taken.
    {.name = "TakeFails",
     .input = "7 101 rest",
     .inject = {"inject=splice:error=EIO"},
     .traced = Traced::Fifo,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    {.name = "RecvInterrupted",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EINTR:when=1"},
     .traced = Traced::Socket,
     .out = "5",
     .rest = " rest"},
    {.name = "RecvWouldBlock",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EAGAIN:when=1"},
     .traced = Traced::Socket,
     .out = "5",
     .rest = " rest"},
    {.name = "RecvRefused",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EOPNOTSUPP"},
     .traced = Traced::Socket,
     .out = "5",
     .rest = ""},
    {.name = "RecvFails",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=ECONNRESET:when=1"},
     .traced = Traced::Socket,
     .out = "",
     .err = "bin2dec: read error: Connection reset by peer\n",
     .status = 1},
    // The second getsockopt asks for the peek offset: a kind of socket
    // with none is looked at from the front; where the option is unknown,
    // where a look would start cannot be told, and the socket is read.
    {.name = "NoPeekOffset",
     .input = "7 101 rest",
     .inject = {"inject=getsockopt:error=EOPNOTSUPP:when=2"},
     .traced = Traced::Socket,
     .out = "5",
     .rest = " rest"},
    {.name = "PeekOffsetUnknown",
     .input = "7 101 rest",
     .inject = {"inject=getsockopt:error=ENOPROTOOPT:when=2"},
     .traced = Traced::Socket,
     .out = "5",
     .rest = ""},
    {.name = "PollFails",
     .input = "7 101",
     .inject = {"inject=read:error=EAGAIN:when=1",
                "inject=poll,ppoll:error=ENOMEM:when=1"},
     .traced = Traced::Input,
     .out = "",
     .err = "bin2dec: read error: Cannot allocate memory\n",
     .status = 1},
    {.name = "InputStatFails",
     .input = "7 101",
     .inject = {"inject=fstat,newfstatat,statx:error=EIO"},
     .traced = Traced::Input,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // Not known not to be the input's own file, it is not written.
    {.name = "OutputStatFails",
     .input = "7 101",
     .inject = {"inject=fstat,newfstatat,statx:error=EIO"},
     .traced = Traced::Output,
     .out = "",
     .err = "bin2dec: write error: Input/output error\n",
     .status = 1},
    // A file that cannot seek back keeps what was read taken.
    {.name = "SeekRefused",
     .input = "7 101 rest",
     .inject = {"inject=lseek:error=ESPIPE"},
     .traced = Traced::Input,
     .out = "5",
     .rest = ""},
    {.name = "SeekFails",
     .input = "7 101 rest",
     .inject = {"inject=lseek:error=EIO"},
     .traced = Traced::Input,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    {"WriteWouldBlock",
     "7 101",
     {"inject=write,writev:error=EAGAIN:when=1"},
     Traced::Output,
     "5"},
    {"ReadInterrupted",
     "7 101",
     {"inject=read:error=EINTR:when=1"},
     Traced::Input,
     "5"},
    {"ReadWouldBlockPollInterrupted",
     "7 101",
     {"inject=read:error=EAGAIN:when=1",
      "inject=poll,ppoll:error=EINTR:when=1"},
     Traced::Input,
     "5"},
    {"ReadFailsAfterBytes",
     "7 1",
     {"inject=read:error=EIO:when=2"},
     Traced::Input,
     "",
     "bin2dec: read error: Input/output error\n",
     1},
    {"WriteFails",
     "7 101",
     {"inject=write,writev:error=EIO"},
     Traced::Output,
     "",
     "bin2dec: write error: Input/output error\n",
     1},
    {"CloseInterrupted",
     "7 101",
     {"inject=close:error=EINTR"},
     Traced::Output,
     "5"},
    {"CloseFails",
     "7 101",
     {"inject=close:error=EIO"},
     Traced::Output,
     "5",
     "bin2dec: write error: Input/output error\n",
     1},
};

INSTANTIATE_TEST_SUITE_P(Strace, InjectedFault, testing::ValuesIn(faults),
                         [](const auto &info) { return info.param.name; });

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

// With standard output unbuffered, printf itself meets the full device, and
// only the stream's error flag tells of it.
TEST(UnbufferedOutput, DeviceFull) {
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  if (!dynamic(command[0]))
    GTEST_SKIP() << "a static program cannot be made unbuffered by stdbuf";
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << "7 101";
  const int in = open(tmp.path("in").c_str(), O_RDONLY);
  ASSERT_GE(in, 0) << std::strerror(errno);
  const Result r = run_on(in, Sink::DevFull, tmp, {}, {"stdbuf", "-o0"});
  close(in);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bin2dec: write error: No space left on device\n");
  EXPECT_EQ(r.status, 1);
}

// A read of a socket with a receive timeout fails with EINTR when the
// process is stopped and continued, as Ctrl-Z and fg do, with no handler of
// its own: it is read again, and the answer is as usual.
TEST(StoppedAndContinued, SocketWithTimeout) {
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  // Close-on-exec, so that the program holds no writer's end of its own.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0)
      << std::strerror(errno);
  const timeval timeout{20, 0};
  ASSERT_EQ(
      setsockopt(sv[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0)
      << std::strerror(errno);
  Scratch tmp;
  const pid_t pid = start_on(sv[0], Sink::File, tmp);
  close(sv[0]);
  ASSERT_GT(pid, 0);

  // Stopped only once it sleeps, in its read.
  const auto asleep = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto paren = line.rfind(')');
    return paren != std::string::npos && line.compare(paren, 3, ") S") == 0;
  };
  for (int i = 0; i < 2000 && !asleep(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(asleep()) << "never waited for its input";
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(write(sv[1], "7 101", 5), 5);
  close(sv[1]);
  const int status = finish(pid);
  EXPECT_EQ(slurp(tmp.path("out")), "5");
  EXPECT_EQ(slurp(tmp.path("err")), "");
  EXPECT_EQ(status, 0);
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // A program that exits early must fail its case, not end the driver when
  // the case writes into the pipe it has left.
  std::signal(SIGPIPE, SIG_IGN);
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--windows") == 0) {
    windows = true;
    eol = "\r\n";
    ++i;
  }
  if (windows && i + 1 < argc && std::strcmp(argv[i], "--pipe") == 0) {
    windows_pipe_program = argv[i + 1];
    i += 2;
  }
  if (i < argc)
    command.assign(argv + i, argv + argc);
  return RUN_ALL_TESTS();
}
