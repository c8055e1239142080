// The Linux fault sweep's runner, beside strace.hpp: one run of the
// program under strace, with the faults injected, on a row's medium and
// output, and how much of its input a run had consumed when its fault came.

#ifndef BIN2DEC_HARNESS_LINUX_SWEEP_HPP
#define BIN2DEC_HARNESS_LINUX_SWEEP_HPP

#include "strace.hpp"
#include "sweep.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace suite {

// The calls that the program makes of its own, by the names that strace
// gives them here.
inline const char *const traced =
    "trace=read,recvfrom,tee,splice,poll,ppoll,open,openat,write,pwrite64,"
    "close,pipe2,getsockopt,setsockopt,lseek,fstat,newfstatat,statx,fstatfs,"
    "fcntl";

// Whether the program that strace, pid, runs is waiting in poll.
inline bool polling(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" +
                           std::to_string(pid) + "/children";
  long child = 0, call = -1;
  if (!(std::ifstream(task) >> child) ||
      !(std::ifstream("/proc/" + std::to_string(child) + "/syscall") >> call))
    return false;
#ifdef SYS_poll
  if (call == SYS_poll)
    return true;
#endif
  return call == SYS_ppoll;
}

inline Outcome run_traced(const Row &row,
                          const std::vector<std::string> &inject,
                          bool every_call = false);

// The injection that refuses a without_null row's open of /dev/null: which
// open it is, counting the C library's at start-up, a run without it says.
inline std::string null_refused(const Row &row) {
  static std::map<std::string, std::string> found;
  std::string &inject = found[name_of(row)];
  if (inject.empty()) {
    Row with = row;
    with.without_null = false;
    with.persistent = false;
    for (const Call &c : calls_of(run_traced(with, {}).log))
      if ((c.name == "open" || c.name == "openat") &&
          c.line.find("\"/dev/null\"") != std::string::npos) {
        inject =
            "inject=" + c.name + ":error=EACCES:when=" + std::to_string(c.nth);
        break;
      }
  }
  EXPECT_FALSE(inject.empty()) << "no open of /dev/null";
  return inject;
}

// Runs the program once under strace, with the injections given, on the
// row's medium and output; its log holds the calls in traced, or with
// every_call, every call that it makes.
inline Outcome run_traced(const Row &row,
                          const std::vector<std::string> &inject,
                          bool every_call) {
  Scratch tmp;
  Outcome o;
  const std::string input = text_of(row);
  const std::string log = tmp.path("log");
  std::vector<std::string> exprs = {"signal=none"};
  if (!every_call)
    exprs.push_back(traced);
  exprs.insert(exprs.end(), inject.begin(), inject.end());
  if (row.without_null)
    exprs.push_back(null_refused(row));
  const std::vector<std::string> prefix = traced_by(log, exprs);

  // The program's standard input, which stays open here, and its writer,
  // where it has one still to write.
  int in = -1, writer = -1;
  if (!open_input(row, tmp, input, in, writer) ||
      (writer < 0 && row.in != Medium::File)) {
    ADD_FAILURE() << "cannot make the input: " << std::strerror(errno);
    return o;
  }
  // Room for all of a long input before the run.
  if (writer >= 0 && !is_socket(row.in))
    fcntl(writer, F_SETPIPE_SZ, 1 << 20);
  const std::size_t now = row.two_pieces ? first_piece : input.size();
  if (writer >= 0) {
    EXPECT_EQ(write(writer, input.data(), now), static_cast<ssize_t>(now));
    if (now == input.size()) {
      close(writer);
      writer = -1;
    }
  }

  // Standard output: a pipe read here, the scratch file, or a non-blocking
  // pipe that is full when the program writes, drained late.
  int out[2] = {-1, -1};
  std::size_t filled = 0;
  if (row.out == Sink::Shared) {
    out[1] = in;
  } else if (row.out != Sink::File) {
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
    if (row.out == Sink::FullPipe)
      filled = fill_pipe(out[1]);
  }

  const pid_t pid = start_on(tmp, {.in = in, .out = out[1], .prefix = prefix});
  if (out[1] >= 0 && out[1] != in)
    close(out[1]);
  if (writer >= 0) {
    // The second piece once the program has taken the first and waits for
    // more, or has ended.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int held = 1; held > 0 && !exited(pid) &&
                       std::chrono::steady_clock::now() < deadline;) {
      if (ioctl(in, FIONREAD, &held) != 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(write(writer, input.data() + now, input.size() - now),
              static_cast<ssize_t>(input.size() - now));
    close(writer);
  }
  if (out[0] >= 0) {
    // Drained once the program waits for room, or has ended.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (row.out == Sink::FullPipe && !exited(pid) && !polling(pid) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string got = read_until(
        out[0], std::chrono::steady_clock::now() + std::chrono::seconds(30));
    close(out[0]);
    if (got.size() < filled || got.compare(0, filled, std::string(filled, 'x')))
      o.out = "(the full pipe's bytes were not kept before the answer)";
    else
      o.out = got.substr(filled);
  }
  o.status = pid > 0 ? reap(pid) : -1;
  if (row.out == Sink::File)
    o.out = slurp(tmp.path("out"));
  o.err = slurp(tmp.path("err"));
  o.log = slurp(log);
  o.left = left_open(o.log);

  if (is_socket(row.in)) {
    o.offset = peek_offset(in);
    const int off = -1;
    setsockopt(in, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off);
  }
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
  o.rest = rest_of(in);
  close(in);
  if (row.out == Sink::Shared)
    take_shared(o, tmp, input.size());
  return o;
}

// How many bytes the program had consumed from standard input when the call
// that strace failed came, from the log of that run; or, with every later
// call of its name failed too, when it ended, since a failure that changes
// nothing lets it go on.
inline std::size_t taken_before_fault(const std::string &log,
                                      bool persistent = false) {
  std::size_t taken = 0;
  for (const Call &c : calls_of(log)) {
    if (!persistent && c.line.find("(INJECTED)") != std::string::npos &&
        c.line.find("EACCES") == std::string::npos) // null_refused's
      break;
    const long r = result_of(c.line);
    if (c.fd != 0 || r <= 0)
      continue;
    if (c.name == "lseek")
      taken = static_cast<std::size_t>(r);
    else if (c.name == "read" || c.name == "splice" ||
             (c.name == "recvfrom" &&
              c.line.find("MSG_PEEK") == std::string::npos))
      taken += static_cast<std::size_t>(r);
  }
  return taken;
}

} // namespace suite

#endif
