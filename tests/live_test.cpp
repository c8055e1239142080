// Live input, written while the program runs: a terminal (a pseudo-terminal in
// canonical mode), a pipe that stays open, a non-blocking pipe that is empty
// for a while (LiveInput's rows, `conversations`), and a socket read that a
// stop and a continue interrupt. The answer must come at once, without
// waiting for input that it does not need, and waiting must cost nothing,
// on a non-blocking pipe and on a Windows pipe (WaitIsIdle, whose probe
// counts the wake-ups of wine's process).

#include "harness.hpp"

#include <pty.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace suite;

// A line typed at a terminal is taken whole: what follows the numeral on it
// is not handed to the shell as a command.
TEST(Terminal, TakesTheLineWhole) {
  if (const std::string why = unavailable(Medium::Terminal); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  int master = -1, slave = -1;
  ASSERT_TRUE(open_medium(Medium::Terminal, tmp, "", slave, master))
      << std::strerror(errno);
  const std::string line = "7 101 rm -rf x\n";
  ASSERT_EQ(write(master, line.data(), line.size()),
            static_cast<ssize_t>(line.size()));
  const Result r = run_on(tmp, {.in = slave});
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  char left[64];
  EXPECT_EQ(read(slave, left, sizeof left), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(slave);
  close(master);
}

// The Windows console, as wine makes one of a pseudo-terminal: the program
// or cmd runs on it, each line is typed a moment after the one before, and
// what the terminal shows comes back without wine's cursor sequences, with
// the status once it has ended.
Result on_console(const std::vector<std::string> &cmd,
                  const std::vector<std::string> &lines) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return {"", "", -1};
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (const int fd : {0, 1, 2})
    posix_spawn_file_actions_adddup2(&fa, slave, fd);
  const pid_t pid = spawn(fa, {}, {}, cmd);
  posix_spawn_file_actions_destroy(&fa);
  close(slave);
  std::string shown;
  const auto show = [&](std::chrono::milliseconds for_) {
    shown += read_until(master, std::chrono::steady_clock::now() + for_);
  };
  // wine's start-up, then the lines.
  show(std::chrono::seconds(3));
  for (const auto &line : lines) {
    EXPECT_EQ(write(master, line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    show(std::chrono::milliseconds(500));
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!exited(pid) && std::chrono::steady_clock::now() < deadline)
    show(std::chrono::milliseconds(50));
  const int status = pid > 0 ? reap(pid, std::chrono::seconds(1)) : -1;
  show(std::chrono::milliseconds(100));
  close(master);
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\x1b[") == 0) {
      for (i += 2; i < shown.size() &&
                   !std::isalpha(static_cast<unsigned char>(shown[i]));)
        ++i;
      continue;
    }
    text += shown[i];
  }
  return {text, "", status};
}

// The program as Windows names it: wine's Z: is the Linux root.
std::string windows_path(std::string path) {
  if (!path.empty() && path[0] == '/')
    path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// One row: what runs on the console (the program, or cmd running it twice
// in turn), the lines typed, and how the terminal's text must end.
struct Typed {
  const char *name;
  bool twice;
  std::vector<std::string> lines;
  std::string ends;
};

std::ostream &operator<<(std::ostream &os, const Typed &c) {
  return os << c.name;
}

class WindowsConsole : public testing::TestWithParam<Typed> {};

TEST_P(WindowsConsole, AnsweredAtOnce) {
  const Typed &c = GetParam();
  if (!windows)
    GTEST_SKIP() << "a Windows console needs the Windows build";
  std::vector<std::string> cmd = command;
  if (c.twice) {
    const std::string exe = windows_path(command.back());
    cmd.back() = "cmd";
    cmd.push_back("/c");
    cmd.push_back(exe + " & echo.& " + exe);
  }
  const Result r = on_console(cmd, c.lines);
  if (r.out.find(c.lines.front().substr(0, 1)) == std::string::npos)
    GTEST_SKIP() << "wine gave no console: " << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_GE(r.out.size(), c.ends.size());
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.ends.size())),
            c.ends)
      << r.out;
}

// Enter sends CR, which the console echoes as CR LF. The Ctrl-Z that ends
// typed input early is not passed on by wine's console.
const Typed typed[] = {
    {"LineOnConsole", false, {"7 101\r"}, "7 101\r\r\n5"},
    {"TwoLinesOnConsole", false, {"7\r", "101\r"}, "101\r\r\n5"},
    // The first run takes the whole line, so that the second waits for one
    // of its own.
    {"LineTakenWholeOnConsole", true, {"7 101 0 11\r", "0 1\r"}, "0 1\r\r\n1"},
};

INSTANTIATE_TEST_SUITE_P(Typed, WindowsConsole, testing::ValuesIn(typed),
                         CaseName{});

// Live input comes from a pipe, a non-blocking one, or a pseudo-terminal in
// canonical mode, as a shell leaves it, where what is typed reaches the
// program a line at a time and Ctrl-D on a line of its own is the end of the
// input, with the terminal still there after it.

// Runs the program on live input, writes the pieces into it, each after the
// pause, closes the writer's end if told to, and returns what the program
// wrote by the time it exited. The bound is only there so that a program that
// waits for input it does not need fails rather than hangs, and is generous
// for slow machines and emulators.
Result
converse(Medium live, const std::vector<std::string> &pieces, bool close_input,
         std::chrono::milliseconds pause = std::chrono::milliseconds(100),
         const std::vector<std::string> &inject = {}) {
  Scratch tmp;
  int in = -1, to = -1;
  if (!open_medium(live, tmp, "", in, to)) {
    ADD_FAILURE() << live << ": " << std::strerror(errno);
    return {"", "", -1};
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {"", "", -1};
  }
  std::vector<std::string> prefix;
  if (!inject.empty()) {
    prefix = traced_by(tmp.path("log"), inject);
  }
  const pid_t pid = start_on(tmp, {.in = in, .out = out[1], .prefix = prefix});
  close(in);
  close(out[1]);

  for (const auto &piece : pieces) {
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(write(to, piece.data(), piece.size()),
              static_cast<ssize_t>(piece.size()));
  }
  if (close_input)
    close(to);

  // Standard output reaches its end when the program exits.
  Result r{read_until(out[0], std::chrono::steady_clock::now() +
                                  std::chrono::seconds(30)),
           "", -1};
  if (pid > 0)
    r.status = reap(pid, std::chrono::seconds(30), &r.cpu);
  r.err = slurp(tmp.path("err"));
  if (!close_input)
    close(to);
  close(out[0]);
  return r;
}

// One row: the pieces written, whether the writer then closes its end, and
// what the program must answer, at once, while the writer may still be there.
struct Conversation {
  const char *name;
  Medium live;
  std::vector<std::string> pieces;
  bool close_input;
  std::string out;
  // strace's injections, if any.
  std::vector<std::string> inject = {};
};

std::ostream &operator<<(std::ostream &os, const Conversation &c) {
  return os << c.name;
}

class LiveInput : public testing::TestWithParam<Conversation> {};

TEST_P(LiveInput, AnsweredAtOnce) {
  const Conversation &c = GetParam();
  if (const std::string why = unavailable(c.live); !why.empty())
    GTEST_SKIP() << why;
  if (const std::string why = unfit_for_faults();
      !c.inject.empty() && !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Result r = converse(c.live, c.pieces, c.close_input,
                            std::chrono::milliseconds(100), c.inject);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, 0);
}

// bin2dec reads no further than the numeral, and a non-blocking pipe with
// nothing in it yet is not the end of the input.
const Conversation conversations[] = {
    {"PipeLineWhileOpen", Medium::Pipe, {"7 1010101\n"}, false, "85"},
    // A CR is white space that needs no byte after it.
    {"PipeCarriageReturnWhileOpen", Medium::Pipe, {"7 101\r"}, false, "5"},
    {"NonBlockingPipePieces",
     Medium::NonBlockingPipe,
     {"7 1", "01"},
     true,
     "5"},
    {"NonBlockingPipeWhileOpen",
     Medium::NonBlockingPipe,
     {"7 101\n"},
     false,
     "5"},
    {"NonBlockingPipePiecesWhileOpen",
     Medium::NonBlockingPipe,
     {"7 1", "01\n"},
     false,
     "5"},
    {"TerminalLine", Medium::Terminal, {"7 1010101\n"}, false, "85"},
    {"TerminalTwoLines", Medium::Terminal, {"7\n", "101\n"}, false, "5"},
    // Ctrl-D after "7" hands the 7 over; Ctrl-D again ends the input, for
    // good: nothing more is read from the terminal.
    {"TerminalEndIsFinal", Medium::Terminal, {"7", "\x04", "\x04"}, false, "0"},
    // A seek back that would block is tried again at once: waiting for the
    // terminal to hold input would wait for another line.
    {"TerminalSeekWouldBlock",
     Medium::Terminal,
     {"7 101\n"},
     false,
     "5",
     {"inject=lseek:error=EAGAIN:when=1"}},
};

INSTANTIATE_TEST_SUITE_P(Live, LiveInput, testing::ValuesIn(conversations),
                         CaseName{});

// Waiting on an empty non-blocking pipe costs no processor time: a second's
// wait adds well under a tenth of it to what the same run costs with the
// input there from the start (which covers an emulator's own start-up).
TEST(NonBlockingPipe, WaitIsIdle) {
  const auto wait = std::chrono::seconds(1);
  const Result at_once = converse(Medium::NonBlockingPipe, {"7 101\n"}, false,
                                  std::chrono::milliseconds(0));
  const Result waited =
      converse(Medium::NonBlockingPipe, {"7 101\n"}, false, wait);
  EXPECT_EQ(at_once.out, "5");
  EXPECT_EQ(waited.out, "5");
  EXPECT_LT(waited.cpu - at_once.cpu, 0.1)
      << "used " << waited.cpu << " s of processor time waiting, against "
      << at_once.cpu << " s without the wait";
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
  const pid_t pid = start_on(tmp, {.in = sv[0]});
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
  const int status = reap(pid);
  EXPECT_EQ(slurp(tmp.path("out")), "5");
  EXPECT_EQ(slurp(tmp.path("err")), "");
  EXPECT_EQ(status, 0);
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
  if (const std::string why = unavailable(Medium::WinPipe); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const pid_t pid = start_windows_pipe(tmp, {"", "7 101\n"}, 1, 2000, false);
  ASSERT_GT(pid, 0);
  const std::string name =
      std::filesystem::path(command.back()).filename().string();
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<Clock::time_point, long>> seen;
  // Until it ends, leaving it to be waited for.
  while (!exited(pid)) {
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

} // namespace
