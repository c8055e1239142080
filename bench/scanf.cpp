// The same conversion through the standard reader, as a peer to time
// bin2dec against. It trusts its input: nothing here saturates.

#include <cstdio>

int main() {
  int ignored = 0;
  int n = 0;
  if (std::scanf("%d %d", &ignored, &n) != 2)
    n = 0;
  int r = n / 1000000;
  for (int d = 100000; d > 0; d /= 10)
    r = 2 * r + n % (d * 10) / d;
  std::printf("%d", r);
  return 0;
}
