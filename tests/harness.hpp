// The suite's harness: running the program (this build's, or the command
// named in its place) on exact input and reading back what it did; the media
// that standard input can be (files, pipes, sockets, a Windows pipe) and the
// feeder that writes into them; each case's scratch folder. Every test file
// of the suite includes it; main.cpp reads the command line into it.

#ifndef BIN2DEC_HARNESS_HPP
#define BIN2DEC_HARNESS_HPP

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

extern char **environ;

namespace suite {

inline std::vector<std::string> command = {BIN2DEC_PATH};
inline bool windows = false;
inline std::string windows_pipe_program;
inline std::string windows_faults_program;
// How the program ends a line of text: a Windows build, whose standard error
// is in text mode, ends it with CR LF.
inline std::string eol = "\n";

struct Result {
  std::string out;
  std::string err;
  int status;
  // The processor time that the program used, user and system, in seconds.
  double cpu = 0;
};

// Where standard output goes.
enum class Sink { File, DevFull, Closed };

inline std::string slurp(const std::string &path) {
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
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string path(const char *name) const { return dir + "/" + name; }

private:
  std::string dir;
};

// The exit status, or 128 plus the signal that ended the process.
inline int decode(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Starts the program (or what cmd names in its place), after the words of
// prefix (a tracer, say), in a process group of its own, so that all of it
// can be stopped at once. The actions in fa come first.
inline pid_t spawn(posix_spawn_file_actions_t &fa,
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

  // With only the descriptors that the case gives it, whatever the test
  // runner left open: a limit on descriptors counts from there.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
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
inline std::string rest_of(int fd) {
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
inline int finish(pid_t pid,
                  std::chrono::seconds bound = std::chrono::seconds(30)) {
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

// How a run is started: its standard input on the descriptor in, which
// stays open here, sharing its offset with the program's (closed if -1);
// standard output as sink says, or on the descriptor out; the words of
// prefix before the program (a tracer, say), and its arguments; and the
// program, this build's or the command named in its place.
struct Start {
  int in = -1;
  Sink sink = Sink::File;
  int out = -1;
  std::vector<std::string> prefix = {};
  std::vector<std::string> args = {};
  std::vector<std::string> cmd = command;
};

// Starts the program as s says, with standard error into tmp's err.
inline pid_t start_on(const Scratch &tmp, const Start &s) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (s.in < 0)
    posix_spawn_file_actions_addclose(&fa, 0);
  else if (s.in != 0)
    posix_spawn_file_actions_adddup2(&fa, s.in, 0);
  if (s.out >= 0)
    posix_spawn_file_actions_adddup2(&fa, s.out, 1);
  else if (s.sink == Sink::File)
    posix_spawn_file_actions_addopen(&fa, 1, tmp.path("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  else if (s.sink == Sink::DevFull)
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
  else
    posix_spawn_file_actions_addclose(&fa, 1);
  posix_spawn_file_actions_addopen(&fa, 2, tmp.path("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (s.in > 2)
    posix_spawn_file_actions_addclose(&fa, s.in);
  if (s.out > 2 && s.out != s.in)
    posix_spawn_file_actions_addclose(&fa, s.out);
  const pid_t pid = spawn(fa, s.args, s.prefix, s.cmd);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Runs the program once, as start_on starts it, and returns what it did.
inline Result run_on(const Scratch &tmp, const Start &s) {
  const pid_t pid = start_on(tmp, s);
  if (pid < 0)
    return {"", "", -1};
  const int status = finish(pid);
  return {slurp(tmp.path("out")), slurp(tmp.path("err")), status};
}

// The name of a parameterised case: its row's name, or its parameter as
// operator<< writes it; a row on a medium is the row's name, "On" and the
// medium's.
struct CaseName {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T> &info) const {
    return of(info.param);
  }
  template <class T> static std::string of(const T &p) {
    if constexpr (requires { p.name; }) {
      return std::string(p.name);
    } else {
      std::ostringstream os;
      os << p;
      return os.str();
    }
  }
  template <class A, class B> static std::string of(const std::tuple<A, B> &p) {
    return of(std::get<0>(p)) + "On" + of(std::get<1>(p));
  }
};

// Text as the program writes it: its lines end in eol.
inline std::string text(const std::string &s) {
  std::string r;
  for (const char ch : s)
    r += ch == '\n' ? eol : std::string(1, ch);
  return r;
}

inline std::string repeat(const std::string &s, std::size_t times) {
  std::string r;
  r.reserve(s.size() * times);
  while (times-- > 0)
    r += s;
  return r;
}

// Every medium that the suite gives the program as its standard input, the
// one list that the suite's files take theirs from: a file of the input
// bytes; a pipe, a non-blocking one, one in packet mode (each write a packet,
// where a read shorter than a packet loses the rest of it), a FIFO (a named
// pipe); a Unix stream socket, a non-blocking one, one whose peek offset is
// on (at 2), a TCP connection on loopback; a Unix sequenced-packet socket
// (each write a record, which a read takes whole); a pseudo-terminal; what
// cannot be read (/dev/null, a folder, a closed descriptor, a file open only
// for writing); or, for a Windows build, a pipe that Windows made, which the
// suite's Windows program writes into: an anonymous one, as cmd's | makes
// it, a named pipe in byte mode or in message mode (each write a message),
// or the server's end of a named pipe whose client connects only once the
// program has started, whose client has connected before, or whose client
// has connected, written and gone before. The Windows ones stay last, in
// that order.
enum class Medium {
  File,
  Pipe,
  NonBlocking,
  Packet,
  Fifo,
  Socket,
  NonBlockingSocket,
  SocketPeekOffset,
  Tcp,
  SeqPacket,
  Terminal,
  DevNull,
  Directory,
  Closed,
  WriteOnly,
  WinPipe,
  WinNamedPipe,
  WinMessagePipe,
  WinListeningPipe,
  WinConnectedPipe,
  WinClientGonePipe
};

inline std::ostream &operator<<(std::ostream &os, Medium m) {
  const char *names[] = {"File",
                         "Pipe",
                         "NonBlockingPipe",
                         "PacketPipe",
                         "NamedPipe",
                         "Socket",
                         "NonBlockingSocket",
                         "SocketPeekOffset",
                         "Tcp",
                         "SeqPacketSocket",
                         "Terminal",
                         "DevNull",
                         "Directory",
                         "Closed",
                         "WriteOnly",
                         "WinPipe",
                         "WinNamedPipe",
                         "WinMessagePipe",
                         "WinListeningPipe",
                         "WinConnectedPipe",
                         "WinClientGonePipe"};
  return os << names[static_cast<int>(m)];
}

// Whether the medium is a pipe that Windows made.
inline bool windows_made(Medium m) { return m >= Medium::WinPipe; }

inline bool is_socket(Medium m) {
  return m == Medium::Socket || m == Medium::NonBlockingSocket ||
         m == Medium::SocketPeekOffset || m == Medium::Tcp ||
         m == Medium::SeqPacket;
}

// The peek offset that Medium::SocketPeekOffset starts with.
constexpr int start_offset = 2;

// Why the Windows pipe cannot be had for the case, or "".
inline std::string no_windows_pipe() {
  if (!windows)
    return "a pipe that Windows made needs the Windows build";
  if (windows_pipe_program.empty())
    return "no Windows pipe program was named (--pipe)";
  return "";
}

// Why this build's program cannot be given the medium here, or "": the
// reason that a case on it is skipped with.
inline std::string unavailable(Medium m) {
  if (windows_made(m))
    return no_windows_pipe();
  if (windows && is_socket(m))
    return "wine takes no socket for a Windows program's input";
  if (windows && m == Medium::Terminal)
    return "a Windows build under wine has no pseudo-terminal";
  return "";
}

// A TCP connection on loopback: the accepted end, to read from, and the
// connecting one.
inline bool tcp_pair(int fds[2]) {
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

// Makes the medium's descriptors for a run: in, for the program, which
// stays open here (-1 where it is to be closed), and writer, the end that
// its bytes are written into, where it has one (a pipe's or a FIFO's
// writing end, a socket's other end, a terminal's master). A file holds
// bytes already, and has no writer; nor has what cannot be read. False,
// with errno set, where the medium cannot be made; the Windows ones are the
// suite's Windows program's to make.
inline bool open_medium(Medium m, const Scratch &tmp, const std::string &bytes,
                        int &in, int &writer) {
  in = writer = -1;
  int p[2] = {-1, -1};
  bool ok = false;
  switch (m) {
  case Medium::File:
  case Medium::WriteOnly:
    std::ofstream(tmp.path("in"), std::ios::binary) << bytes;
    in = m == Medium::File ? open(tmp.path("in").c_str(), O_RDONLY)
                           : open(tmp.path("in").c_str(), O_WRONLY | O_APPEND);
    return in >= 0;
  case Medium::DevNull:
    return (in = open("/dev/null", O_RDONLY)) >= 0;
  case Medium::Directory:
    return (in = open("/", O_RDONLY | O_DIRECTORY)) >= 0;
  case Medium::Closed:
    return true;
  case Medium::Fifo: {
    const std::string fifo = tmp.path("fifo");
    if (mkfifo(fifo.c_str(), 0600) != 0 ||
        (in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK)) < 0 ||
        (writer = open(fifo.c_str(), O_WRONLY)) < 0)
      return false;
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  case Medium::Pipe:
  case Medium::NonBlocking:
  case Medium::Packet:
    ok = pipe2(p, O_CLOEXEC | (m == Medium::Packet ? O_DIRECT : 0)) == 0;
    break;
  case Medium::Socket:
  case Medium::NonBlockingSocket:
  case Medium::SocketPeekOffset:
    ok = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) == 0;
    if (ok && m == Medium::SocketPeekOffset)
      ok = setsockopt(p[0], SOL_SOCKET, SO_PEEK_OFF, &start_offset,
                      sizeof start_offset) == 0;
    break;
  case Medium::Tcp:
    ok = tcp_pair(p);
    break;
  case Medium::SeqPacket:
    ok = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, p) == 0;
    break;
  case Medium::Terminal:
    ok = openpty(&p[1], &p[0], nullptr, nullptr, nullptr) == 0;
    break;
  default:
    errno = ENOTSUP;
    return false;
  }
  // The flag belongs to the pipe or the socket, so the program's end has it
  // too.
  if (ok && (m == Medium::NonBlocking || m == Medium::NonBlockingSocket))
    fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  in = p[0];
  writer = p[1];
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
    std::string all;
    for (const auto &piece : pieces)
      all += piece;
    int w = -1;
    const bool ok = open_medium(medium, tmp, all + later, fd, w);
    EXPECT_TRUE(ok) << medium << ": " << std::strerror(errno);
    if (!ok || w < 0)
      return;
    writer = std::thread([w, pieces, later] {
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

// How the suite's Windows program ends a case, and where each run's answer
// goes.
struct WindowsEnd {
  // The runs' standard output a file, not a pipe.
  bool to_file = false;
  // A named pipe disconnected, not closed, once its pieces are taken.
  bool disconnect = false;
  // The Windows program in place of the one under test.
  std::string program = "";
};

// Starts the Windows program runs times in turn on a pipe that Windows made:
// the suite's Windows program writes the pieces into it, each pause after
// the pipe has been emptied of the last, and closes its end then or, with
// hold, once the runs are over. Its report goes to tmp's out.
inline pid_t start_windows_pipe(const Scratch &tmp,
                                const std::vector<std::string> &pieces,
                                int runs, int pause_ms, bool hold,
                                Medium medium = Medium::WinPipe,
                                const WindowsEnd &end = {}) {
  {
    std::ofstream c(tmp.path("in"), std::ios::binary);
    c << runs << ' ' << pause_ms << ' ' << (hold ? 1 : 0) << ' '
      << static_cast<int>(medium) - static_cast<int>(Medium::WinPipe) << ' '
      << (end.to_file ? 1 : 0) << ' ' << (end.disconnect ? 1 : 0) << '\n';
    for (const auto &piece : pieces)
      c << piece.size() << '\n' << piece;
  }
  // The launcher, then the pipe program, which starts the Windows program.
  std::vector<std::string> cmd(command.begin(), command.end() - 1);
  cmd.push_back(windows_pipe_program);
  cmd.push_back(end.program.empty() ? command.back() : end.program);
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
inline WindowsRuns windows_pipe_report(const Scratch &tmp, pid_t pid,
                                       int runs) {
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

inline WindowsRuns on_windows_pipe(const std::vector<std::string> &pieces,
                                   int runs, int pause_ms, bool hold,
                                   Medium medium = Medium::WinPipe) {
  Scratch tmp;
  return windows_pipe_report(
      tmp, start_windows_pipe(tmp, pieces, runs, pause_ms, hold, medium), runs);
}

// What fd gives until its end, or until the deadline: a bound that only
// catches a program that waits for what it does not need, generous for
// slow machines and emulators.
inline std::string read_until(int fd,
                              std::chrono::steady_clock::time_point deadline) {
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

// Why a test of system calls cannot run on this build's program, or "".
inline std::string unfit_for_faults() {
  if (windows || command.size() > 1)
    return "the program runs under a launcher, whose system calls these are";
  if (std::string(BIN2DEC_STRACE).empty())
    return "strace was not found when the tests were configured";
  return "";
}

// strace before the program, its log to log: LeakSanitizer, where it is
// built in, cannot work under a tracer.
inline std::vector<std::string> traced_by(const std::string &log) {
  const char *asan = std::getenv("ASAN_OPTIONS");
  return {BIN2DEC_STRACE,
          "-qq",
          "-o",
          log,
          "-E",
          std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
              ":detect_leaks=0"};
}

// Text as a program built against musl gives it, whose reasons are worded
// otherwise.
inline std::string musl_reasons(std::string s) {
  const std::pair<std::string, std::string> reasons[] = {
      {"Input/output error", "I/O error"},
      {"Cannot allocate memory", "Out of memory"}};
  for (const auto &[glibc, musl] : reasons)
    if (const auto at = s.find(glibc); at != std::string::npos)
      s.replace(at, glibc.size(), musl);
  return s;
}

} // namespace suite

#endif
