// The table of texts: each row runs bin2dec once on exact input bytes in a
// file, and checks exactly what it writes to standard output and standard
// error, and its exit status. The rows (`cases`) go from the arithmetic,
// through reading as "%d %d" does and saturation, to input with no second
// integer, long runs that span reads, and inputs and outputs that fail.

#include "harness.hpp"

#include <sys/resource.h>

#include <string>
#include <vector>

namespace {

using namespace suite;

// Standard input: a file of the case's input bytes, or something that cannot
// be read (Medium::DevNull, Directory, Closed, WriteOnly).
Result run(const std::string &input, Sink sink, Medium source,
           const std::vector<std::string> &args) {
  Scratch tmp;
  int in = -1, writer = -1;
  if (!open_medium(source, tmp, input, in, writer)) {
    ADD_FAILURE() << "cannot open the input: " << std::strerror(errno);
    return {"", "", -1};
  }
  const Result r = run_on(tmp, {.in = in, .sink = sink, .args = args});
  if (in >= 0)
    close(in);
  return r;
}

// One row: the input bytes, what the program must write to standard output
// and standard error and the status it exits with, where standard output goes
// and standard input comes from, and the arguments.
struct Case {
  const char *name;
  std::string input;
  std::string out;
  std::string err = "";
  int status = 0;
  Sink sink = Sink::File;
  Medium source = Medium::File;
  std::vector<std::string> args = {};
  // Standard error from a Windows build, where its runtime gives another
  // reason.
  const char *winerr = nullptr;
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
  return os << c.name;
}

class Bin2dec : public testing::TestWithParam<Case> {};

TEST_P(Bin2dec, WritesExactly) {
  const Case &c = GetParam();
  const Result r = run(c.input, c.sink, c.source, c.args);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, text(windows && c.winerr ? c.winerr : c.err));
  EXPECT_EQ(r.status, c.status);
}

// The input's first integer is ignored: most rows give 0, and where it is
// the numeral alone that matters, the row says so by its name.
const Case cases[] = {
    // The arithmetic: place k weighs 2^k, digits above 1 weigh more, the top
    // place keeps everything from the millions up, negatives are negated.
    {"WorkedExample", "7 1010101", "85"},
    {"AllOnes", "7 1111111", "127"},
    {"Zero", "0 0", "0"},
    {"One", "0 1", "1"},
    {"Ten", "0 10", "2"},
    {"LeadingZeros", "0 0001010", "10"},
    {"PlusSign", "0 +101", "5"},
    {"DigitTwo", "0 2", "2"},
    {"DigitTwoInTens", "0 20", "4"},
    {"AllDigits", "0 1234567", "247"},
    {"AllNines", "0 9999999", "1143"},
    {"EightDigits", "0 10000000", "640"},
    {"TopPlaceWhole", "0 12345678", "1014"},
    {"MinusOne", "0 -1", "-1"},
    {"Negative", "0 -101", "-5"},
    {"NegativeAllOnes", "0 -1111111", "-127"},
    {"Largest", "0 2147483647", "137727"},
    {"Smallest", "0 -2147483648", "-137728"},
    {"LargestResult", "0 2146999999", "137911"},
    {"SmallestResult", "0 -2146999999", "-137911"},

    // Reading as "%d %d" does.
    {"TwoLines", "7\n1010101\n", "85"},
    {"EveryWhiteSpace", " \t\n\v\f\r7 \t\n\v\f\r1010101\r\n", "85"},
    {"FirstNegative", "-7 101", "5"},
    {"FirstHuge", "99999999999999999999 101", "5"},
    {"SignSeparates", "5-3", "-3"},
    {"LetterEndsNumeral", "1 101x", "5"},
    {"HexIsDecimal", "7 0x101", "0"},
    {"TrailingIgnored", "7 101 1111 abc\n", "5"},
    // Ctrl-Z ends the numeral, and on Windows the whole input too.
    {"CtrlZEndsNumeral", "7 101\x1a 11", "5"},
    {"NulEndsNumeral", std::string("7 11\0 1", 7), "3"},

    // Out of range saturates, however many digits.
    {"JustAboveLargest", "7 2147483648", "137727"},
    {"JustBelowSmallest", "7 -2147483649", "-137728"},
    {"FarAboveLargest", "7 99999999999999999999", "137727"},
    {"FarBelowSmallest", "7 -99999999999999999999", "-137728"},
    {"WrapsTo64BitZero", "7 18446744073709551616", "137727"},
    {"ZerosDoNotSaturate", "7 000000000002147483647", "137727"},

    // No second integer: 0.
    {"Empty", "", "0"},
    {"OnlyWhiteSpace", " \n\t", "0"},
    {"OnlyOne", "7", "0"},
    {"OnlyOneAndLineEnd", "7\n", "0"},
    {"FirstNotInteger", "x 101", "0"},
    {"SecondNotInteger", "7 x101", "0"},
    {"SignAlone", "7 -", "0"},
    {"SignThenBlank", "7 - 101", "0"},
    {"TwoSigns", "7 +-101", "0"},
    // A sign that begins no first integer is read, but the numeral after it
    // is not.
    {"OnlySign", "-", "0"},
    {"FirstSignThenBlank", "- 101", "0"},
    {"FirstPlusThenBlank", "+ 101", "0"},
    {"FirstTwoSigns", "+-5", "0"},
    {"NoBreakSpace", "\u00a07 101", "0"},
    // A blank, then bytes that end the white space within the same word.
    {"NulsAfterBlank", std::string(" \0\0\0\0\0\0\0 7 101", 15), "0"},
    {"HighBitTab", "7\x89 101", "0"},

    // Long input, read a block at a time: runs that span many reads and a
    // numeral split between two.
    {"LongLeadingZeros", "7 " + std::string(3 << 20, '0') + "1010101", "85"},
    {"LongBlanks", std::string(3 << 20, ' ') + "7 1010101", "85"},
    {"LongMixedWhiteSpace", repeat(" \n\t\r", 3 << 18) + "7 1010101", "85"},
    {"LongFirstInteger", std::string(1 << 20, '9') + " 1010101", "85"},
    {"LongNumeral", "7 -" + std::string(1 << 20, '9') + " 1", "-137728"},
    {"NumeralAcrossReads", std::string((1 << 16) - 4, '\t') + "7 1010101",
     "85"},

    // Arguments are ignored.
    {"ArgumentsIgnored",
     "7 1010101",
     "85",
     "",
     0,
     Sink::File,
     Medium::File,
     {"--help", "-x", "1111111", "--"}},

    // Standard output cannot be written: a message and status 1.
    {"DeviceFull", "7 1010101", "",
     "bin2dec: write error: No space left on device\n", 1, Sink::DevFull},
    {"OutputClosed", "7 1010101", "",
     "bin2dec: write error: Bad file descriptor\n", 1, Sink::Closed},

    // Standard input cannot be read: a message, nothing written, status 1.
    // Only a read that returns nothing is the end of the input. Windows'
    // runtime (as wine has it) says EINVAL for a directory or a closed
    // descriptor.
    {"InputDevNull", "", "0", "", 0, Sink::File, Medium::DevNull},
    {.name = "InputDirectory",
     .input = "7 101",
     .out = "",
     .err = "bin2dec: read error: Is a directory\n",
     .status = 1,
     .source = Medium::Directory,
     .winerr = "bin2dec: read error: Invalid argument\n"},
    {.name = "InputClosed",
     .input = "7 101",
     .out = "",
     .err = "bin2dec: read error: Bad file descriptor\n",
     .status = 1,
     .source = Medium::Closed,
     .winerr = "bin2dec: read error: Invalid argument\n"},
    {"InputWriteOnly", "7 101", "",
     "bin2dec: read error: Bad file descriptor\n", 1, Sink::File,
     Medium::WriteOnly},
};

// A row's name says where its input comes from: a file unless it says
// otherwise.
INSTANTIATE_TEST_SUITE_P(Table, Bin2dec, testing::ValuesIn(cases),
                         [](const auto &info) {
                           return std::string(info.param.name) +
                                  (info.param.source == Medium::File ? "OnFile"
                                                                     : "");
                         });

// The reader's block is not on the stack, so a small stack is enough.
TEST(SmallStack, AnswersFromFile) {
  if (windows || under_launcher())
    GTEST_SKIP() << "a launcher's own stack is not the program's";
  Scratch tmp;
  std::ofstream(tmp.path("in"), std::ios::binary) << "7 101";
  const int in = open(tmp.path("in").c_str(), O_RDONLY);
  ASSERT_GE(in, 0) << std::strerror(errno);
  const Result r =
      run_on(tmp, {.in = in, .prefix = {"prlimit", "--stack=65536"}});
  close(in);
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
}
} // namespace
