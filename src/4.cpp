// bin2dec: reads two integers, ignores the first, and writes the value of the
// second read as a binary numeral, place k of the decimal text weighing 2^k.

#include "convert.hpp"
#include "reader.hpp"
#include "standard_io.hpp"

#include <stdio.h>

int main() {
  // Static rather than on the stack: the reader's 64 KiB block is zeroed
  // memory that costs nothing until touched, and needs no stack probes.
  static bin2dec::Input in;
  static bin2dec::Reader<bin2dec::Input> reader{in};
  int err = in.start();
  int rval = 0;
  if (err == 0) {
    rval = bin2dec::convert(bin2dec::numeral(reader));
    err = reader.error();
  }
  if (err == 0)
    err = in.finish(reader.unread());
  if (err != 0) {
    fprintf(stderr, "bin2dec: read error: %s\n", bin2dec::reason(err));
    return 1;
  }
  char text[12];
  const int n = snprintf(text, sizeof text, "%d", rval);
  if ((err = bin2dec::write_answer(text, static_cast<size_t>(n), in)) != 0) {
    fprintf(stderr, "bin2dec: write error: %s\n", bin2dec::reason(err));
    return 1;
  }
  return 0;
}
