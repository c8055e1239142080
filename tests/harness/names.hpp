// The names of the suite's parameterised cases, and text as the program
// writes it.

#ifndef BIN2DEC_HARNESS_NAMES_HPP
#define BIN2DEC_HARNESS_NAMES_HPP

#include "run.hpp"

#include <sstream>
#include <string>
#include <tuple>

namespace suite {

// The name of a parameterised case: its row's name, or its parameter as
// operator<< writes it; a row on a medium (a pair, or a row whose on() says
// its medium) is the row's name, "On" and the medium's.
struct CaseName {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T> &info) const {
    return of(info.param);
  }
  template <class T> static std::string of(const T &p) {
    if constexpr (requires { p.name, p.on(); }) {
      return std::string(p.name) + "On" + of(p.on());
    } else if constexpr (requires { p.name; }) {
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

} // namespace suite

#endif
