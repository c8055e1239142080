// The fault sweeps' engine, part of the suite's harness: the rows' shape
// (a medium of the harness's, where the output goes, how the bytes come),
// one run of the program under strace (Linux) or through the Windows test
// build's seam, with the faults injected, what that run did and left, the
// calls of a clean run read from its log, and the one driver (sweep) that
// fails each call in turn and judges each outcome by rules given as data.
// sweep_test.cpp holds each system's errors, verdicts, rules and rows.

#ifndef BIN2DEC_SWEEP_HPP
#define BIN2DEC_SWEEP_HPP

#include "../harness.hpp"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace suite {

// Where standard output goes: a pipe, a file, a full non-blocking pipe, or
// standard input's own file (`<>f >&0`).
enum class Out { Pipe, File, FullPipe, Shared };

// One case: standard input, a medium of the harness's, where its output
// goes, and how its bytes come.
struct Row {
  Medium in;
  Out out;
  // In two pieces, the second once the program has taken the first and
  // waits for more.
  bool two_pieces = false;
  // A block of blanks, more than the program's 64 KiB, before the input,
  // so that a whole block is consumed (and its consuming fails in turn) before
  // the answer.
  bool block_first = false;
  // Each call failed, and every later call of its name with it.
  bool persistent = false;
  // The open of /dev/null refused (EACCES), in the clean run too, so that
  // what is consumed goes through the program's own pipe. No call that the
  // sweep fails in turn is failed with that errno.
  bool without_null = false;
};

inline std::string name_of(const Row &r) {
  if (r.out == Out::Shared)
    return r.persistent ? "SharedFilePersistent" : "SharedFile";
  const char *outs[] = {"ToPipe", "ToFile", "ToFullPipe"};
  return CaseName::of(r.in) + (r.two_pieces ? "InTwoPieces" : "") +
         (r.block_first ? "AfterABlock" : "") +
         (r.without_null ? "WithoutNullDevice" : "") +
         outs[static_cast<int>(r.out)] + (r.persistent ? "Persistent" : "");
}

inline std::ostream &operator<<(std::ostream &os, const Row &r) {
  return os << name_of(r);
}

inline const std::string input = "0 101 0 11 rest";

// The row's input.
inline std::string text_of(const Row &r) {
  return r.block_first ? std::string(70000, ' ') + input : input;
}
// The first piece of the inputs in two pieces, which ends inside the
// numeral.
inline constexpr std::size_t first_piece = 4;

// What one run did, and what it left.
struct Outcome {
  int status = -1;
  std::string out, err, rest;
  // The socket's peek offset after the run, or -1 where it has none.
  int offset = -1;
  // The shared file after the run.
  std::string file;
  std::string log;
  // The descriptors of the program's own that it left open.
  std::vector<int> left;
};

// The calls that the program makes of its own, by the names that strace
// gives them here.
inline const char *const traced =
    "trace=read,recvfrom,tee,splice,poll,ppoll,open,openat,write,pwrite64,"
    "close,pipe2,getsockopt,setsockopt,lseek,fstat,newfstatat,statx,fstatfs";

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

// One call of the program's, as strace shows it on Linux, or as the seam
// logs it on Windows ("NAME N RESULT [FAILED]").
struct Call {
  std::string name;
  // Which call of that name it is in the whole run, from 1, as strace's
  // when= and the seam count them.
  int nth = 0;
  // strace's line.
  std::string line;
  // Its first argument, where that is a descriptor, else -1 (Linux).
  int fd = -1;
  // What it returned, and whether it was the one failed (Windows).
  long long result = 0;
  bool failed = false;
};

inline std::vector<Call> calls_of(const std::string &log) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  std::istringstream lines(log);
  bool own = false;
  for (std::string line; std::getline(lines, line);) {
    const auto paren = line.find('(');
    if (paren == std::string::npos || line.compare(0, 3, "---") == 0 ||
        line.compare(0, 3, "+++") == 0)
      continue;
    Call c{line.substr(0, paren), ++seen[line.substr(0, paren)], line, -1};
    const char *args = line.c_str() + paren + 1;
    if (*args == '[') // poll's [{fd=N, ...}]
      args = std::strstr(args, "fd=") ? std::strstr(args, "fd=") + 3 : args;
    char *end = nullptr;
    const long fd = std::strtol(args, &end, 10);
    if (end != args)
      c.fd = static_cast<int>(fd);
    // The program's own calls begin with its look at standard input.
    own = own || (c.fd == 0 && (c.name == "fstat" || c.name == "newfstatat" ||
                                c.name == "statx"));
    if (own)
      calls.push_back(c);
  }
  return calls;
}

// The return value of a call's line, or -1.
inline long result_of(const std::string &line) {
  const auto eq = line.rfind(" = ");
  return eq == std::string::npos
             ? -1
             : std::strtol(line.c_str() + eq + 3, nullptr, 10);
}

// The descriptors that the program opened of its own and had not closed
// when it ended, from an strace log of open, openat, pipe2 and close. A
// close counts whatever it returned, as a failed close has freed the
// descriptor all the same.
inline std::vector<int> left_open(const std::string &log) {
  std::vector<int> open;
  for (const Call &c : calls_of(log)) {
    const long r = result_of(c.line);
    if ((c.name == "open" || c.name == "openat") && r >= 0)
      open.push_back(static_cast<int>(r));
    int fds[2];
    if (c.name == "pipe2" && r == 0 &&
        std::sscanf(c.line.c_str() + c.name.size(), "([%d, %d]", &fds[0],
                    &fds[1]) == 2)
      open.insert(open.end(), fds, fds + 2);
    if (c.name == "close")
      open.erase(std::remove(open.begin(), open.end(), c.fd), open.end());
  }
  return open;
}

inline Outcome run_traced(const Row &row,
                          const std::vector<std::string> &inject);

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
// row's medium and output.
inline Outcome run_traced(const Row &row,
                          const std::vector<std::string> &inject) {
  Scratch tmp;
  Outcome o;
  const std::string input = text_of(row);
  const std::string log = tmp.path("log");
  std::vector<std::string> prefix = traced_by(log);
  prefix.insert(prefix.end(), {"-e", traced, "-e", "signal=none"});
  std::vector<std::string> all = inject;
  if (row.without_null)
    all.push_back(null_refused(row));
  for (const auto &e : all) {
    prefix.push_back("-e");
    prefix.push_back(e);
  }

  // The program's standard input, which stays open here, and its writer,
  // where it has one still to write.
  int in = -1, writer = -1;
  if (open_medium(row.in, tmp, input, in, writer) && row.out == Out::Shared) {
    close(in);
    in = open(tmp.path("in").c_str(), O_RDWR);
  }
  if (in < 0 || (writer < 0 && row.in != Medium::File)) {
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
  if (row.out == Out::Shared) {
    out[1] = in;
  } else if (row.out != Out::File) {
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
    if (row.out == Out::FullPipe) {
      fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
      const std::string chunk(4096, 'x');
      for (ssize_t n; (n = write(out[1], chunk.data(), chunk.size())) > 0;)
        filled += static_cast<std::size_t>(n);
    }
  }

  const pid_t pid = start_on(tmp, {.in = in, .out = out[1], .prefix = prefix});
  if (out[1] >= 0 && out[1] != in)
    close(out[1]);
  const auto exited = [pid] {
    siginfo_t info{};
    return pid <= 0 ||
           waitid(P_PID, static_cast<id_t>(pid), &info,
                  WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  };
  if (writer >= 0) {
    // The second piece once the program has taken the first and waits for
    // more, or has ended.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int held = 1; held > 0 && !exited() &&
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
    while (row.out == Out::FullPipe && !exited() && !polling(pid) &&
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
  if (row.out == Out::File)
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
  if (row.out == Out::Shared) {
    o.file = slurp(tmp.path("in"));
    // The answer goes at the file's end, and so is at the end of the rest
    // too: the rest is what is left of the input.
    o.out = o.file.substr(std::min(o.file.size(), input.size()));
    o.rest.resize(o.rest.size() - std::min(o.rest.size(), o.out.size()));
  }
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

enum class Verdict { Kept, OffsetLeft, Read, Withheld, Reported, Wrong };

inline const char *verdict_name(Verdict v) {
  const char *names[] = {"kept",     "offset left", "read",
                         "withheld", "reported",    "WRONG"};
  return names[static_cast<int>(v)];
}

// A Windows case: standard input (a disk file and NUL, from Linux's file
// and /dev/null, and the pipes that Windows made), where its output goes,
// and whether its bytes come in two pieces.
struct WinRow {
  Medium in;
  Out out;
  bool two_pieces = false;
  // Each call failed, and every later call of its name with it.
  bool persistent = false;
};

inline std::string win_name(const WinRow &r) {
  const std::string in = r.in == Medium::File      ? "DiskFile"
                         : r.in == Medium::DevNull ? "Nul"
                                                   : CaseName::of(r.in);
  return in + (r.two_pieces ? "InTwoPieces" : "") +
         (r.out == Out::File     ? "ToFile"
          : r.out == Out::Shared ? "Shared"
                                 : "ToPipe") +
         (r.persistent ? "Persistent" : "");
}

inline std::ostream &operator<<(std::ostream &os, const WinRow &r) {
  return os << win_name(r);
}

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

inline Outcome run_windows(const WinRow &row, const std::string &fault) {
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
        {.to_file = row.out == Out::File, .program = windows_faults_program});
    const WindowsRuns w = windows_pipe_report(tmp, pid, 1);
    if (w.runs.size() == 1) {
      o.status = w.runs[0].status;
      o.out = w.runs[0].out;
    }
    o.err = w.err;
    o.rest = w.rest;
  } else {
    int in = -1, writer = -1;
    EXPECT_TRUE(open_medium(row.in, tmp, input, in, writer))
        << std::strerror(errno);
    if (row.out == Out::Shared) {
      close(in);
      in = open(tmp.path("in").c_str(), O_RDWR);
    }
    int out[2] = {-1, -1};
    if (row.out == Out::Pipe) {
      EXPECT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
    }
    std::vector<std::string> cmd = command;
    cmd.back() = windows_faults_program;
    const pid_t pid = start_on(
        tmp,
        {.in = in, .out = row.out == Out::Shared ? in : out[1], .cmd = cmd});
    if (out[1] >= 0) {
      close(out[1]);
      o.out = read_until(out[0], std::chrono::steady_clock::now() +
                                     std::chrono::seconds(30));
      close(out[0]);
    }
    o.status = pid > 0 ? reap(pid) : -1;
    if (row.out == Out::File)
      o.out = slurp(tmp.path("out"));
    o.err = slurp(tmp.path("err"));
    o.rest = rest_of(in);
    close(in);
    if (row.out == Out::Shared) {
      // The answer goes at the file's end, as on Linux.
      o.file = slurp(tmp.path("in"));
      o.out = o.file.substr(std::min(o.file.size(), input.size()));
      o.rest.resize(o.rest.size() - std::min(o.rest.size(), o.out.size()));
    }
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

// The kinds of error that the sweeps fail a call with: a refusal (no such
// call, not allowed, not for this descriptor or handle), no descriptor
// left, an interrupt, a non-blocking descriptor's refusal to wait, a
// failure, a call that succeeds having done nothing (a read of no bytes
// where there must be some, a write of none, a type not known); and on
// Windows a message-mode read's ERROR_MORE_DATA and a server's end's answer
// that no client has come.
enum class Kind {
  Refusal,
  NoDescriptor,
  Interrupted,
  WouldBlock,
  Failure,
  Nothing,
  MoreData,
  NoClient
};

// An error to fail a call with: its number (an errno, or a Windows error),
// its name, its kind, and the reason that a failure reported with it gives.
struct Error {
  unsigned long code;
  const char *name;
  Kind kind;
  std::string reason;
};

// An outcome that an error of a kind allows, where when, if given, holds of
// the row and the call.
template <class Row> struct Rule {
  Kind kind;
  Verdict verdict;
  bool (*when)(const Row &, const Call &) = nullptr;
};

// Whether an error of the kind can last: an interrupt, a wait refused, more
// data or no client yet do not, and would only loop the program if they did.
inline bool lasting(Kind k) {
  return k == Kind::Refusal || k == Kind::NoDescriptor || k == Kind::Failure ||
         k == Kind::Nothing;
}

// Each row of rows, transient, then again with its faults persistent
// (SQLite's -persistent): from the failed call on, every later call of the
// same name fails too, so that what the program does after a first failure
// is failed as well.
template <class Row, std::size_t n>
std::vector<Row> both_modes(const Row (&rows)[n]) {
  std::vector<Row> r(rows, rows + n);
  for (Row row : rows) {
    row.persistent = true;
    r.push_back(row);
  }
  return r;
}

// The one driver of both sweeps. A clean run of the row lists the calls;
// then each call fails with each error that applies to it, one a run, and
// the outcome's verdict must be one that the rules allow. The system S
// gives: its Row, name(row), run(row, fault) (an empty fault for the clean
// run), clean(row, outcome) (why the clean run is not as the man page says,
// or ""), calls(log), errors(call, row), fault(call, error), verdict(row,
// clean, call, error, outcome), and rules(). The case prints its table.
template <class S> void sweep(const typename S::Row &row) {
  const Outcome clean = S::run(row, "");
  ASSERT_EQ(S::clean(row, clean), "") << clean.err << clean.log;
  const std::vector<Call> calls = S::calls(clean.log);
  ASSERT_FALSE(calls.empty()) << "no call of the program's own in\n"
                              << clean.log;
  std::map<Verdict, int> counts;
  std::ostringstream table;
  int wrong = 0;
  for (const Call &c : calls)
    for (const Error &e : S::errors(c, row)) {
      if (row.persistent && !lasting(e.kind))
        continue;
      const Outcome o = S::run(row, S::fault(c, e, row.persistent));
      const Verdict v = S::verdict(row, clean, c, e, o);
      bool allowed = false;
      for (const auto &r : S::rules())
        allowed = allowed || (r.kind == e.kind && r.verdict == v &&
                              (r.when == nullptr || r.when(row, c)));
      ++counts[v];
      char line[160];
      std::snprintf(line, sizeof line, "%-32s %-16s %3d %-24s %s%s\n",
                    S::name(row).c_str(), c.name.c_str(), c.nth, e.name,
                    verdict_name(v), allowed ? "" : "  <- not allowed");
      table << line;
      if (!allowed) {
        ++wrong;
        ADD_FAILURE() << S::name(row) << ": "
                      << (c.line.empty() ? c.name + " " + std::to_string(c.nth)
                                         : c.line)
                      << " failing with " << e.name << " gave status "
                      << o.status << ", out \"" << o.out << "\", err \""
                      << o.err << "\", rest \"" << o.rest << "\", offset "
                      << o.offset << ", " << o.left.size()
                      << " descriptors left open";
      }
    }
  int runs = 0;
  for (const auto &[v, n] : counts)
    runs += n;
  std::printf("%s%s: %d runs: %d kept, %d offset left, %d read, %d "
              "withheld, %d reported, %d wrong\n",
              table.str().c_str(), S::name(row).c_str(), runs,
              counts[Verdict::Kept], counts[Verdict::OffsetLeft],
              counts[Verdict::Read], counts[Verdict::Withheld],
              counts[Verdict::Reported], counts[Verdict::Wrong]);
  EXPECT_EQ(wrong, 0);
}

} // namespace suite

#endif
