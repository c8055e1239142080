// The floor for any reader: takes standard input in bin2dec's block size and
// looks at none of it.

#include <unistd.h>

int main() {
  static char buf[1 << 16];
  while (read(0, buf, sizeof buf) > 0)
    ;
  return 0;
}
