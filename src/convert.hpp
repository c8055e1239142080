// bin2dec's conversion: the numeral's decimal places read as binary ones.

#ifndef BIN2DEC_CONVERT_HPP
#define BIN2DEC_CONVERT_HPP

namespace bin2dec {

// Places 0 to 5 are single decimal digits; place 6 keeps the whole quotient by
// a million. The value is doubled from the top place down; no step can
// overflow, since the result stays within +-137,911.
constexpr int convert(int n) {
  int rval = n / 1000000;
  rval = 2 * rval + n % 1000000 / 100000;
  rval = 2 * rval + n % 100000 / 10000;
  rval = 2 * rval + n % 10000 / 1000;
  rval = 2 * rval + n % 1000 / 100;
  rval = 2 * rval + n % 100 / 10;
  return 2 * rval + n % 10;
}

} // namespace bin2dec

#endif
