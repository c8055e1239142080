// What each medium leaves for the next reader of the same input: a file, a
// pipe (blocking, non-blocking, in packet mode), a Unix stream socket, TCP and,
// for a Windows build, a pipe that Windows made. LeavesRest's rows
// (`leftovers`) run on every medium; RunsInTurn and RandomPairs run the
// program again and again on one input; SocketPeekOffset, SocketRights (the
// descriptors that come with a socket's bytes), the null device's cases and
// the WindowsPipe tests are about one medium each. Every case's name ends in
// its medium.

#include "harness.hpp"

#include "model.hpp"

#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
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

// The media that carry bytes written as the program runs, or before it. Of
// the harness's others, the FIFO, the non-blocking socket and the socket
// with a peek offset are the sweep's and SocketPeekOffset's (each looked at
// as a pipe or a socket is), the terminal live_test's (it hands over a line
// at a time), what cannot be read the table's, and the server's end of a
// named pipe WindowsPipe's.
INSTANTIATE_TEST_SUITE_P(
    Input, LeavesRest,
    testing::Combine(testing::ValuesIn(leftovers),
                     testing::Values(Medium::File, Medium::Pipe,
                                     Medium::NonBlocking, Medium::Packet,
                                     Medium::Socket, Medium::Tcp,
                                     Medium::WinPipe, Medium::WinNamedPipe,
                                     Medium::WinMessagePipe)),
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

// As LeavesRest's.
INSTANTIATE_TEST_SUITE_P(Input, RunsInTurn,
                         testing::Values(Medium::File, Medium::Pipe,
                                         Medium::NonBlocking, Medium::Packet,
                                         Medium::Socket, Medium::Tcp,
                                         Medium::WinPipe, Medium::WinNamedPipe,
                                         Medium::WinMessagePipe),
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
  const int runs = windows || command.size() > 1 ? 40 : 200;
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

// As LeavesRest's.
INSTANTIATE_TEST_SUITE_P(Input, RandomPairs,
                         testing::Values(Medium::File, Medium::Pipe,
                                         Medium::NonBlocking, Medium::Packet,
                                         Medium::Socket, Medium::Tcp,
                                         Medium::WinPipe, Medium::WinNamedPipe,
                                         Medium::WinMessagePipe),
                         testing::PrintToStringParamName());

// A numeral and a CR, which needs no byte after it, in a Windows pipe whose
// writer stays: answered at once, not when the writer goes.
TEST(WindowsPipe, AnsweredWhileOpen) {
  if (const std::string why = unavailable(Medium::WinPipe); !why.empty())
    GTEST_SKIP() << why;
  const WindowsRuns w = on_windows_pipe({"7 101\r"}, 1, 0, true);
  ASSERT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.runs[0].out, "5");
  EXPECT_EQ(w.runs[0].status, 0);
  EXPECT_EQ(w.rest, "\r");
}

// A named pipe whose server disconnects while the program waits for the rest
// of the numeral: the input is broken off, not ended.
TEST(WindowsPipe, DisconnectedIsBrokenPipe) {
  if (const std::string why = unavailable(Medium::WinPipe); !why.empty())
    GTEST_SKIP() << why;
  for (const Medium m : {Medium::WinNamedPipe, Medium::WinMessagePipe}) {
    Scratch tmp;
    const WindowsRuns w =
        windows_pipe_report(tmp,
                            start_windows_pipe(tmp, {"7 1"}, 1, 100, false, m,
                                               {.disconnect = true}),
                            1);
    ASSERT_EQ(w.runs.size(), 1u) << m;
    EXPECT_EQ(w.runs[0].out, "") << m;
    EXPECT_EQ(w.runs[0].status, 1) << m;
    EXPECT_EQ(w.err, text("bin2dec: read error: Broken pipe\n")) << m;
  }
}

// The server's end of a named pipe: one that no client has connected to yet
// waits for one, as a FIFO's reader waits for a writer; one whose client
// has connected is read as any pipe; one whose client has come, written and
// gone gives what the client left, then the end. The seam of the Windows
// sweep's program (windows_faults.hpp) makes the races of a client with the
// program's look: the look says that no client has come, and then the wait
// says that one has (ERROR_PIPE_CONNECTED, as Windows says it), or that one
// has come and gone (ERROR_NO_DATA, as wine says both); a wait that fails
// is reported with its own reason.
struct Server {
  const char *name;
  Medium medium;
  // The seam's faults (BIN2DEC_FAULT), if any.
  const char *fault;
  std::string out, err, rest;
  int status = 0;
};

std::ostream &operator<<(std::ostream &os, const Server &c) {
  return os << c.name;
}

class ServerEnd : public testing::TestWithParam<Server> {};

TEST_P(ServerEnd, ReadsWhatItsClientWrites) {
  const Server &c = GetParam();
  if (const std::string why = unavailable(c.medium); !why.empty())
    GTEST_SKIP() << why;
  if (*c.fault != '\0' && windows_faults_program.empty())
    GTEST_SKIP() << "no Windows program with the seam was named (--faults)";
  Scratch tmp;
  if (*c.fault != '\0')
    setenv("BIN2DEC_FAULT", c.fault, 1);
  const pid_t pid = start_windows_pipe(
      tmp, {"7 101 rest"}, 1, 500, false, c.medium,
      {.program = *c.fault != '\0' ? windows_faults_program : ""});
  unsetenv("BIN2DEC_FAULT");
  const WindowsRuns w = windows_pipe_report(tmp, pid, 1);
  ASSERT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.runs[0].out, c.out);
  EXPECT_EQ(w.runs[0].status, c.status);
  EXPECT_EQ(w.err, text(c.err));
  EXPECT_EQ(w.rest, c.rest);
}

const Server servers[] = {
    {"ClientToCome", Medium::WinListeningPipe, "", "5", "", " rest"},
    {"ClientCame", Medium::WinConnectedPipe, "", "5", "", " rest"},
    {"ClientCameAndWent", Medium::WinClientGonePipe, "", "5", "", " rest"},
    {"ClientCameAfterTheLook", Medium::WinConnectedPipe,
     "PeekNamedPipe 1 536,ConnectNamedPipe 1 535", "5", "", " rest"},
    {"ClientCameAndWentAfterTheLook", Medium::WinClientGonePipe,
     "PeekNamedPipe 1 230", "5", "", " rest"},
    {"WaitFails", Medium::WinListeningPipe, "ConnectNamedPipe 1 5", "",
     "bin2dec: read error: Permission denied\n", "7 101 rest", 1},
};

INSTANTIATE_TEST_SUITE_P(WindowsPipe, ServerEnd, testing::ValuesIn(servers),
                         CaseName{});

// A sequenced-packet socket is read, a record at a time: a read takes a
// record whole, so the rest of the record in which the numeral ends is
// lost, and so is the next record where the numeral ends its record, since
// only a byte after it says that it has ended. Later records stay.
struct Records {
  const char *name;
  std::vector<std::string> records;
  std::string out, rest;
};

std::ostream &operator<<(std::ostream &os, const Records &c) {
  return os << c.name;
}

class SeqPacketSocket : public testing::TestWithParam<Records> {};

TEST_P(SeqPacketSocket, ReadARecordAtATime) {
  const Records &c = GetParam();
  if (const std::string why = unavailable(Medium::SeqPacket); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  Feeder in(Medium::SeqPacket, tmp, c.records);
  ASSERT_GE(in.fd, 0);
  const Result r = run_on(tmp, {.in = in.fd});
  EXPECT_EQ(in.rest(), c.rest);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

const Records records[] = {
    {"NumeralInItsRecord", {"7 101 rest", "next"}, "5", "next"},
    {"NumeralEndsItsRecord", {"7 101", " rest", "next"}, "5", "next"},
    {"PairAcrossRecords", {"7 1", "01 x", "next"}, "5", "next"},
};

INSTANTIATE_TEST_SUITE_P(Input, SeqPacketSocket, testing::ValuesIn(records),
                         CaseName{});

// A Unix socket whose peek offset (SO_PEEK_OFF) is on: two runs in turn
// each take the next pair, and each leaves the offset where a plain reader
// of what it took would have: back by that many bytes, and never below 0.
struct PeekOffset {
  const char *name;
  int offset;
  int after_first, after_second;
};

std::ostream &operator<<(std::ostream &os, const PeekOffset &c) {
  return os << c.name;
}

class SocketPeekOffset : public testing::TestWithParam<PeekOffset> {};

TEST_P(SocketPeekOffset, LooksFromTheFront) {
  const PeekOffset &c = GetParam();
  if (const std::string why = unavailable(Medium::Socket); !why.empty())
    GTEST_SKIP() << why;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0)
      << std::strerror(errno);
  const std::string input = "0 101 0 11 rest";
  ASSERT_EQ(write(sv[1], input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  close(sv[1]);
  if (c.offset >= 0) {
    ASSERT_EQ(
        setsockopt(sv[0], SOL_SOCKET, SO_PEEK_OFF, &c.offset, sizeof c.offset),
        0)
        << std::strerror(errno);
  }
  const auto offset = [fd = sv[0]] {
    int off = -2;
    socklen_t len = sizeof off;
    getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &off, &len);
    return off;
  };
  Scratch tmp;
  if (command.size() > 1) {
    // qemu-user knows no SO_PEEK_OFF, so that the program cannot tell where
    // a look would start, and reads the socket.
    EXPECT_EQ(run_on(tmp, {.in = sv[0]}).out, "5");
    close(sv[0]);
    GTEST_SKIP() << "the launcher does not pass SO_PEEK_OFF on";
  }
  std::vector<std::string> outs;
  std::vector<int> offsets;
  for (int i = 0; i < 2; ++i) {
    const Result r = run_on(tmp, {.in = sv[0]});
    outs.push_back(r.out);
    EXPECT_EQ(r.err, "");
    offsets.push_back(offset());
  }
  EXPECT_EQ(outs, (std::vector<std::string>{"5", "3"}));
  EXPECT_EQ(offsets, (std::vector<int>{c.after_first, c.after_second}));
  // Read as the next reader would, from the front.
  const int off = -1;
  setsockopt(sv[0], SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off);
  EXPECT_EQ(rest_of(sv[0]), " rest");
  close(sv[0]);
}

const PeekOffset peek_offsets[] = {
    {"Off", -1, -1, -1},         {"AtTheFront", 0, 0, 0},
    {"InTheFirstPair", 2, 0, 0}, {"InTheSecondPair", 7, 2, 0},
    {"PastTheEnd", 100, 95, 90},
};

INSTANTIATE_TEST_SUITE_P(Input, SocketPeekOffset,
                         testing::ValuesIn(peek_offsets), CaseName{});

// A numeral that ends the input leaves the peek offset where a plain reader
// of the whole input would: back by all of it.
TEST(SocketPeekOffset, NumeralEndsTheInput) {
  if (const std::string why = unavailable(Medium::Socket); !why.empty())
    GTEST_SKIP() << why;
  if (command.size() > 1)
    GTEST_SKIP() << "the launcher does not pass SO_PEEK_OFF on";
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0)
      << std::strerror(errno);
  ASSERT_EQ(write(sv[1], "0 101", 5), 5);
  close(sv[1]);
  const int start = 100;
  ASSERT_EQ(setsockopt(sv[0], SOL_SOCKET, SO_PEEK_OFF, &start, sizeof start), 0)
      << std::strerror(errno);
  Scratch tmp;
  const Result r = run_on(tmp, {.in = sv[0]});
  int off = -2;
  socklen_t len = sizeof off;
  getsockopt(sv[0], SOL_SOCKET, SO_PEEK_OFF, &off, &len);
  close(sv[0]);
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(off, 95);
}

// A pipe in packet mode keeps the rest of the numeral's packet whatever
// /dev/null is: missing, read-only, a file, a FIFO or /dev/full in its place
// (each in a mount namespace of the case's own), or no descriptor left for
// it. The taken bytes go into the program's own pipe then; nothing is
// written into what stands there, and nothing waits for a FIFO's reader.
struct NullDevice {
  const char *name;
  // Run by sh before the program, with $1 a scratch path; exit 77 where
  // it cannot be set up here.
  const char *setup;
};

std::ostream &operator<<(std::ostream &os, const NullDevice &c) {
  return os << c.name;
}

class PacketPipeSink : public testing::TestWithParam<NullDevice> {};

TEST_P(PacketPipeSink, KeepsThePacketsRest) {
  const NullDevice &c = GetParam();
  if (windows)
    GTEST_SKIP() << "a Windows build reads a Linux pipe in blocks";
  Scratch tmp;
  Feeder in(Medium::Packet, tmp, "7 1010101 rest of packet", "second");
  ASSERT_GE(in.fd, 0);
  const std::string null = tmp.path("null");
  const std::string script = std::string(c.setup) + "\nshift; exec \"$@\"";
  const Result r = run_on(
      tmp, {.in = in.fd,
            .prefix = {"unshare", "-rm", "sh", "-c", script, "sh", null}});
  const std::string rest = in.rest();
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.out, "85");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rest, " rest of packetsecond");
  // Written into, a file would hold the numeral.
  struct stat st;
  if (stat(null.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    EXPECT_EQ(slurp(null), "");
  }
}

const NullDevice null_devices[] = {
    {"Missing", "mount -t tmpfs none /dev || exit 77"},
    {"ReadOnlyFile", ": >\"$1\" && mount --bind \"$1\" /dev/null &&"
                     " mount -o remount,ro,bind /dev/null || exit 77"},
    {"RegularFile", ": >\"$1\" && mount --bind \"$1\" /dev/null || exit 77"},
    {"Fifo", "mkfifo \"$1\" && mount --bind \"$1\" /dev/null || exit 77"},
    {"DevFull", "mount --bind /dev/full /dev/null || exit 77"},
    // 0, 1 and 2, and the program's own pipe: no descriptor for /dev/null.
    {"NoDescriptorLeft", "ulimit -n 5 || exit 77"},
};

INSTANTIATE_TEST_SUITE_P(NullDevice, PacketPipeSink,
                         testing::ValuesIn(null_devices), CaseName{});

// A FIFO bound over /dev/null with a reader waiting on it: the program never
// opens it, as an open for writing would complete the reader's open and
// hand it an end of file. Linux tells a FIFO's reader that a writer has come
// and gone (POLLHUP) only once one has.
TEST(NullDeviceFifo, WaitingReaderStaysWaiting) {
  if (windows)
    GTEST_SKIP() << "a Windows build reads a Linux pipe in blocks";
  Scratch tmp;
  const std::string fifo = tmp.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  Feeder in(Medium::Pipe, tmp, "7 1010101 rest");
  const Result r =
      run_on(tmp, {.in = in.fd,
                   .prefix = {"unshare", "-rm", "sh", "-c",
                              "mount --bind \"$1\" /dev/null || exit 77\n"
                              "shift; exec \"$@\"",
                              "sh", fifo}});
  const std::string rest = in.rest();
  pollfd p{reader, POLLIN, 0};
  const int ready = poll(&p, 1, 0);
  close(reader);
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.out, "85");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rest, " rest");
  EXPECT_EQ(ready, 0) << "a writer opened the FIFO";
}

// Standard output the real null device, and a file or a FIFO bound over
// /dev/null: before the run, or while the program is opening it (strace
// holds the open back). Whatever the program asks, of what it opened, it
// never writes into the file, nor opens the FIFO, whose waiting reader
// would wake.
struct Swap {
  const char *name;
  // Run by sh, with $1 the file, $2 strace, and the program from $3 on;
  // exit 77 where it cannot be set up here.
  const char *script;
  bool fifo = false;
};

std::ostream &operator<<(std::ostream &os, const Swap &c) {
  return os << c.name;
}

class NullDeviceSwapped : public testing::TestWithParam<Swap> {};

TEST_P(NullDeviceSwapped, FileNeverWritten) {
  const Swap &c = GetParam();
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const std::string file = tmp.path("null");
  int reader = -1;
  if (c.fifo) {
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
    reader = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
  } else {
    std::ofstream{file};
  }
  Feeder in(Medium::Pipe, tmp, "7 1010101 rest");
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0) << std::strerror(errno);
  const Result r =
      run_on(tmp, {.in = in.fd,
                   .out = null,
                   .prefix = {"unshare", "-rm", "sh", "-c", c.script, "sh",
                              file, BIN2DEC_STRACE}});
  close(null);
  const std::string rest = in.rest();
  pollfd p{reader, POLLIN, 0};
  const int ready = c.fifo ? poll(&p, 1, 0) : 0;
  if (reader >= 0)
    close(reader);
  if (r.status == 77)
    GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rest, " rest");
  EXPECT_EQ(ready, 0) << "a writer opened the FIFO";
  if (!c.fifo) {
    EXPECT_EQ(slurp(file), "");
  }
}

// In the background, standard input would be /dev/null: it is saved as 3
// first.
const char *const while_opening =
    "f=$1 strace=$2; shift 2; exec 3<&0\n"
    // LeakSanitizer, where it is built in, cannot work under a tracer.
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \\\n"
    "  \"$strace\" -qq -o /dev/null -P /dev/null -e trace=open,openat \\\n"
    "  -e inject=open,openat:delay_enter=1000000 \"$@\" <&3 3<&- &\n"
    "sleep 0.5\n"
    "mount --bind \"$f\" /dev/null || { kill $!; exit 77; }\n"
    "wait $!";

const Swap swaps[] = {
    {"BeforeTheRun", "mount --bind \"$1\" /dev/null || exit 77\n"
                     "shift 2; exec \"$@\""},
    // Each open of /dev/null waits a second, and it is swapped half way
    // through the first.
    {"WhileOpening", while_opening},
    {"FifoWhileOpening", while_opening, true},
};

INSTANTIATE_TEST_SUITE_P(NullDevice, NullDeviceSwapped,
                         testing::ValuesIn(swaps), CaseName{});

// Descriptors passed over a Unix socket (SCM_RIGHTS) go with the first read
// of the message that carries them: those sent with the message in which
// the numeral ends go with the program's take of it, and are lost; those in
// a later message reach the next reader.
TEST(SocketRights, LaterMessagesKeepTheirDescriptors) {
  if (const std::string why = unavailable(Medium::Socket); !why.empty())
    GTEST_SKIP() << why;
  if (command.size() > 1)
    GTEST_SKIP() << "the launcher does not pass SO_PEEK_OFF on, so the "
                    "socket is read";
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0)
      << std::strerror(errno);
  // Each message carries a descriptor of its own, to tell them apart.
  const auto send_with = [&sv](const std::string &bytes, int fd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    iovec iov{const_cast<char *>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    return sendmsg(sv[1], &msg, 0) == static_cast<ssize_t>(bytes.size());
  };
  int first[2], later[2];
  ASSERT_EQ(pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(later, O_CLOEXEC), 0);
  ASSERT_TRUE(send_with("0 101 rest", first[0]));
  ASSERT_TRUE(send_with(" more", later[0]));
  close(sv[1]);
  Scratch tmp;
  const Result r = run_on(tmp, {.in = sv[0]});
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
  // What the next reader gets: each message's bytes, and the descriptors
  // that come with them.
  std::string rest;
  std::vector<int> fds;
  for (;;) {
    char bytes[64];
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    iovec iov{bytes, sizeof bytes};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(sv[0], &msg, MSG_CMSG_CLOEXEC);
    if (n <= 0)
      break;
    rest.append(bytes, static_cast<std::size_t>(n));
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      for (std::size_t i = 0; CMSG_LEN((i + 1) * sizeof(int)) <= c->cmsg_len;
           ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof fd, sizeof fd);
        fds.push_back(fd);
      }
  }
  close(sv[0]);
  EXPECT_EQ(rest, " rest more");
  // Only the later message's: the descriptor is its pipe's reading end.
  ASSERT_EQ(fds.size(), 1u);
  struct stat got, want;
  EXPECT_EQ(fstat(fds[0], &got), 0);
  EXPECT_EQ(fstat(later[0], &want), 0);
  EXPECT_EQ(got.st_ino, want.st_ino);
  for (const int fd : {fds[0], first[0], first[1], later[0], later[1]})
    close(fd);
}

} // namespace
