// Running the program (this build's, or the command named in its place) on
// exact input and reading back what it did, each case in a scratch folder of
// its own; main.cpp reads the command line into the globals here.

#ifndef BIN2DEC_HARNESS_RUN_HPP
#define BIN2DEC_HARNESS_RUN_HPP

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace suite {

inline std::vector<std::string> command = {BIN2DEC_PATH};
// Whether the program runs under a launcher (an emulator, wine), which
// command names before it: the system calls are then the launcher's too.
inline bool under_launcher() { return command.size() > 1; }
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

// Where standard output goes: the scratch folder's file out, /dev/full, or
// nowhere (closed), which start_on sets up; or, which the case makes and
// gives start_on as Start::out, a pipe that the case reads, a non-blocking
// pipe that is full when the program writes (fill_pipe), or standard
// input's own file (`<>f >&0`).
enum class Sink { File, DevFull, Closed, Pipe, FullPipe, Shared };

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
// Where cpu is given, it is set to the processor time that the process
// used, user and system, in seconds.
inline int reap(pid_t pid,
                std::chrono::seconds bound = std::chrono::seconds(30),
                double *cpu = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int wstatus = 0;
  pid_t done = 0;
  rusage ru{};
  while ((done = wait4(pid, &wstatus, WNOHANG, &ru)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == pid) {
    const auto seconds = [](const timeval &t) {
      return static_cast<double>(t.tv_sec) +
             static_cast<double>(t.tv_usec) / 1e6;
    };
    if (cpu != nullptr)
      *cpu = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    return decode(wstatus);
  }
  ADD_FAILURE() << "still running after " << bound.count() << " s";
  kill(-pid, SIGKILL);
  waitpid(pid, &wstatus, 0);
  return -1;
}

// Whether the process pid has ended, leaving it to be reaped.
inline bool exited(pid_t pid) {
  siginfo_t info{};
  return pid <= 0 ||
         waitid(P_PID, static_cast<id_t>(pid), &info,
                WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid != 0;
}

// Makes the pipe whose writing end is fd non-blocking, and fills it with
// 'x' until it takes no more: how many bytes it took.
inline std::size_t fill_pipe(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t filled = 0;
  const std::string chunk(4096, 'x');
  for (ssize_t n; (n = write(fd, chunk.data(), chunk.size())) > 0;)
    filled += static_cast<std::size_t>(n);
  return filled;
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
  const int status = reap(pid);
  return {slurp(tmp.path("out")), slurp(tmp.path("err")), status};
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

// Why a case cannot have a user and mount namespace of its own here (a
// container or a chroot that forbids unshare), or "": asked once.
inline std::string no_mount_namespace() {
  static const std::string why = [] {
    Scratch tmp;
    const Result r = run_on(tmp, {.cmd = {"unshare", "-rm", "true"}});
    if (r.status == 0)
      return std::string();
    std::string err = r.err.empty() ? "unshare failed" : r.err;
    if (err.back() == '\n')
      err.pop_back();
    return "no mount namespace here (" + err + ")";
  }();
  return why;
}

} // namespace suite

#endif
