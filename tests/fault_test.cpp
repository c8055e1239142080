// Failures that only the system makes, injected by strace: InjectedFault's
// rows (`faults`) each fail a call chosen by hand, with what the program must
// answer and leave; TcpReset, a failure that the peer makes. The sweep
// beside it (sweep_test.cpp) fails every call of a clean run in turn.

#include "harness.hpp"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace suite;

// Failures that only the system makes, injected into the program's own
// system calls. strace's fault injection fails the calls named on the
// file that -P names, standard input's or standard output's, and no others
// (the dynamic loader's reads, say). It needs a program whose system calls
// are its own, not an emulator's: a native Linux one, run with no launcher.
// A case's input is a file, a FIFO or a Unix stream socket, all of it there
// and its writer gone, and -P names the input (the socket by the name that
// /proc gives it), the output file, /dev/null, or nothing, where the calls
// injected are ones that no other part of the program makes.
enum class Named { Input, Output, Null, Nothing };
struct Traced {
  Medium medium;
  Named named;
};
constexpr Traced file_named{Medium::File, Named::Input},
    output_named{Medium::File, Named::Output},
    fifo_named{Medium::NamedPipe, Named::Input},
    fifo_calls{Medium::NamedPipe, Named::Nothing},
    fifo_null{Medium::NamedPipe, Named::Null},
    socket_named{Medium::Socket, Named::Input},
    records_named{Medium::SeqPacketSocket, Named::Input};

struct Fault {
  const char *name;
  std::string input;
  std::vector<std::string> inject;
  Traced traced;
  std::string out;
  std::string err = "";
  int status = 0;
  // What the next reader of the input gets, where the case says.
  std::optional<std::string> rest = std::nullopt;
  // A socket's peek offset before the run, where it has one, and after.
  int peek_off = -1, left_off = -1;
  // Written after the input, each with a write of its own: a record each.
  std::vector<std::string> more = {};

  // The input's medium, which ends the case's name.
  Medium on() const { return traced.medium; }
};

// Whether strace sees the program's own opens and closes, which only a case
// that names no file shows: then the case checks that none is left open.
bool sees_descriptors(const Fault &c) {
  return c.traced.named == Named::Nothing;
}

std::ostream &operator<<(std::ostream &os, const Fault &c) {
  return os << c.name;
}

// The case's input, all of it there and its writer gone.
int open_traced(const Fault &c, const Scratch &tmp) {
  int in = -1, writer = -1;
  if (!open_medium(c.traced.medium, tmp, c.input, in, writer))
    return -1;
  if (writer >= 0) {
    // Room for inputs of more than one of the program's blocks.
    if (c.traced.medium == Medium::NamedPipe)
      fcntl(writer, F_SETPIPE_SZ, 1 << 20);
    EXPECT_EQ(write(writer, c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    for (const std::string &r : c.more)
      EXPECT_EQ(write(writer, r.data(), r.size()),
                static_cast<ssize_t>(r.size()));
    close(writer);
  }
  if (c.peek_off >= 0 && setsockopt(in, SOL_SOCKET, SO_PEEK_OFF, &c.peek_off,
                                    sizeof c.peek_off) != 0)
    return -1;
  return in;
}

class InjectedFault : public testing::TestWithParam<Fault> {};

// What the program says where a take got none of what a look found.
const std::string changed =
    "bin2dec: read error: input changed while it was read\n";
// A numeral that begins in the second of the program's blocks.
const std::string after_a_block = "0 " + std::string(65534, ' ') + "101 rest";

TEST_P(InjectedFault, AnswersAndLeavesTheRest) {
  const Fault &c = GetParam();
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  Scratch tmp;
  const std::string log = tmp.path("log");
  const int in = open_traced(c, tmp);
  ASSERT_GE(in, 0) << std::strerror(errno);
  struct stat st;
  ASSERT_EQ(fstat(in, &st), 0);
  const Named named = c.traced.named;
  const std::string path =
      named == Named::Nothing  ? ""
      : named == Named::Null   ? "/dev/null"
      : named == Named::Output ? tmp.path("out")
      : is_socket(c.traced.medium)
          ? "socket:[" + std::to_string(st.st_ino) + "]"
          : tmp.path(c.traced.medium == Medium::NamedPipe ? "fifo" : "in");
  const Result r =
      run_on(tmp, {.in = in, .prefix = traced_by(log, c.inject, path)});
  if (c.peek_off >= 0) {
    EXPECT_EQ(peek_offset(in), c.left_off);
  }
  const std::string rest = rest_of(in);
  close(in);
  EXPECT_EQ(r.out, c.out);
  EXPECT_TRUE(r.err == c.err || r.err == musl_reasons(c.err)) << r.err;
  EXPECT_EQ(r.status, c.status);
  if (c.rest) {
    EXPECT_EQ(rest, *c.rest);
  }
  if (sees_descriptors(c)) {
    EXPECT_EQ(left_open(slurp(log)), std::vector<int>{}) << slurp(log);
  }
}

// Interrupted and would-block reads, looks and writes are tried again; a
// look that is refused falls back to reading; a read that fails ends the run
// with nothing written; a failed write or close of standard output, whatever
// was written, is a write error.
const Fault faults[] = {
    {.name = "TeeInterrupted",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EINTR:when=1"},
     .traced = fifo_named,
     .out = "5",
     .rest = " rest"},
    {.name = "TeeWouldBlock",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EAGAIN:when=1"},
     .traced = fifo_named,
     .out = "5",
     .rest = " rest"},
    // Read as any program that reads in blocks: the rest is consumed.
    {.name = "TeeUnsupported",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=ENOSYS"},
     .traced = fifo_named,
     .out = "5",
     .rest = ""},
    {.name = "TeeRefused",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EINVAL"},
     .traced = fifo_named,
     .out = "5",
     .rest = ""},
    {.name = "NoDescriptorForTee",
     .input = "7 101 rest",
     .inject = {"inject=pipe2:error=EMFILE"},
     .traced = fifo_calls,
     .out = "5",
     .rest = ""},
    {.name = "NoDescriptorInSystemForTee",
     .input = "7 101 rest",
     .inject = {"inject=pipe2:error=ENFILE"},
     .traced = fifo_calls,
     .out = "5",
     .rest = ""},
    // /dev/null that cannot be opened: the taken bytes go into the
    // program's own pipe instead.
    {.name = "NullOpenFails",
     .input = "7 101 rest",
     .inject = {"inject=open,openat:error=EIO"},
     .traced = fifo_null,
     .out = "5",
     .rest = " rest"},
    {.name = "NullOpenInterrupted",
     .input = "7 101 rest",
     .inject = {"inject=open,openat:error=EINTR:when=1"},
     .traced = fifo_null,
     .out = "5",
     .rest = " rest"},
    // What stands at /dev/null, or what file system /proc is, said to be
    // something else: a call that succeeds having written nothing, as a
    // device that is not the null device, or a /proc of another file system,
    // would answer. The program's own pipe takes the consumed bytes.
    {.name = "NullNotTheNullDevice",
     .input = "7 101 rest",
     .inject = {"inject=fstat,newfstatat,statx:retval=0:when=1"},
     .traced = fifo_null,
     .out = "5",
     .rest = " rest"},
    // The null device, opened through /proc, then said to be something
    // else: the open is closed again, and the program's own pipe used.
    {.name = "NullReopenedNotTheNullDevice",
     .input = "7 101 rest",
     .inject = {"inject=fstat,newfstatat,statx:retval=0:when=2"},
     .traced = fifo_null,
     .out = "5",
     .rest = " rest"},
    {.name = "ProcNotTheProcessFileSystem",
     .input = "7 101 rest",
     .inject = {"inject=fstatfs:retval=0"},
     .traced = fifo_calls,
     .out = "5",
     .rest = " rest"},
    // A whole block is taken by splice into /dev/null, or else read.
    {.name = "SpliceRefused",
     .input = std::string(70000, ' ') + "7 101 rest",
     .inject = {"inject=splice:error=EINVAL"},
     .traced = fifo_named,
     .out = "5",
     .rest = " rest"},
    // Each block consumed past a refused splice is read, and nothing more
    // is opened.
    {.name = "SpliceRefusedOpensNoMore",
     .input = std::string(200000, ' ') + "7 101 rest",
     .inject = {"inject=splice:error=EPERM"},
     .traced = fifo_calls,
     .out = "5",
     .rest = " rest"},
    // Refused by a sandbox, as a system call that it does not allow.
    {.name = "TeeForbidden",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EPERM"},
     .traced = fifo_named,
     .out = "5",
     .rest = ""},
    {.name = "TeeFails",
     .input = "7 101 rest",
     .inject = {"inject=tee:error=EIO:when=1"},
     .traced = fifo_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // A whole block that cannot be spliced away, nor read.
    {.name = "ReadInsteadFails",
     .input = std::string(70000, ' ') + "7 101 rest",
     .inject = {"inject=splice:error=EINVAL", "inject=read:error=EIO:when=1"},
     .traced = fifo_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // The bytes looked at cannot be taken.
    {.name = "ConsumeFails",
     .input = "7 101 rest",
     .inject = {"inject=splice:error=EIO"},
     .traced = fifo_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // A take that the system says took nothing, as when another reader
    // took the bytes first: what would be read next is not the stream that
    // was looked at, and the run ends there, at the last block or at an
    // earlier one. Here nothing really took them, and all of it stays.
    {.name = "ConsumeGetsNothing",
     .input = "7 101 rest",
     .inject = {"inject=splice:retval=0:when=1"},
     .traced = fifo_named,
     .out = "",
     .err = changed,
     .status = 1,
     .rest = "7 101 rest"},
    {.name = "ConsumeAfterABlockGetsNothing",
     .input = after_a_block,
     .inject = {"inject=splice:retval=0:when=1"},
     .traced = fifo_named,
     .out = "",
     .err = changed,
     .status = 1,
     .rest = after_a_block},
    // The same where splice is refused, and the bytes are read away.
    {.name = "ReadAfterABlockGetsNothing",
     .input = after_a_block,
     .inject = {"inject=splice:error=EINVAL", "inject=read:retval=0:when=1"},
     .traced = fifo_named,
     .out = "",
     .err = changed,
     .status = 1,
     .rest = after_a_block},
    {.name = "ReadAwayGetsNothing",
     .input = "7 101 rest",
     .inject = {"inject=read:retval=0:when=1"},
     .traced = socket_named,
     .out = "",
     .err = changed,
     .status = 1,
     .rest = "7 101 rest"},
    {.name = "ReadAwayAfterABlockGetsNothing",
     .input = after_a_block,
     .inject = {"inject=read:retval=0:when=1"},
     .traced = socket_named,
     .out = "",
     .err = changed,
     .status = 1,
     .rest = after_a_block},
    // A write that writes nothing would never end: the device is full.
    {.name = "WriteWritesNothing",
     .input = "7 101",
     .inject = {"inject=write:retval=0:when=1"},
     .traced = output_named,
     .out = "",
     .err = "bin2dec: write error: No space left on device\n",
     .status = 1},
    {.name = "RecvInterrupted",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EINTR:when=1"},
     .traced = socket_named,
     .out = "5",
     .rest = " rest"},
    {.name = "RecvWouldBlock",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EAGAIN:when=1"},
     .traced = socket_named,
     .out = "5",
     .rest = " rest"},
    {.name = "RecvRefused",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EOPNOTSUPP"},
     .traced = socket_named,
     .out = "5",
     .rest = ""},
    {.name = "RecvFails",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=ECONNRESET:when=1"},
     .traced = socket_named,
     .out = "",
     .err = "bin2dec: read error: Connection reset by peer\n",
     .status = 1},
    // The second getsockopt asks for the peek offset: a kind of socket
    // with none is looked at from the front; where the option is unknown,
    // where a look would start cannot be told, and the socket is read.
    {.name = "NoPeekOffset",
     .input = "7 101 rest",
     .inject = {"inject=getsockopt:error=EOPNOTSUPP:when=2"},
     .traced = socket_named,
     .out = "5",
     .rest = " rest"},
    {.name = "PeekOffsetUnknown",
     .input = "7 101 rest",
     .inject = {"inject=getsockopt:error=ENOPROTOOPT:when=2"},
     .traced = socket_named,
     .out = "5",
     .rest = ""},
    {.name = "SocketTypeRefused",
     .input = "7 101 rest",
     .inject = {"inject=getsockopt:error=ENOPROTOOPT:when=1"},
     .traced = socket_named,
     .out = "5",
     .rest = ""},
    // The last setsockopt sets the peek offset back by what was taken:
    // refused, the offset stays where the looks and consuming left it; failed,
    // it is a read error.
    {.name = "PeekOffsetSetBackRefused",
     .input = "0 101 0 11 rest",
     .inject = {"inject=setsockopt:error=EPERM:when=2"},
     .traced = socket_named,
     .out = "5",
     .rest = " 0 11 rest",
     .peek_off = 7,
     .left_off = 10},
    {.name = "PeekOffsetSetBackFails",
     .input = "0 101 0 11 rest",
     .inject = {"inject=setsockopt:error=EIO:when=2"},
     .traced = socket_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1,
     .rest = " 0 11 rest",
     .peek_off = 7,
     .left_off = 10},
    // Two failures in one run: the first is the one reported.
    {.name = "LookFailsThenSetBackRefused",
     .input = "0 101 0 11 rest",
     .inject = {"inject=recvfrom:error=EIO:when=1",
                "inject=setsockopt:error=EPERM:when=2"},
     .traced = socket_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1,
     .rest = "0 101 0 11 rest",
     .peek_off = 7,
     .left_off = 0},
    {.name = "ConsumeFailsThenSetBackRefused",
     .input = "0 101 0 11 rest",
     .inject = {"inject=read:error=EIO:when=1",
                "inject=setsockopt:error=EPERM:when=2"},
     .traced = socket_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1,
     .rest = "0 101 0 11 rest",
     .peek_off = 7,
     .left_off = 15},
    // Both failing: the first failure is the one reported, the take's.
    {.name = "ConsumeFailsThenSetBackFails",
     .input = "0 101 0 11 rest",
     .inject = {"inject=read:error=ECONNRESET:when=1",
                "inject=setsockopt:error=ENOMEM:when=2"},
     .traced = socket_named,
     .out = "",
     .err = "bin2dec: read error: Connection reset by peer\n",
     .status = 1,
     .rest = "0 101 0 11 rest",
     .peek_off = 7,
     .left_off = 15},
    // A refused look falls back to reading, and setting the offset back
    // first: its failure is reported, with nothing taken.
    {.name = "LookRefusedThenSetBackFails",
     .input = "7 101 rest",
     .inject = {"inject=recvfrom:error=EOPNOTSUPP:when=1",
                "inject=setsockopt:error=EIO:when=2"},
     .traced = socket_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1,
     .rest = "7 101 rest",
     .peek_off = 2,
     .left_off = 0},
    // A failed run consumes nothing more: the block that it had looked at
    // stays in the input.
    {.name = "BlockConsumeFailsConsumesNothing",
     .input = std::string(70000, ' ') + "7 101 rest",
     .inject = {"inject=splice:error=EIO:when=1"},
     .traced = fifo_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1,
     .rest = std::string(70000, ' ') + "7 101 rest"},
    {.name = "PollFails",
     .input = "7 101",
     .inject = {"inject=read:error=EAGAIN:when=1",
                "inject=poll,ppoll:error=ENOMEM:when=1"},
     .traced = file_named,
     .out = "",
     .err = "bin2dec: read error: Cannot allocate memory\n",
     .status = 1},
    // Input that cannot be asked what it is is read, and never seeked back;
    // the output, a file, might be it, and is not written.
    {.name = "InputStatRefused",
     .input = "7 101 rest",
     .inject = {"inject=fstat,newfstatat,statx:error=EPERM"},
     .traced = file_named,
     .out = "",
     .err = "bin2dec: write error: Operation not permitted\n",
     .status = 1,
     .rest = ""},
    {.name = "InputStatFails",
     .input = "7 101",
     .inject = {"inject=fstat,newfstatat,statx:error=EIO"},
     .traced = file_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    // Not known not to be the input's own file, it is not written.
    {.name = "OutputStatFails",
     .input = "7 101",
     .inject = {"inject=fstat,newfstatat,statx:error=EIO"},
     .traced = output_named,
     .out = "",
     .err = "bin2dec: write error: Input/output error\n",
     .status = 1},
    {.name = "OutputStatRefused",
     .input = "7 101",
     .inject = {"inject=fstat,newfstatat,statx:error=EPERM"},
     .traced = output_named,
     .out = "",
     .err = "bin2dec: write error: Operation not permitted\n",
     .status = 1},
    // Where whether it can seek cannot be told either, it might be a file:
    // the input's, read and not seeked back, or the output, not written.
    {.name = "InputStatAndSeekRefused",
     .input = "7 101 rest",
     .inject = {"inject=fstat,newfstatat,statx:error=EPERM",
                "inject=lseek:error=EPERM"},
     .traced = file_named,
     .out = "",
     .err = "bin2dec: write error: Operation not permitted\n",
     .status = 1,
     .rest = ""},
    {.name = "OutputStatAndSeekRefused",
     .input = "7 101",
     .inject = {"inject=fstat,newfstatat,statx:error=EPERM",
                "inject=lseek:error=ENOSYS"},
     .traced = output_named,
     .out = "",
     .err = "bin2dec: write error: Operation not permitted\n",
     .status = 1},
    // A sequenced-packet socket that says it has no peek offset: a look
    // could not reach the next record, and it is read, a record a read.
    {.name = "RecordsWithoutPeekOffset",
     .input = "7 101",
     .inject = {"inject=getsockopt:error=EOPNOTSUPP:when=2"},
     .traced = records_named,
     .out = "5",
     .rest = "next",
     .more = {" rest", "next"}},
    // A file that cannot seek back keeps what was read taken.
    {.name = "SeekRefused",
     .input = "7 101 rest",
     .inject = {"inject=lseek:error=ESPIPE"},
     .traced = file_named,
     .out = "5",
     .rest = ""},
    {.name = "SeekFails",
     .input = "7 101 rest",
     .inject = {"inject=lseek:error=EIO"},
     .traced = file_named,
     .out = "",
     .err = "bin2dec: read error: Input/output error\n",
     .status = 1},
    {"WriteWouldBlock",
     "7 101",
     {"inject=write,writev:error=EAGAIN:when=1"},
     output_named,
     "5"},
    {"ReadInterrupted",
     "7 101",
     {"inject=read:error=EINTR:when=1"},
     file_named,
     "5"},
    {"ReadWouldBlockPollInterrupted",
     "7 101",
     {"inject=read:error=EAGAIN:when=1",
      "inject=poll,ppoll:error=EINTR:when=1"},
     file_named,
     "5"},
    {"ReadFailsAfterBytes",
     "7 1",
     {"inject=read:error=EIO:when=2"},
     file_named,
     "",
     "bin2dec: read error: Input/output error\n",
     1},
    {"WriteFails",
     "7 101",
     {"inject=write,writev:error=EIO"},
     output_named,
     "",
     "bin2dec: write error: Input/output error\n",
     1},
    {"CloseInterrupted",
     "7 101",
     {"inject=close:error=EINTR"},
     output_named,
     "5"},
    {"CloseFails",
     "7 101",
     {"inject=close:error=EIO"},
     output_named,
     "5",
     "bin2dec: write error: Input/output error\n",
     1},
};

INSTANTIATE_TEST_SUITE_P(Strace, InjectedFault, testing::ValuesIn(faults),
                         CaseName{});

// A TCP connection reset by its peer when only part of the pair has come is
// a failure to read, not the end of the input.
TEST(TcpReset, IsAReadError) {
  if (const std::string why = unavailable(Medium::Socket); !why.empty())
    GTEST_SKIP() << why;
  int fds[2] = {-1, -1};
  ASSERT_TRUE(tcp_pair(fds)) << std::strerror(errno);
  ASSERT_EQ(write(fds[1], "0 10", 4), 4);
  const linger reset{1, 0};
  ASSERT_EQ(setsockopt(fds[1], SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0)
      << std::strerror(errno);
  close(fds[1]);
  Scratch tmp;
  const Result r = run_on(tmp, {.in = fds[0]});
  close(fds[0]);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bin2dec: read error: Connection reset by peer\n");
  EXPECT_EQ(r.status, 1);
}

} // namespace
