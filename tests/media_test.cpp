// What each medium leaves for the next reader of the same input: a file, a
// pipe (blocking, non-blocking, in packet mode), a Unix stream socket, TCP and,
// for a Windows build, a pipe that Windows made. LeavesRest's rows
// (`leftovers`) run on every medium that carries bytes (`carriers`);
// RunsInTurn and RandomPairs run the program again and again on one input on
// each. Every other medium says where its cases are (`elsewhere`), and
// EveryMedium checks that each is in one list or the other.

#include "harness.hpp"

#include "model.hpp"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace suite;

// What the program leaves of its input for the next reader of the same pipe,
// socket or open file: everything after the last byte that "%d %d" takes.
// The byte that ends an integer is only looked at; a sign that begins none is
// taken, and so is white space before a missing integer.
struct Leftover {
  const char *name;
  std::string input;
  std::string out;
  std::string rest;
  // Written after a pause, once the program has read what came before.
  std::string later = "";
};

std::ostream &operator<<(std::ostream &os, const Leftover &c) {
  return os << c.name;
}

class LeavesRest : public testing::TestWithParam<std::tuple<Leftover, Medium>> {
};

TEST_P(LeavesRest, ForTheNextReader) {
  const auto &[c, medium] = GetParam();
  if (const std::string why = unavailable(medium); !why.empty())
    GTEST_SKIP() << why;
  if (windows_made(medium)) {
    std::vector<std::string> pieces = {c.input};
    if (!c.later.empty())
      pieces.push_back(c.later);
    const WindowsRuns w = on_windows_pipe(pieces, 1, 100, false, medium);
    ASSERT_EQ(w.runs.size(), 1u);
    EXPECT_EQ(w.runs[0].out, c.out);
    EXPECT_EQ(w.runs[0].status, 0);
    EXPECT_EQ(w.err, "");
    EXPECT_EQ(w.rest, c.rest);
    return;
  }
  Scratch tmp;
  Feeder in(medium, tmp, c.input, c.later);
  ASSERT_GE(in.fd, 0);
  const Result r = run_on(tmp, {.in = in.fd});
  const std::string rest = in.rest();
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Windows cannot look at a pipe from a Linux program: the Windows build
  // reads it as any program that reads in blocks does.
  if (!windows || medium == Medium::File) {
    EXPECT_EQ(rest, c.rest);
  }
}

// Blank lines that fill the reader's first block up to the byte before
// "7 101" begins, so that the numeral ends at the block's end less by bytes.
std::string padded(std::size_t by) {
  return std::string((1 << 16) - 5 - by, '\n') + "7 101";
}

const Leftover leftovers[] = {
    {"WorkedExampleThenText", "7 1010101 rest of the file\n", "85",
     " rest of the file\n"},
    {"MissingNumeral", "7 x rest", "0", "x rest"},
    {"SignBeginsNothing", "7 -x rest", "0", "x rest"},
    {"FirstSignBeginsNothing", "- 101 rest", "0", " 101 rest"},
    {"WhiteSpaceThenEnd", "7 \n\t", "0", ""},
    {"SaturatedNumeral", "7 99999999999999999999x", "137727", "x"},
    {"LineEndsCrLf", "7\r\n101\r\nrest", "5", "\r\nrest"},
    {"CtrlZAfterNumeral", "7 101\x1a 11", "5", "\x1a 11"},
    // After a Ctrl-Z, which ends a Windows program's input for good, no
    // numeral comes, however much more is written.
    {"CtrlZThenMore", "7 \x1a", "0",
     "\x1a"
     "101",
     "101"},
    {"NumeralSplitAcrossWrites", "7 10", "5", " rest", "1 rest"},
    {"NumeralEndsBlock", padded(0) + " rest", "5", " rest"},
    {"NumeralEndsByteBeforeBlock", padded(1) + " rest", "5", " rest"},
    {"NumeralEndsByteAfterBlock", padded(0) + "1 rest", "11", " rest"},
    {"RunsSpanBlocks",
     std::string(3 << 16, '\t') + "7 " + std::string(200000, '0') + "1 rest",
     "1", " rest"},
};

// The media that carry bytes written as the program runs, or before it.
const Medium carriers[] = {
    Medium::File,       Medium::Pipe,         Medium::NonBlockingPipe,
    Medium::PacketPipe, Medium::Socket,       Medium::Tcp,
    Medium::WinPipe,    Medium::WinNamedPipe, Medium::WinMessagePipe};

// The harness's other media, each with where its cases are.
struct Elsewhere {
  Medium medium;
  const char *where;
};
const Elsewhere elsewhere[] = {
    {Medium::NamedPipe,
     "the sweep's and the fault rows' (looked at as a pipe)"},
    {Medium::NonBlockingSocket, "the sweep's (looked at as a socket)"},
    {Medium::SocketPeekOffset, "SocketPeekOffset's and the sweep's"},
    {Medium::SeqPacketSocket, "SeqPacketSocket's (read a record at a time)"},
    {Medium::Terminal, "live_test's (it hands over a line at a time)"},
    {Medium::DevNull, "the table's and the Windows sweep's"},
    {Medium::Directory, "the table's (it cannot be read)"},
    {Medium::Closed, "the table's (it cannot be read)"},
    {Medium::WriteOnly, "the table's (it cannot be read)"},
    {Medium::WinListeningPipe, "ServerEnd's and the Windows sweep's"},
    {Medium::WinConnectedPipe, "ServerEnd's and the Windows sweep's"},
    {Medium::WinClientGonePipe, "ServerEnd's and the Windows sweep's"},
};

// Each medium of the harness's is a carrier or says where its cases are,
// once: a new medium is added to one list or the other.
TEST(Media, EveryMediumHasItsPlace) {
  for (const Medium m : media) {
    const auto carried =
        std::count(std::begin(carriers), std::end(carriers), m);
    const auto placed =
        std::count_if(std::begin(elsewhere), std::end(elsewhere),
                      [m](const Elsewhere &e) { return e.medium == m; });
    EXPECT_EQ(carried + placed, 1) << m;
  }
}

INSTANTIATE_TEST_SUITE_P(Input, LeavesRest,
                         testing::Combine(testing::ValuesIn(leftovers),
                                          testing::ValuesIn(carriers)),
                         CaseName{});

// Runs in turn on one input each take the next pair.
class RunsInTurn : public testing::TestWithParam<Medium> {};

TEST_P(RunsInTurn, TakePairsInTurn) {
  const Medium medium = GetParam();
  const std::string input = "0 101\r\n0 11\r\n0 1\r\n";
  const std::vector<std::string> want = {"5", "3", "1"};
  if (const std::string why = unavailable(medium); !why.empty())
    GTEST_SKIP() << why;
  if (windows_made(medium)) {
    const WindowsRuns w = on_windows_pipe({input}, 3, 0, false, medium);
    std::vector<std::string> outs;
    for (const Result &r : w.runs)
      outs.push_back(r.out);
    EXPECT_EQ(outs, want);
    EXPECT_EQ(w.rest, "\r\n");
    return;
  }
  if (windows && medium != Medium::File)
    GTEST_SKIP() << "Windows cannot look at a pipe from a Linux program";
  Scratch tmp;
  Feeder in(medium, tmp, input);
  ASSERT_GE(in.fd, 0);
  std::vector<std::string> outs;
  for (int i = 0; i < 3; ++i)
    outs.push_back(run_on(tmp, {.in = in.fd}).out);
  EXPECT_EQ(outs, want);
  EXPECT_EQ(in.rest(), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Input, RunsInTurn, testing::ValuesIn(carriers),
                         testing::PrintToStringParamName());

// Runs in turn on a long input of random pairs, written in random pieces:
// each answer, and what is left at the end, is the model's. The pairs have
// white space of every kind or none, signs, signs that begin no integer,
// leading zeros and integers past 32 bits; the pieces cut them anywhere.
class RandomPairs : public testing::TestWithParam<Medium> {};

TEST_P(RandomPairs, AsTheModelTakesThem) {
  const Medium medium = GetParam();
  if (const std::string why = unavailable(medium); !why.empty())
    GTEST_SKIP() << why;
  if (windows && !windows_made(medium) && medium != Medium::File)
    GTEST_SKIP() << "Windows cannot look at a pipe from a Linux program";
  std::mt19937 rng(20261220);
  const auto pick = [&rng](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const auto integer = [&] {
    const char *signs[] = {"", "", "", "+", "-"};
    std::string r = signs[pick(5)];
    if (!r.empty() && pick(5) == 0)
      return r + " "; // a sign that begins no integer
    if (pick(4) == 0)
      r.append(pick(4), '0');
    const std::size_t digits = pick(8) == 0 ? 10 + pick(15) : 1 + pick(8);
    for (std::size_t i = 0; i < digits; ++i)
      r += static_cast<char>('0' + pick(pick(2) == 0 ? 2 : 10));
    return r;
  };
  const auto blank = [&] {
    const char *blanks[] = {" ", "\n", "\t", "\r\n", " \v\f\r", "  \n\t "};
    return std::string(blanks[pick(6)]);
  };
  // Launchers start slowly: fewer runs under them.
  const int runs = windows || under_launcher() ? 40 : 200;
  std::string text;
  for (int i = 0; i < runs; ++i) {
    text += blank() + integer();
    // With no white space, a sign separates two integers, and digits join.
    text += pick(6) == 0 ? "" : blank();
    text += integer();
  }
  text += " rest";
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min(text.size() - at, 1 + pick(40));
    pieces.push_back(text.substr(at, n));
    at += n;
  }

  Scratch tmp;
  std::vector<Result> results;
  std::string rest;
  if (windows_made(medium)) {
    WindowsRuns w = on_windows_pipe(pieces, runs, 0, false, medium);
    results = w.runs;
    rest = w.rest;
  } else {
    Feeder in(medium, tmp, pieces);
    ASSERT_GE(in.fd, 0);
    for (int i = 0; i < runs; ++i)
      results.push_back(run_on(tmp, {.in = in.fd}));
    rest = in.rest();
  }
  ASSERT_EQ(results.size(), static_cast<std::size_t>(runs));
  std::size_t at = 0;
  for (int i = 0; i < runs; ++i) {
    const model::Run want = model::run(text.data() + at, text.size() - at);
    ASSERT_EQ(results[i].out, std::to_string(want.out))
        << "run " << i << " at byte " << at << " of " << text;
    ASSERT_EQ(results[i].status, 0);
    at += want.taken;
  }
  EXPECT_EQ(rest, text.substr(at));
}

INSTANTIATE_TEST_SUITE_P(Input, RandomPairs, testing::ValuesIn(carriers),
                         testing::PrintToStringParamName());

// A file opened for direct I/O (O_DIRECT), whose reads need memory aligned
// to the device's blocks: it is read, and seeked back, as any other file.
TEST(DirectFile, ReadAndSeekedBack) {
  if (windows)
    GTEST_SKIP() << "a Windows build has no O_DIRECT";
  Scratch tmp;
  const std::string path = tmp.path("in");
  std::ofstream(path, std::ios::binary) << "7 1010101 rest";
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0)
    GTEST_SKIP() << "no direct I/O on this file system: "
                 << std::strerror(errno);
  const Result r = run_on(tmp, {.in = fd});
  // What is left is read without direct I/O, from an offset that is not
  // a block's.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_DIRECT);
  EXPECT_EQ(rest_of(fd), " rest");
  close(fd);
  EXPECT_EQ(r.out, "85");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

} // namespace
