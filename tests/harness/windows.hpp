// The driver of the suite's Windows pipe program (windows_pipe.cpp), which
// starts a Windows build on a pipe that Windows made, under wine.

#ifndef BIN2DEC_HARNESS_WINDOWS_HPP
#define BIN2DEC_HARNESS_WINDOWS_HPP

#include "media.hpp"
#include "run.hpp"

#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace suite {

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
  // The program's end of the pipe in PIPE_NOWAIT mode.
  bool nowait = false;
};

// Starts the Windows program runs times in turn on a pipe that Windows made,
// the medium: the suite's Windows program writes the pieces into it, each
// pause after the pipe has been emptied of the last, and closes its end then
// or, with hold, once the runs are over. Medium::File is no pipe but a disk
// file of the pieces, whose one handle is each run's standard input and
// output. Its report goes to tmp's out.
inline pid_t start_windows_pipe(const Scratch &tmp,
                                const std::vector<std::string> &pieces,
                                int runs, int pause_ms, bool hold,
                                Medium medium = Medium::WinPipe,
                                const WindowsEnd &end = {}) {
  {
    std::ofstream c(tmp.path("in"), std::ios::binary);
    c << runs << ' ' << pause_ms << ' ' << (hold ? 1 : 0) << ' ' << medium
      << ' ' << (end.to_file ? 1 : 0) << ' ' << (end.disconnect ? 1 : 0) << ' '
      << (end.nowait ? 1 : 0) << '\n';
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
  if (pid < 0 || reap(pid, std::chrono::seconds(100)) != 0) {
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

} // namespace suite

#endif
