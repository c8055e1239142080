// The Windows fault sweep's runner, beside windows.hpp: one run of the
// Windows test build, whose Windows and C runtime calls go through a seam
// (windows_faults.hpp) that logs them and fails the one that it is told to,
// under wine, on a row's medium and output; the calls that the seam logged,
// and how much of its input a run had taken when its fault came.

#ifndef BIN2DEC_HARNESS_WINDOWS_SWEEP_HPP
#define BIN2DEC_HARNESS_WINDOWS_SWEEP_HPP

#include "strace.hpp"
#include "sweep.hpp"
#include "windows.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace suite {

// The calls that the seam logged, in order.
inline std::vector<Call> win_calls(const std::string &log) {
  std::vector<Call> calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Call c;
    std::string mark;
    if (words >> c.name >> c.nth >> c.result) {
      c.failed = static_cast<bool>(words >> mark) && mark == "FAILED";
      calls.push_back(c);
    }
  }
  return calls;
}

// Runs the Windows test build once, with the seam's fault given (none where
// it is empty), on the row's medium and output: a pipe that Windows made,
// through the suite's Windows pipe program, or a medium from here.
inline Outcome run_windows(const Row &row, const std::string &fault) {
  Scratch tmp;
  Outcome o;
  const std::string log = tmp.path("log");
  // The seam's environment, which wine hands on to the Windows programs.
  setenv("BIN2DEC_CALLS", ("Z:" + log).c_str(), 1);
  if (fault.empty())
    unsetenv("BIN2DEC_FAULT");
  else
    setenv("BIN2DEC_FAULT", fault.c_str(), 1);
  if (windows_made(row.in)) {
    const Medium m = row.in;
    const bool two = row.two_pieces;
    const std::vector<std::string> pieces =
        two ? std::vector<std::string>{input.substr(0, first_piece),
                                       input.substr(first_piece)}
            : std::vector<std::string>{input};
    // A client that is to come comes long after the program's first look.
    const int pause = m == Medium::WinListeningPipe ? 300 : 20;
    const pid_t pid = start_windows_pipe(
        tmp, pieces, 1, pause, false, m,
        {.to_file = row.out == Sink::File, .program = windows_faults_program});
    const WindowsRuns w = windows_pipe_report(tmp, pid, 1);
    if (w.runs.size() == 1) {
      o.status = w.runs[0].status;
      o.out = w.runs[0].out;
    }
    o.err = w.err;
    o.rest = w.rest;
  } else {
    int in = -1, writer = -1;
    EXPECT_TRUE(open_input(row, tmp, input, in, writer))
        << std::strerror(errno);
    int out[2] = {-1, -1};
    if (row.out == Sink::Pipe) {
      EXPECT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
    }
    std::vector<std::string> cmd = command;
    cmd.back() = windows_faults_program;
    const pid_t pid = start_on(
        tmp,
        {.in = in, .out = row.out == Sink::Shared ? in : out[1], .cmd = cmd});
    if (out[1] >= 0) {
      close(out[1]);
      o.out = read_until(out[0], std::chrono::steady_clock::now() +
                                     std::chrono::seconds(30));
      close(out[0]);
    }
    o.status = pid > 0 ? reap(pid) : -1;
    if (row.out == Sink::File)
      o.out = slurp(tmp.path("out"));
    o.err = slurp(tmp.path("err"));
    o.rest = rest_of(in);
    close(in);
    if (row.out == Sink::Shared)
      take_shared(o, tmp, input.size());
  }
  o.log = slurp(log);
  unsetenv("BIN2DEC_CALLS");
  unsetenv("BIN2DEC_FAULT");
  return o;
}

// How many bytes the program had taken from standard input when the call
// that the seam failed came.
inline std::size_t win_taken_before_fault(const std::string &log) {
  std::size_t taken = 0;
  for (const Call &c : win_calls(log)) {
    if (c.failed)
      break;
    if ((c.name == "ReadFile" || c.name == "_read") && c.result > 0)
      taken += static_cast<std::size_t>(c.result);
    // The first seek is the input's; a shared output's come after it.
    else if (c.name == "_lseeki64" && c.nth == 1 && c.result >= 0)
      taken = static_cast<std::size_t>(c.result);
  }
  return taken;
}

} // namespace suite

#endif
