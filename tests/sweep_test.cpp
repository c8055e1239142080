// The fault sweeps, Linux's and Windows', both through the one driver of
// harness/sweep.hpp: on every medium, each of the program's own calls fails
// in turn, one occurrence and one error a run, and every outcome must be one
// that the man page allows. On Linux a clean run under strace lists the
// calls (after the C library's start-up, from the program's first look at
// standard input); then each occurrence fails with each errno of the kinds
// that apply to its call (`errnos`), and each system's `verdict` judges the
// outcome by the verdicts that harness/sweep.hpp's Verdict defines. Which
// verdicts each kind of error allows is each system's `rules`, a table. Each
// case is one medium and one output (`rows`); it prints its table.

#include "harness/linux_sweep.hpp"
#include "harness/windows_sweep.hpp"

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace suite;

// An errno to fail a call with, and the C library's reason for it.
Error linux_error(int e, const char *name, Kind kind) {
  return {static_cast<unsigned long>(e), name, kind, std::strerror(e)};
}

// The errnos that a call is failed with, by kind: a refusal (no such call,
// not allowed, not for this descriptor), no descriptor left, an interrupt,
// a non-blocking descriptor's refusal to wait, and a failure.
std::vector<Error> errnos(const Call &c, Medium in) {
  const std::string &n = c.name;
  const auto is = [&n](std::initializer_list<const char *> names) {
    for (const char *x : names)
      if (n == x)
        return true;
    return false;
  };
  // No kernel refuses a close, nor says that one would block.
  std::vector<Error> r;
  if (n != "close")
    r = {linux_error(ENOSYS, "ENOSYS", Kind::Refusal),
         linux_error(EPERM, "EPERM", Kind::Refusal),
         linux_error(EINVAL, "EINVAL", Kind::Refusal)};
  const bool peek_off = c.line.find("SO_PEEK_OFF") != std::string::npos;
  if (is({"getsockopt", "setsockopt"})) {
    // No kernel says that a socket with a peek offset has none.
    if (!(peek_off && in == Medium::SocketPeekOffset))
      r.push_back(linux_error(EOPNOTSUPP, "EOPNOTSUPP", Kind::Refusal));
    r.push_back(linux_error(ENOPROTOOPT, "ENOPROTOOPT", Kind::Refusal));
  }
  if (n == "lseek")
    r.push_back(linux_error(ESPIPE, "ESPIPE", Kind::Refusal));
  if (is({"pipe2", "open", "openat"})) {
    r.push_back(linux_error(EMFILE, "EMFILE", Kind::NoDescriptor));
    r.push_back(linux_error(ENFILE, "ENFILE", Kind::NoDescriptor));
  }
  // Every call is tried again when interrupted or when it would block:
  // an interrupted close has closed its descriptor all the same.
  r.push_back(linux_error(EINTR, "EINTR", Kind::Interrupted));
  if (n != "close")
    r.push_back(linux_error(EAGAIN, "EAGAIN", Kind::WouldBlock));
  r.push_back(linux_error(EIO, "EIO", Kind::Failure));
  r.push_back(linux_error(ENOMEM, "ENOMEM", Kind::Failure));
  if (n == "recvfrom")
    r.push_back(linux_error(ECONNRESET, "ECONNRESET", Kind::Failure));
  if (is({"write", "pwrite64"})) {
    r.push_back(linux_error(ENOSPC, "ENOSPC", Kind::Failure));
    r.push_back(linux_error(EPIPE, "EPIPE", Kind::Failure));
  }
  // The program's own pipe, the one descriptor of its own that it reads,
  // holds the bytes that it was just given: an end there cannot be, and is
  // reported as a failure of the device.
  if (n == "read" && c.fd > 2)
    r.push_back({0, "retval=0", Kind::Nothing, std::strerror(EIO)});
  return r;
}

// Whether the call asks what standard input or output is.
bool asks(const Call &c) {
  return c.name == "fstat" || c.name == "newfstatat" || c.name == "statx";
}

// The calls that the program does without, refused: those of looking and of
// giving back (the program's pipe, tee and splice, the peek, the socket's
// options, the seek back), and asking what standard input is. Refused, one
// of these may make the program read instead, and lose what reading loses.
bool falls_back(const Call &c) {
  for (const char *n :
       {"pipe2", "tee", "splice", "getsockopt", "setsockopt", "lseek"})
    if (c.name == n)
      return true;
  if (c.name == "recvfrom")
    return c.line.find("MSG_PEEK") != std::string::npos;
  return asks(c) && c.fd == 0;
}

// The calls whose failure changes nothing that the run gives, which may
// therefore fail with any errno and leave all as it was: asking what
// /dev/null is and opening it, by its name and then through /proc, and
// asking what file system /proc is (the program's own pipe takes its
// place), musl's fcntl that sets FD_CLOEXEC again after an open with
// O_CLOEXEC (for kernels that ignore the flag), whose answer it ignores, and
// closing a descriptor of the program's own (the kernel has freed it
// whatever close says, and nothing more is read or written through it).
bool harmless(const Call &c) {
  if (c.name == "close")
    return c.fd > 2;
  if (c.name == "fstatfs" || c.name == "fcntl")
    return true;
  if (c.name == "open" || c.name == "openat" || asks(c))
    return c.line.find("\"/dev/null\"") != std::string::npos ||
           c.line.find("\"/proc/self/fd") != std::string::npos || c.fd > 2;
  return false;
}

// The calls that the program cannot do without: a refusal of one of these
// is reported. The others, asking what /dev/null is and opening it, fall
// back to the program's own pipe, which changes nothing that the run gives.
bool needed(const Call &c) {
  for (const char *n : {"read", "write", "pwrite64", "poll", "ppoll", "close"})
    if (c.name == n)
      return true;
  if (c.name == "recvfrom")
    return c.line.find("MSG_PEEK") == std::string::npos;
  return asks(c) && c.fd == 1;
}

// The Linux sweep, for the driver: the program under strace.
struct Linux {
  static Outcome run(const Row &row, const std::string &fault) {
    return run_traced(row, fault.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{fault});
  }
  // Where no fault came: as the man page says every medium leaves it.
  static std::string clean(const Row &row, const Outcome &o) {
    if (o.status != 0 || o.out != "5" || o.rest != " 0 11 rest")
      return "status " + std::to_string(o.status) + ", out \"" + o.out +
             "\", rest \"" + o.rest + "\"";
    if (row.in == Medium::SocketPeekOffset && o.offset != 0)
      return "peek offset " + std::to_string(o.offset);
    return "";
  }
  static std::vector<Call> calls(const std::string &log) {
    return calls_of(log);
  }
  static std::vector<Error> errors(const Call &c, const Row &row) {
    // Where the open of /dev/null fails already.
    if (row.without_null && (c.name == "open" || c.name == "openat"))
      return {};
    return errnos(c, row.in);
  }
  static std::string fault(const Call &c, const Error &e, bool persistent) {
    return "inject=" + c.name + ":" +
           (e.kind == Kind::Nothing ? std::string("retval=0")
                                    : "error=" + std::string(e.name)) +
           ":when=" + std::to_string(c.nth) + (persistent ? "+" : "");
  }
  static Verdict verdict(const Row &row, const Outcome &clean, const Call &c,
                         const Error &e, const Outcome &o) {
    const std::string input = text_of(row);
    const bool output = c.fd == 1 && c.name != "read" && c.name != "recvfrom";
    const std::string reason = std::string(output ? "bin2dec: write error: "
                                                  : "bin2dec: read error: ") +
                               e.reason + "\n";
    const std::string written = "bin2dec: write error: " + e.reason + "\n";
    const std::size_t taken = taken_before_fault(o.log, row.persistent);
    const bool answered = o.status == 0 && o.out == "5" && o.err.empty();
    // What a plain reader of whole blocks leaves: all of this input taken,
    // and the peek offset back by all of it.
    const std::string plain_rest;
    const int plain_offset =
        row.in == Medium::SocketPeekOffset ? 0 : clean.offset;
    // Whatever the outcome, the program closes what it opened.
    if (!o.left.empty())
      return Verdict::Wrong;
    if (answered && o.rest == clean.rest && o.offset == clean.offset)
      return Verdict::Kept;
    if (answered && o.rest == clean.rest && c.name == "setsockopt")
      return Verdict::OffsetLeft;
    if (answered && o.rest == plain_rest && o.offset == plain_offset)
      return Verdict::Read;
    if (o.status == 1 && o.out.empty() &&
        (o.err == written || o.err == musl_reasons(written)) &&
        o.rest == plain_rest)
      return Verdict::Withheld;
    // Failing persistently, a later call of the same name may be standard
    // output's and fail as a write, after the answer was written; and a
    // failed write fails the message's own write too.
    const bool later = row.persistent;
    const bool silent = later && c.name == "write";
    if (o.status == 1 &&
        // What was written before a write failed stays written.
        o.out ==
            std::string("5").substr(0, output || later ? o.out.size() : 0) &&
        (o.err == reason || o.err == musl_reasons(reason) ||
         (later && (o.err == written || o.err == musl_reasons(written))) ||
         (silent && o.err.empty())) &&
        taken <= input.size() && o.rest == input.substr(taken) &&
        // A failed setting of the offset leaves it where it was.
        (!is_socket(row.in) || c.name == "setsockopt" ||
         o.offset == (o.offset < 0 ? -1
                      : static_cast<int>(taken) >= start_offset
                          ? 0
                          : start_offset - static_cast<int>(taken))))
      return Verdict::Reported;
    return Verdict::Wrong;
  }
  static const std::vector<Rule> &rules();
};

// The calls whose refusal the program does without, so that it may change
// nothing: those that it falls back from, the harmless ones, and asking what
// standard output is, which output that cannot seek does not need.
bool does_without(const Row &, const Call &c) {
  return falls_back(c) || harmless(c) || (asks(c) && c.fd == 1);
}

// Standard input asked what it is, with a file as output, which might be
// it; or with any output, where standard output's own asking fails too.
bool asks_input_of_a_file(const Row &row, const Call &c) {
  return asks(c) && c.fd == 0 &&
         (row.out == Sink::File || row.out == Sink::Shared || row.persistent);
}

// Which outcomes each kind of error allows: an interrupt or a refusal to
// wait must change nothing; a refusal of a call that the program does
// without may change nothing, or make it read instead, of a call that it
// falls back from, or leave the peek offset where its looks left it, or
// withhold the answer from a file that might be the input, and a refusal
// of a call that it needs is reported; no descriptor may make it read; a
// failure is reported, or changes nothing of a harmless call; and so is an
// end where there must be bytes.
const std::vector<Rule> &Linux::rules() {
  static const std::vector<Rule> r = {
      {Kind::Interrupted, Verdict::Kept},
      {Kind::WouldBlock, Verdict::Kept},
      {Kind::Refusal, Verdict::Kept, does_without},
      {Kind::Refusal, Verdict::OffsetLeft},
      {Kind::Refusal, Verdict::Read,
       [](const Row &, const Call &c) { return falls_back(c); }},
      {Kind::Refusal, Verdict::Withheld, asks_input_of_a_file},
      {Kind::Refusal, Verdict::Reported,
       [](const Row &, const Call &c) { return needed(c); }},
      {Kind::NoDescriptor, Verdict::Kept},
      {Kind::NoDescriptor, Verdict::Read,
       [](const Row &, const Call &c) { return falls_back(c); }},
      {Kind::Failure, Verdict::Kept,
       [](const Row &, const Call &c) { return harmless(c); }},
      {Kind::Failure, Verdict::Reported},
      {Kind::Nothing, Verdict::Reported},
  };
  return r;
}

class FaultSweep : public testing::TestWithParam<Row> {};

TEST_P(FaultSweep, EveryCallFailsInTurn) {
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  sweep<Linux>(GetParam());
}

// Every medium of the harness's that holds bytes written before the run,
// but the terminal, whose calls are a file's (a read, and a seek that it
// refuses); what cannot be read is the table's.
const Row rows[] = {
    {Medium::File, Sink::Pipe},
    {Medium::Pipe, Sink::Pipe},
    {Medium::Pipe, Sink::Pipe, true},
    {Medium::PacketPipe, Sink::Pipe},
    {Medium::NonBlockingPipe, Sink::Pipe},
    {Medium::NonBlockingPipe, Sink::Pipe, true},
    {Medium::NamedPipe, Sink::Pipe},
    {Medium::Socket, Sink::Pipe},
    {Medium::NonBlockingSocket, Sink::Pipe, true},
    {Medium::SocketPeekOffset, Sink::Pipe},
    {Medium::Tcp, Sink::Pipe},
    {Medium::File, Sink::Shared},
    {Medium::File, Sink::File},
    {Medium::Pipe, Sink::File},
    {Medium::File, Sink::FullPipe},
    {Medium::Pipe, Sink::FullPipe},
    {Medium::Socket, Sink::FullPipe},
    {Medium::Pipe, Sink::Pipe, false, true},
    {Medium::PacketPipe, Sink::Pipe, false, true},
    {Medium::Socket, Sink::Pipe, false, true},
    {.in = Medium::Pipe, .out = Sink::Pipe, .without_null = true},
    {.in = Medium::Pipe,
     .out = Sink::Pipe,
     .block_first = true,
     .without_null = true},
};

INSTANTIATE_TEST_SUITE_P(Sweep, FaultSweep, testing::ValuesIn(both_modes(rows)),
                         CaseName{});

// The sweep fails only the calls that traced names: every system call of a
// row's clean run, from the program's first look at standard input on, must
// be one of them, but the exit, so that a new call is swept or fails here.
class CallsSwept : public testing::TestWithParam<Row> {};

TEST_P(CallsSwept, EveryCallIsOneThatTheSweepFails) {
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
#ifdef BIN2DEC_PROFILED
  GTEST_SKIP() << "the program writes its coverage profile at exit";
#endif
  std::set<std::string> swept = {"exit_group"};
  std::istringstream names(std::string(traced).substr(sizeof "trace=" - 1));
  for (std::string name; std::getline(names, name, ',');)
    swept.insert(name);
  const Outcome o = run_traced(GetParam(), {}, true);
  ASSERT_EQ(Linux::clean(GetParam(), o), "") << o.err << o.log;
  for (const Call &c : calls_of(o.log))
    EXPECT_TRUE(swept.count(c.name) == 1) << "not swept: " << c.line;
}

INSTANTIATE_TEST_SUITE_P(Sweep, CallsSwept, testing::ValuesIn(rows),
                         CaseName{});

// The same sweep on the Windows build under wine, through the test build
// whose Windows and C runtime calls go through a seam (windows_faults.hpp):
// a clean run logs each call, then each occurrence fails with each error of
// the classes that apply to it (`windows_errors`). Media: a disk file and
// NUL (wine's for a Linux one) from here, and pipes that Windows made,
// filled before the run or in two pieces, anonymous or named, in byte or in
// message mode, and the server's end of a named pipe, with its client still
// to come, come, or come and gone; output to a pipe and to a file.

// Windows' error codes, which the suite, a Linux program, has no header for.
enum : unsigned long {
  ERROR_INVALID_FUNCTION_ = 1,
  ERROR_ACCESS_DENIED_ = 5,
  ERROR_INVALID_HANDLE_ = 6,
  ERROR_NOT_ENOUGH_MEMORY_ = 8,
  ERROR_OUTOFMEMORY_ = 14,
  ERROR_NOT_SUPPORTED_ = 50,
  ERROR_INVALID_PARAMETER_ = 87,
  ERROR_BAD_PIPE_ = 230,
  ERROR_NO_DATA_ = 232,
  ERROR_MORE_DATA_ = 234,
  ERROR_PIPE_LISTENING_ = 536,
  ERROR_OPERATION_ABORTED_ = 995,
  ERROR_IO_DEVICE_ = 1117
};

// Whether the medium is the server's end of a named pipe.
bool server_end(Medium m) {
  return m == Medium::WinListeningPipe || m == Medium::WinConnectedPipe ||
         m == Medium::WinClientGonePipe;
}

// The errors that a call is failed with: for Windows' calls a refusal (this
// handle does not offer the call), a failure, and ERROR_MORE_DATA for a read
// of a message-mode pipe; for the C runtime's, errnos, which it numbers as
// Linux does, EINVAL and ESPIPE being a refusal of a seek.
std::vector<Error> windows_errors(const Call &c, Medium in) {
  if (c.name[0] == '_') {
    const Kind seek = c.name == "_lseeki64" ? Kind::Refusal : Kind::Failure;
    std::vector<Error> r = {
        {EBADF, "EBADF", Kind::Failure, "Bad file descriptor"},
        {EIO, "EIO", Kind::Failure, "Input/output error"},
        {EINTR, "EINTR", Kind::Interrupted, ""},
        {ENOSPC, "ENOSPC", Kind::Failure, "No space left on device"},
        {EINVAL, "EINVAL", seek, "Invalid argument"},
        {ESPIPE, "ESPIPE", seek, "Illegal seek"}};
    // A seek that this system or a sandbox does not offer: the C runtime's
    // ENOSYS is 40, not Linux's.
    if (c.name == "_lseeki64") {
      r.push_back({40, "ENOSYS", Kind::Refusal, "Function not implemented"});
      r.push_back({EPERM, "EPERM", Kind::Refusal, "Operation not permitted"});
    }
    // A write that writes nothing would never end: the device is full.
    if (c.name == "_write")
      r.push_back({0, "0 written", Kind::Nothing, "No space left on device"});
    return r;
  }
  std::vector<Error> r = {{ERROR_INVALID_FUNCTION_, "ERROR_INVALID_FUNCTION",
                           Kind::Refusal, "Function not implemented"},
                          {ERROR_NOT_SUPPORTED_, "ERROR_NOT_SUPPORTED",
                           Kind::Refusal, "Function not implemented"},
                          {ERROR_INVALID_PARAMETER_, "ERROR_INVALID_PARAMETER",
                           Kind::Refusal, "Invalid argument"},
                          {ERROR_INVALID_HANDLE_, "ERROR_INVALID_HANDLE",
                           Kind::Failure, "Bad file descriptor"},
                          {ERROR_ACCESS_DENIED_, "ERROR_ACCESS_DENIED",
                           Kind::Failure, "Permission denied"},
                          {ERROR_NOT_ENOUGH_MEMORY_, "ERROR_NOT_ENOUGH_MEMORY",
                           Kind::Failure, "Cannot allocate memory"},
                          {ERROR_OUTOFMEMORY_, "ERROR_OUTOFMEMORY",
                           Kind::Failure, "Cannot allocate memory"},
                          {ERROR_OPERATION_ABORTED_, "ERROR_OPERATION_ABORTED",
                           Kind::Failure, "Interrupted system call"},
                          {ERROR_IO_DEVICE_, "ERROR_IO_DEVICE", Kind::Failure,
                           "Input/output error"}};
  // ConnectNamedPipe's ERROR_NO_DATA says that a client came and went, which
  // the seam cannot make so; the server's end whose client has gone, looked
  // at too late (ERROR_BAD_PIPE), has the real one.
  if (c.name != "ConnectNamedPipe")
    r.push_back(
        {ERROR_NO_DATA_, "ERROR_NO_DATA", Kind::Failure, "Broken pipe"});
  if (c.name == "ReadFile" && in == Medium::WinMessagePipe)
    r.push_back({ERROR_MORE_DATA_, "ERROR_MORE_DATA", Kind::MoreData, ""});
  // A type that the program does not know, said without an error: it reads
  // as from any file. Not where a read fails until the client comes.
  if (c.name == "GetFileType" && in != Medium::WinListeningPipe)
    r.push_back({0, "FILE_TYPE_UNKNOWN", Kind::Nothing, ""});
  // The server's end of a named pipe looked at before its client came, as
  // Windows and wine say it: the program waits for the client, and reads
  // what it writes, whether it came before that wait or has gone again.
  if (c.name == "PeekNamedPipe" && c.nth == 1 && server_end(in)) {
    r.push_back(
        {ERROR_PIPE_LISTENING_, "ERROR_PIPE_LISTENING", Kind::NoClient, ""});
    r.push_back({ERROR_BAD_PIPE_, "ERROR_BAD_PIPE", Kind::NoClient, ""});
  }
  return r;
}

// The Windows sweep, for the driver: the test build through its seam.
struct Windows {
  static Outcome run(const Row &row, const std::string &fault) {
    return run_windows(row, fault);
  }
  static std::string answer(const Row &row) {
    return row.in == Medium::DevNull ? "0" : "5";
  }
  static std::string clean(const Row &row, const Outcome &o) {
    const std::string rest = row.in == Medium::DevNull ? "" : " 0 11 rest";
    if (o.status != 0 || o.out != answer(row) || !o.err.empty() ||
        o.rest != rest)
      return "status " + std::to_string(o.status) + ", out \"" + o.out +
             "\", rest \"" + o.rest + "\"";
    return "";
  }
  static std::vector<Call> calls(const std::string &log) {
    return win_calls(log);
  }
  static std::vector<Error> errors(const Call &c, const Row &row) {
    return windows_errors(c, row.in);
  }
  static std::string fault(const Call &c, const Error &e, bool persistent) {
    return c.name + " " + std::to_string(c.nth) + (persistent ? "+ " : " ") +
           std::to_string(e.code);
  }
  static Verdict verdict(const Row &row, const Outcome &clean, const Call &c,
                         const Error &e, const Outcome &o) {
    const std::string whole = row.in == Medium::DevNull ? "" : input;
    // Standard output's calls: its handle, type and file are asked for
    // after the input's (a second call of each).
    const bool output =
        c.name == "_write" || c.name == "_close" || output_seek(c) ||
        (c.nth == 2 && (c.name == "_get_osfhandle" || c.name == "GetFileType" ||
                        c.name == "GetFileInformationByHandleEx"));
    const std::string written = "bin2dec: write error: " + e.reason + eol;
    const std::string prefix =
        output ? "bin2dec: write error: " : "bin2dec: read error: ";
    const std::size_t taken = win_taken_before_fault(o.log);
    const bool answered =
        o.status == 0 && o.out == answer(row) && o.err.empty();
    // The server's end read before its client has come fails as any reader
    // of it does, with the read's reason, having taken nothing.
    // Failing persistently, a later call of the same name may be standard
    // output's, and fail as a write.
    const bool message = o.err == prefix + e.reason + eol ||
                         (row.persistent && o.err == written) ||
                         (read_too_soon(row, c) && o.err.rfind(prefix, 0) == 0);
    // A shared output's offset that cannot be put back stays past the
    // answer: the next reader gets nothing.
    const bool left_at_end = output_seek(c) && c.nth == 4 && o.rest.empty();
    if (answered && o.rest == clean.rest)
      return Verdict::Kept;
    if (answered && o.rest.empty())
      return Verdict::Read;
    if (o.status == 1 && message &&
        o.out == answer(row).substr(0, output ? o.out.size() : 0) &&
        taken <= whole.size() && (o.rest == whole.substr(taken) || left_at_end))
      return Verdict::Reported;
    // Standard input's file could not be told, and the output not written.
    if (o.status == 1 && o.out.empty() &&
        o.err == "bin2dec: write error: " + e.reason + eol &&
        o.rest == clean.rest)
      return Verdict::Withheld;
    return Verdict::Wrong;
  }
  // A seek of a shared output's: where it is, to its end, and back.
  static bool output_seek(const Call &c) {
    return c.name == "_lseeki64" && c.nth >= 2;
  }
  // A refused first look at the server's end whose client is still to come.
  static bool read_too_soon(const Row &row, const Call &c) {
    return row.in == Medium::WinListeningPipe && c.name == "PeekNamedPipe";
  }
  static const std::vector<Rule> &rules();
};

// A look or the input's seek back, which the program does without; a
// shared output's seeks it needs, to put the answer after the input.
bool done_without(const Row &, const Call &c) {
  return c.name == "PeekNamedPipe" ||
         (c.name == "_lseeki64" && !Windows::output_seek(c));
}

// The one call whose failure changes nothing: asking a pipe's mode, which
// is then taken to be the usual one.
bool win_harmless(const Row &, const Call &c) {
  return c.name == "GetNamedPipeHandleState";
}

// The calls whose refusal may change nothing: those done without, the
// harmless one, and asking which file standard input is, which matters only
// where standard output is a file.
bool win_does_without(const Row &row, const Call &c) {
  return done_without(row, c) || win_harmless(row, c) ||
         (c.name == "GetFileInformationByHandleEx" && c.nth == 1);
}

// Which disk file standard input or output is, refused, with a file as
// output, which might be the input.
bool asks_file_of_a_file(const Row &row, const Call &c) {
  return c.name == "GetFileInformationByHandleEx" &&
         (row.out == Sink::File || row.out == Sink::Shared);
}

// A type that the program does not know, which it reads as a plain file.
bool unknown_type(const Row &, const Call &c) {
  return c.name == "GetFileType";
}

// An unknown type that changes nothing: standard output's, which is then
// asked which file it is, or NUL's, which a plain reader leaves as it is.
// Standard input's otherwise is read, and never seeked back.
bool unknown_output_type(const Row &row, const Call &c) {
  return c.name == "GetFileType" && (c.nth == 2 || row.in == Medium::DevNull);
}

// Which outcomes each kind of error allows: an interrupt, a message-mode
// read's ERROR_MORE_DATA and a server's end's first look with no client yet
// must change nothing, and a refusal or a failure may only of the calls that
// the program does without or whose failure is harmless; a refused look or
// seek may make the program read instead, a refusal to say which file standard
// input or output is may withhold the answer from a file that might be the
// input, and a refusal of any other call is reported (so is a refused seek of
// the input where, failing for good, it fails a shared output's seeks too), as
// is the read of a server's end before its client (read_too_soon); a
// failure is reported; an unknown type of standard input makes the program
// read, never seek back (it changes nothing only of NUL, and of standard
// output's), and a write of nothing is reported.
const std::vector<Rule> &Windows::rules() {
  static const std::vector<Rule> r = {
      {Kind::Interrupted, Verdict::Kept},
      {Kind::MoreData, Verdict::Kept},
      {Kind::NoClient, Verdict::Kept},
      {Kind::Refusal, Verdict::Kept, win_does_without},
      {Kind::Refusal, Verdict::Read, done_without},
      {Kind::Refusal, Verdict::Withheld, asks_file_of_a_file},
      {Kind::Refusal, Verdict::Reported,
       [](const Row &row, const Call &c) {
         return !done_without(row, c) || Windows::read_too_soon(row, c) ||
                (row.persistent && row.out == Sink::Shared &&
                 c.name == "_lseeki64");
       }},
      {Kind::Failure, Verdict::Kept, win_harmless},
      {Kind::Failure, Verdict::Reported},
      {Kind::Nothing, Verdict::Kept, unknown_output_type},
      {Kind::Nothing, Verdict::Read, unknown_type},
      {Kind::Nothing, Verdict::Reported,
       [](const Row &, const Call &c) { return c.name == "_write"; }},
  };
  return r;
}

class WindowsFaultSweep : public testing::TestWithParam<Row> {};

TEST_P(WindowsFaultSweep, EveryCallFailsInTurn) {
  const Row &row = GetParam();
  if (!windows)
    GTEST_SKIP() << "the Windows sweep needs the Windows build";
  if (windows_faults_program.empty())
    GTEST_SKIP() << "no Windows program with the seam was named (--faults)";
  if (const std::string why = no_windows_pipe();
      !why.empty() && windows_made(row.in))
    GTEST_SKIP() << why;
  sweep<Windows>(row);
}

const Row windows_rows[] = {
    {Medium::File, Sink::Pipe},
    {Medium::File, Sink::File},
    {Medium::File, Sink::Shared},
    {Medium::DevNull, Sink::Pipe},
    {Medium::DevNull, Sink::File},
    {Medium::WinPipe, Sink::Pipe},
    {Medium::WinPipe, Sink::File},
    {Medium::WinPipe, Sink::Pipe, true},
    {Medium::WinPipe, Sink::File, true},
    {Medium::WinNamedPipe, Sink::Pipe},
    {Medium::WinNamedPipe, Sink::File},
    {Medium::WinMessagePipe, Sink::Pipe},
    {Medium::WinMessagePipe, Sink::File},
    {Medium::WinMessagePipe, Sink::Pipe, true},
    {Medium::WinMessagePipe, Sink::File, true},
    {Medium::WinListeningPipe, Sink::Pipe},
    {Medium::WinConnectedPipe, Sink::Pipe},
    {Medium::WinClientGonePipe, Sink::Pipe},
};

INSTANTIATE_TEST_SUITE_P(WindowsSweep, WindowsFaultSweep,
                         testing::ValuesIn(both_modes(windows_rows)),
                         CaseName{});

} // namespace
