// What a test of the program's system calls needs: whether this build's
// program can be traced, strace before it, the calls that its log shows,
// and the C libraries' reasons.

#ifndef BIN2DEC_HARNESS_STRACE_HPP
#define BIN2DEC_HARNESS_STRACE_HPP

#include "run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace suite {

// Why a test of system calls cannot run on this build's program, or "".
inline std::string unfit_for_faults() {
  if (windows || under_launcher())
    return "the program runs under a launcher, whose system calls these are";
  if (std::string(BIN2DEC_STRACE).empty())
    return "strace was not found when the tests were configured";
  return "";
}

// strace before the program, its log to log, with each of exprs as an -e
// (trace=, inject=, signal=) and, where path is given, only the calls on
// that file (-P). LeakSanitizer, where it is built in, cannot work under a
// tracer.
inline std::vector<std::string>
traced_by(const std::string &log, const std::vector<std::string> &exprs = {},
          const std::string &path = "") {
  const char *asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> s = {BIN2DEC_STRACE,
                                "-qq",
                                "-o",
                                log,
                                "-E",
                                std::string("ASAN_OPTIONS=") +
                                    (asan ? asan : "") + ":detect_leaks=0"};
  if (!path.empty())
    s.insert(s.end(), {"-P", path});
  for (const auto &e : exprs)
    s.insert(s.end(), {"-e", e});
  return s;
}

// One call of the program's, as strace shows it on Linux, or as the
// Windows test build's seam logs it ("NAME N RESULT [FAILED]").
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

// The program's own calls in an strace log: those from its first look at
// standard input on, after the C library's start-up.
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

// Text as a program built against musl gives it, whose reasons are worded
// otherwise.
inline std::string musl_reasons(std::string s) {
  const std::pair<std::string, std::string> reasons[] = {
      {"Input/output error", "I/O error"},
      {"Cannot allocate memory", "Out of memory"},
      {"Message too long", "Message too large"}};
  for (const auto &[glibc, musl] : reasons)
    if (const auto at = s.find(glibc); at != std::string::npos)
      s.replace(at, glibc.size(), musl);
  return s;
}

} // namespace suite

#endif
