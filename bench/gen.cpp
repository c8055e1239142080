// Writes n bytes drawn from a fixed seed, each one of the bytes of its
// argument: gen N CHARS. The same arguments give the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  if (argc != 3 || std::strlen(argv[2]) == 0)
    return 2;
  unsigned long long n = std::strtoull(argv[1], nullptr, 10);
  const char *set = argv[2];
  const std::uint64_t k = std::strlen(set);
  std::uint64_t x = 0x9e3779b97f4a7c15;
  static char out[1 << 16];
  while (n > 0) {
    const std::size_t m = n < sizeof out ? n : sizeof out;
    for (std::size_t i = 0; i < m; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      out[i] = set[(x >> 32) % k];
    }
    if (std::fwrite(out, 1, m, stdout) != m)
      return 1;
    n -= m;
  }
  return std::fflush(stdout) != 0;
}
