// bin2dec: reads two integers, ignores the first, and writes the value of the
// second read as a binary numeral, place k of the decimal text weighing 2^k.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
// Windows names the POSIX read _read and counts in unsigned int.
static long sysread(unsigned char *p, unsigned n) { return _read(0, p, n); }
#else
#include <unistd.h>
static long sysread(unsigned char *p, unsigned n) { return read(0, p, n); }
#endif

namespace {

using Word = std::uint64_t;

constexpr Word ones = 0x0101010101010101;
constexpr Word high = 0x8080808080808080;
// Anything of 2^31 or more saturates, so it is as far as a magnitude need go.
constexpr std::uint64_t cap = 1ULL << 31;

// The high bit of each byte of w that lies in [lo, hi), for hi <= 128. The
// low seven bits are summed apart from the high one so that no carry crosses
// into the next byte.
constexpr Word in(Word w, unsigned lo, unsigned hi) {
  const Word low = w & ~high;
  return ((low + ones * (128 - hi)) ^ (low + ones * (128 - lo))) & ~w & high;
}

// Byte classes, as masks of the bytes of a word that belong to them.
constexpr Word space(Word w) {
  return in(w, '\t', '\r' + 1) | in(w, ' ', ' ' + 1);
}
constexpr Word digit(Word w) { return in(w, '0', '9' + 1); }
constexpr Word zero(Word w) { return in(w, '0', '0' + 1); }

template <Word (*cls)(Word)> constexpr bool is(int ch) {
  return ch >= 0 && cls(ones * static_cast<unsigned char>(ch)) != 0;
}

// Standard input, taken as it arrives: a read returns what is there (a line
// at a terminal), so the answer never waits for input that it does not need.
unsigned char buf[1 << 16];
std::size_t pos, len;
bool ended;

bool fill() {
  long n = 0;
  while (!ended && (n = sysread(buf, sizeof buf)) < 0 && errno == EINTR)
    ;
  pos = 0;
  len = n > 0 ? static_cast<std::size_t>(n) : 0;
  ended = len == 0;
  return !ended;
}

int peek() { return pos < len || fill() ? buf[pos] : -1; }

// Consumes the bytes of class cls that come next. A run of them may be as
// long as the input, so it goes a word at a time: one comparison while the
// run repeats its first byte (zeros, blanks), the class test where it does not.
template <Word (*cls)(Word)> void skip() {
  while ((pos < len || fill()) && is<cls>(buf[pos])) {
    const Word run = ones * buf[pos];
    std::size_t i = pos; // kept local so that each step needs no store
    for (Word w; len - i >= sizeof w; i += sizeof w) {
      std::memcpy(&w, buf + i, sizeof w);
      if (w != run && cls(w) != high)
        break;
    }
    while (i < len && is<cls>(buf[i]))
      ++i;
    pos = i;
  }
}

// Reads an integer as "%d" does, except that one out of range saturates
// rather than being undefined. False, with val untouched, when none is there.
bool scan(int &val) {
  skip<space>();
  int ch = peek();
  const bool neg = ch == '-';
  if (neg || ch == '+') {
    ++pos;
    ch = peek();
  }
  if (!is<digit>(ch))
    return false;
  skip<zero>();
  std::uint64_t mag = 0;
  for (; mag <= cap && is<digit>(ch = peek()); ++pos)
    mag = mag * 10 + static_cast<unsigned>(ch - '0');
  skip<digit>();
  const auto m = static_cast<std::int64_t>(std::min(mag, cap));
  val = static_cast<int>(neg ? -m : std::min<std::int64_t>(m, INT_MAX));
  return true;
}

// Places 0 to 5 are single decimal digits; place 6 keeps the whole quotient by
// a million. No step can overflow: the result stays within +-137,911.
int convert(int n) {
  int rval = n / 1000000;
  for (int d = 100000; d > 0; d /= 10)
    rval = 2 * rval + n % (d * 10) / d;
  return rval;
}

} // namespace

int main() {
  int ignored;
  int n = 0;
  if (scan(ignored))
    scan(n);
  std::printf("%d", convert(n));
  if (std::fflush(stdout) != 0 || std::ferror(stdout) ||
      std::fclose(stdout) != 0) {
    std::fprintf(stderr, "bin2dec: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
