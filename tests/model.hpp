// What bin2dec computes, written plainly from its definition, for the tests
// to hold the program's own code against. Nothing here is fast or clever. C
// headers only, so that every platform's build can use it.

#ifndef BIN2DEC_MODEL_HPP
#define BIN2DEC_MODEL_HPP

#include <limits.h>
#include <stddef.h>
#include <stdint.h>

namespace model {

// Place k of the decimal numeral times 2^k, the top place (k = 6) holding the
// whole quotient by a million, in 64-bit arithmetic.
inline int64_t value(int64_t n) {
  return n / 1000000 * 64 + n / 100000 % 10 * 32 + n / 10000 % 10 * 16 +
         n / 1000 % 10 * 8 + n / 100 % 10 * 4 + n / 10 % 10 * 2 + n % 10;
}

// "%d %d" read a byte at a time, out-of-range integers saturating, and the
// value written: 0 when there is no second integer. Looking past the end of
// text sets past_end. taken counts the bytes consumed: the byte that ends an
// integer is only looked at, a sign that begins none is consumed.
struct Run {
  int64_t out = 0;
  bool past_end = false;
  size_t taken = 0;
};

inline Run run(const char *text, size_t size) {
  Run r;
  size_t i = 0;
  auto peek = [&]() -> int {
    if (i < size)
      return static_cast<unsigned char>(text[i]);
    r.past_end = true;
    return -1;
  };
  auto scan = [&](int64_t &val) {
    for (int ch = peek(); ch == ' ' || (ch >= '\t' && ch <= '\r'); ch = peek())
      ++i;
    const bool neg = peek() == '-';
    if (neg || peek() == '+')
      ++i;
    if (peek() < '0' || peek() > '9')
      return false;
    int64_t mag = 0;
    for (int ch = peek(); ch >= '0' && ch <= '9'; ++i, ch = peek()) {
      mag = mag * 10 + (ch - '0');
      if (mag > int64_t{INT_MAX} + 1)
        mag = int64_t{INT_MAX} + 1;
    }
    val = neg ? -mag : mag > INT_MAX ? INT_MAX : mag;
    return true;
  };
  int64_t ignored = 0, n = 0;
  if (scan(ignored))
    scan(n);
  r.out = value(n);
  r.taken = i;
  return r;
}

} // namespace model

#endif
