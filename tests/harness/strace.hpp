// What a test of the program's system calls needs: whether this build's
// program can be traced, strace before it, and the C libraries' reasons.

#ifndef BIN2DEC_HARNESS_STRACE_HPP
#define BIN2DEC_HARNESS_STRACE_HPP

#include "run.hpp"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace suite {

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
      {"Cannot allocate memory", "Out of memory"},
      {"Message too long", "Message too large"}};
  for (const auto &[glibc, musl] : reasons)
    if (const auto at = s.find(glibc); at != std::string::npos)
      s.replace(at, glibc.size(), musl);
  return s;
}

} // namespace suite

#endif
