// The fault sweep: on every medium, each of the program's own system calls
// fails in turn, one occurrence and one errno a run, and every outcome must be
// one that the man page allows. A clean run under strace lists the calls
// (after the C library's start-up, from the program's first look at standard
// input); then each occurrence fails with each errno of the classes that
// apply to its call (`errnos`), and the outcome is classed:
//   kept         status 0, the answer, and the rest and the peek offset
//                exactly as with no fault;
//   offset left  as kept, but for the peek offset, which a refused setting
//                of it leaves where the looks and takes left it;
//   read         status 0, the answer, and the rest that a plain reader of
//                whole blocks leaves: only for a refusal of a call that the
//                program does without (`falls_back`), or no descriptor left;
//   withheld     read so, but the answer not written: "bin2dec: write
//                error: <reason>", status 1, where standard input could not
//                be asked what it is and the output is a file, which might
//                be it;
//   reported     "bin2dec: read error: <reason>" (or write error), status 1,
//                nothing written, and the input holding every byte that the
//                run had not taken when the call failed; for a refusal, only
//                of a call that the program cannot do without (`needed`);
//   wrong        anything else, or any run that leaves a descriptor of the
//                program's own open, which fails the case.
// Each case is one medium and one output (`rows`); it prints its table.

#include "harness/sweep.hpp"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace suite;

enum Class { Refusal, NoDescriptor, Interrupted, WouldBlock, Failure };

struct Errno {
  int e;
  const char *name;
  Class cls;
};

// The errnos that a call is failed with, by class: a refusal (no such call,
// not allowed, not for this descriptor), no descriptor left, an interrupt,
// a non-blocking descriptor's refusal to wait, and a failure.
std::vector<Errno> errnos(const Call &c, Medium in) {
  const std::string &n = c.name;
  const auto is = [&n](std::initializer_list<const char *> names) {
    for (const char *x : names)
      if (n == x)
        return true;
    return false;
  };
  // No kernel refuses a close, nor says that one would block.
  std::vector<Errno> r;
  if (n != "close")
    r = {{ENOSYS, "ENOSYS", Refusal},
         {EPERM, "EPERM", Refusal},
         {EINVAL, "EINVAL", Refusal}};
  const bool peek_off = c.line.find("SO_PEEK_OFF") != std::string::npos;
  if (is({"getsockopt", "setsockopt"})) {
    // No kernel says that a socket with a peek offset has none.
    if (!(peek_off && in == Medium::SocketPeekOffset))
      r.push_back({EOPNOTSUPP, "EOPNOTSUPP", Refusal});
    r.push_back({ENOPROTOOPT, "ENOPROTOOPT", Refusal});
  }
  if (n == "lseek")
    r.push_back({ESPIPE, "ESPIPE", Refusal});
  if (is({"pipe2", "open", "openat"})) {
    r.push_back({EMFILE, "EMFILE", NoDescriptor});
    r.push_back({ENFILE, "ENFILE", NoDescriptor});
  }
  // Every call is tried again when interrupted or when it would block:
  // an interrupted close has closed its descriptor all the same.
  r.push_back({EINTR, "EINTR", Interrupted});
  if (n != "close")
    r.push_back({EAGAIN, "EAGAIN", WouldBlock});
  r.push_back({EIO, "EIO", Failure});
  r.push_back({ENOMEM, "ENOMEM", Failure});
  if (n == "recvfrom")
    r.push_back({ECONNRESET, "ECONNRESET", Failure});
  if (is({"write", "pwrite64"})) {
    r.push_back({ENOSPC, "ENOSPC", Failure});
    r.push_back({EPIPE, "EPIPE", Failure});
  }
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
// /dev/null is and opening it, by its name and then through /proc (the
// program's own pipe takes its place), and
// closing a descriptor of the program's own (the kernel has freed it
// whatever close says, and nothing more is read or written through it).
bool harmless(const Call &c) {
  if (c.name == "close")
    return c.fd > 2;
  if (c.name == "open" || c.name == "openat" || asks(c))
    return c.line.find("\"/dev/null\"") != std::string::npos ||
           c.line.find("\"/proc/self/fd/") != std::string::npos || c.fd > 2;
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

class FaultSweep : public testing::TestWithParam<Row> {};

TEST_P(FaultSweep, EveryCallFailsInTurn) {
  const Row &row = GetParam();
  const std::string input = text_of(row);
  if (const std::string why = unfit_for_faults(); !why.empty())
    GTEST_SKIP() << why;
  const bool socket = is_socket(row.in);
  const Outcome clean = run_traced(row, {});
  // Where no fault came: as the man page says every medium leaves it.
  ASSERT_EQ(clean.status, 0) << clean.err << clean.log;
  ASSERT_EQ(clean.out, "5");
  ASSERT_EQ(clean.rest, " 0 11 rest");
  if (row.in == Medium::SocketPeekOffset) {
    ASSERT_EQ(clean.offset, 0);
  }
  const std::vector<Call> calls = calls_of(clean.log);
  ASSERT_FALSE(calls.empty()) << "no call of the program's own in\n"
                              << clean.log;
  // What a plain reader of whole blocks leaves: all of this input taken,
  // and the peek offset back by all of it.
  const std::string plain_rest;
  const int plain_offset =
      row.in == Medium::SocketPeekOffset ? 0 : clean.offset;

  std::map<Verdict, int> counts;
  std::ostringstream table;
  int wrong = 0;
  for (const Call &c : calls) {
    for (const Errno &e : errnos(c, row.in)) {
      const std::string inject = "inject=" + c.name + ":error=" + e.name +
                                 ":when=" + std::to_string(c.nth);
      const Outcome o = run_traced(row, {inject});
      const bool output = c.fd == 1 && c.name != "read" && c.name != "recvfrom";
      const std::string reason = std::string(output ? "bin2dec: write error: "
                                                    : "bin2dec: read error: ") +
                                 std::strerror(e.e) + "\n";
      const std::string written =
          std::string("bin2dec: write error: ") + std::strerror(e.e) + "\n";
      const std::size_t taken = taken_before_fault(o.log);
      const bool answered = o.status == 0 && o.out == "5" && o.err.empty();
      Verdict v = Verdict::Wrong;
      if (answered && o.rest == clean.rest && o.offset == clean.offset)
        v = Verdict::Kept;
      else if (answered && o.rest == clean.rest && c.name == "setsockopt")
        v = Verdict::OffsetLeft;
      else if (answered && o.rest == plain_rest && o.offset == plain_offset)
        v = Verdict::Read;
      else if (o.status == 1 && o.out.empty() &&
               (o.err == written || o.err == musl_reasons(written)) &&
               o.rest == plain_rest)
        v = Verdict::Withheld;
      else if (o.status == 1 &&
               // What was written before a write failed stays written.
               o.out == std::string("5").substr(0, output ? o.out.size() : 0) &&
               (o.err == reason || o.err == musl_reasons(reason)) &&
               taken <= input.size() && o.rest == input.substr(taken) &&
               // A failed setting of the offset leaves it where it was.
               (!socket || c.name == "setsockopt" ||
                o.offset == (o.offset < 0 ? -1
                             : static_cast<int>(taken) >= start_offset
                                 ? 0
                                 : start_offset - static_cast<int>(taken))))
        v = Verdict::Reported;
      // Whatever the outcome, the program closes what it opened.
      if (!o.left.empty())
        v = Verdict::Wrong;
      // Which outcomes each class allows.
      bool allowed = false;
      switch (e.cls) {
      case Interrupted:
      case WouldBlock:
        allowed = v == Verdict::Kept;
        break;
      case Refusal:
        // Refused the last setting of the peek offset, the program leaves
        // it where its looks and takes left it.
        allowed = v == Verdict::Kept || v == Verdict::OffsetLeft ||
                  (v == Verdict::Read && falls_back(c)) ||
                  (v == Verdict::Withheld && asks(c) && c.fd == 0 &&
                   (row.out == Out::File || row.out == Out::Shared)) ||
                  (v == Verdict::Reported && needed(c));
        break;
      case NoDescriptor:
        allowed = v == Verdict::Kept || (v == Verdict::Read && falls_back(c));
        break;
      case Failure:
        allowed = (v == Verdict::Kept && harmless(c)) || v == Verdict::Reported;
        break;
      }
      ++counts[v];
      char line[160];
      std::snprintf(line, sizeof line, "%-18s %-11s %3d %-12s %s%s\n",
                    name_of(row).c_str(), c.name.c_str(), c.nth, e.name,
                    verdict_name(v), allowed ? "" : "  <- not allowed");
      table << line;
      if (!allowed) {
        ++wrong;
        ADD_FAILURE() << name_of(row) << ": " << c.line << " failing with "
                      << e.name << " gave status " << o.status << ", out \""
                      << o.out << "\", err \"" << o.err << "\", rest \""
                      << o.rest << "\", offset " << o.offset << ", " << taken
                      << " bytes taken before it, " << o.left.size()
                      << " descriptors left open";
      }
    }
  }
  int runs = 0;
  for (const auto &[v, n] : counts)
    runs += n;
  std::printf("%s%s: %d runs: %d kept, %d offset left, %d read, %d "
              "withheld, %d reported, %d wrong\n",
              table.str().c_str(), name_of(row).c_str(), runs,
              counts[Verdict::Kept], counts[Verdict::OffsetLeft],
              counts[Verdict::Read], counts[Verdict::Withheld],
              counts[Verdict::Reported], counts[Verdict::Wrong]);
  EXPECT_EQ(wrong, 0);
}

// Every medium of the harness's that holds bytes written before the run,
// but the terminal, whose calls are a file's (a read, and a seek that it
// refuses); what cannot be read is the table's.
const Row rows[] = {
    {Medium::File, Out::Pipe},
    {Medium::Pipe, Out::Pipe},
    {Medium::Pipe, Out::Pipe, true},
    {Medium::PacketPipe, Out::Pipe},
    {Medium::NonBlockingPipe, Out::Pipe},
    {Medium::NonBlockingPipe, Out::Pipe, true},
    {Medium::NamedPipe, Out::Pipe},
    {Medium::Socket, Out::Pipe},
    {Medium::NonBlockingSocket, Out::Pipe, true},
    {Medium::SocketPeekOffset, Out::Pipe},
    {Medium::Tcp, Out::Pipe},
    {Medium::File, Out::Shared},
    {Medium::File, Out::File},
    {Medium::Pipe, Out::File},
    {Medium::File, Out::FullPipe},
    {Medium::Pipe, Out::FullPipe},
    {Medium::Socket, Out::FullPipe},
    {Medium::Pipe, Out::Pipe, false, true},
    {Medium::PacketPipe, Out::Pipe, false, true},
    {Medium::Socket, Out::Pipe, false, true},
};

INSTANTIATE_TEST_SUITE_P(Sweep, FaultSweep, testing::ValuesIn(rows),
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

enum WinClass {
  WinRefusal,
  WinFailure,
  WinMoreData,
  WinInterrupted,
  WinNoClient
};

struct WinError {
  unsigned long code;
  const char *name;
  WinClass cls;
  // The reason that a failure is reported with: the C runtime's text for
  // the errno that the error stands for.
  const char *reason;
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
std::vector<WinError> windows_errors(const WinCall &c, Medium in) {
  if (c.name[0] == '_') {
    const WinClass seek = c.name == "_lseeki64" ? WinRefusal : WinFailure;
    return {{EBADF, "EBADF", WinFailure, "Bad file descriptor"},
            {EIO, "EIO", WinFailure, "Input/output error"},
            {EINTR, "EINTR", WinInterrupted, ""},
            {ENOSPC, "ENOSPC", WinFailure, "No space left on device"},
            {EINVAL, "EINVAL", seek, "Invalid argument"},
            {ESPIPE, "ESPIPE", seek, "Illegal seek"}};
  }
  std::vector<WinError> r = {
      {ERROR_INVALID_FUNCTION_, "ERROR_INVALID_FUNCTION", WinRefusal,
       "Function not implemented"},
      {ERROR_NOT_SUPPORTED_, "ERROR_NOT_SUPPORTED", WinRefusal,
       "Function not implemented"},
      {ERROR_INVALID_PARAMETER_, "ERROR_INVALID_PARAMETER", WinRefusal,
       "Invalid argument"},
      {ERROR_INVALID_HANDLE_, "ERROR_INVALID_HANDLE", WinFailure,
       "Bad file descriptor"},
      {ERROR_ACCESS_DENIED_, "ERROR_ACCESS_DENIED", WinFailure,
       "Permission denied"},
      {ERROR_NOT_ENOUGH_MEMORY_, "ERROR_NOT_ENOUGH_MEMORY", WinFailure,
       "Cannot allocate memory"},
      {ERROR_OUTOFMEMORY_, "ERROR_OUTOFMEMORY", WinFailure,
       "Cannot allocate memory"},
      {ERROR_OPERATION_ABORTED_, "ERROR_OPERATION_ABORTED", WinFailure,
       "Interrupted system call"},
      {ERROR_IO_DEVICE_, "ERROR_IO_DEVICE", WinFailure, "Input/output error"}};
  // ConnectNamedPipe's ERROR_NO_DATA says that a client came and went, which
  // the seam cannot make so; the server's end whose client has gone, looked
  // at too late (ERROR_BAD_PIPE), has the real one.
  if (c.name != "ConnectNamedPipe")
    r.push_back({ERROR_NO_DATA_, "ERROR_NO_DATA", WinFailure, "Broken pipe"});
  if (c.name == "ReadFile" && in == Medium::WinMessagePipe)
    r.push_back({ERROR_MORE_DATA_, "ERROR_MORE_DATA", WinMoreData, ""});
  // The server's end of a named pipe looked at before its client came, as
  // Windows and wine say it: the program waits for the client, and reads
  // what it writes, whether it came before that wait or has gone again.
  if (c.name == "PeekNamedPipe" && c.nth == 1 && server_end(in)) {
    r.push_back(
        {ERROR_PIPE_LISTENING_, "ERROR_PIPE_LISTENING", WinNoClient, ""});
    r.push_back({ERROR_BAD_PIPE_, "ERROR_BAD_PIPE", WinNoClient, ""});
  }
  return r;
}

class WindowsFaultSweep : public testing::TestWithParam<WinRow> {};

TEST_P(WindowsFaultSweep, EveryCallFailsInTurn) {
  const WinRow &row = GetParam();
  if (!windows)
    GTEST_SKIP() << "the Windows sweep needs the Windows build";
  if (windows_faults_program.empty())
    GTEST_SKIP() << "no Windows program with the seam was named (--faults)";
  if (const std::string why = no_windows_pipe();
      !why.empty() && windows_made(row.in))
    GTEST_SKIP() << why;
  const std::string whole = row.in == Medium::DevNull ? "" : input;
  const Outcome clean = run_windows(row, "");
  const std::string answer = row.in == Medium::DevNull ? "0" : "5";
  ASSERT_EQ(clean.status, 0) << clean.err << clean.log;
  ASSERT_EQ(clean.out, answer);
  ASSERT_EQ(clean.err, "");
  ASSERT_EQ(clean.rest, row.in == Medium::DevNull ? "" : " 0 11 rest");
  const std::vector<WinCall> calls = win_calls(clean.log);
  ASSERT_FALSE(calls.empty()) << "the seam logged no call";

  std::map<Verdict, int> counts;
  std::ostringstream table;
  int wrong = 0;
  for (const WinCall &c : calls) {
    for (const WinError &e : windows_errors(c, row.in)) {
      const Outcome o = run_windows(row, c.name + " " + std::to_string(c.nth) +
                                             " " + std::to_string(e.code));
      const bool output = c.name == "_write" || c.name == "_close";
      const std::string prefix =
          output ? "bin2dec: write error: " : "bin2dec: read error: ";
      const std::size_t taken = win_taken_before_fault(o.log);
      const bool answered = o.status == 0 && o.out == answer && o.err.empty();
      const bool message = o.err == prefix + e.reason + eol;
      Verdict v = Verdict::Wrong;
      if (answered && o.rest == clean.rest)
        v = Verdict::Kept;
      else if (answered && o.rest.empty())
        v = Verdict::Read;
      else if (o.status == 1 && message &&
               o.out == answer.substr(0, output ? o.out.size() : 0) &&
               taken <= whole.size() && o.rest == whole.substr(taken))
        v = Verdict::Reported;
      bool allowed = v == Verdict::Kept;
      switch (e.cls) {
      case WinRefusal:
        // Refused, a look and a seek are done without; the calls that
        // reading and writing need are reported.
        // The server's end read before its client has come fails as any
        // reader of it does, with the read's reason, and takes nothing.
        allowed =
            allowed ||
            (v == Verdict::Read &&
             (c.name == "PeekNamedPipe" || c.name == "_lseeki64")) ||
            (v == Verdict::Reported && c.name != "PeekNamedPipe" &&
             c.name != "_lseeki64") ||
            (row.in == Medium::WinListeningPipe && c.name == "PeekNamedPipe" &&
             o.status == 1 && o.out.empty() && o.err.rfind(prefix, 0) == 0 &&
             o.rest == whole);
        break;
      case WinFailure:
        allowed = allowed || v == Verdict::Reported;
        break;
      case WinMoreData:
      case WinInterrupted:
      case WinNoClient:
        break;
      }
      ++counts[v];
      char line[160];
      std::snprintf(line, sizeof line, "%-26s %-14s %3d %-24s %s%s\n",
                    win_name(row).c_str(), c.name.c_str(), c.nth, e.name,
                    verdict_name(v), allowed ? "" : "  <- not allowed");
      table << line;
      if (!allowed) {
        ++wrong;
        ADD_FAILURE() << win_name(row) << ": " << c.name << " " << c.nth
                      << " failing with " << e.name << " gave status "
                      << o.status << ", out \"" << o.out << "\", err \""
                      << o.err << "\", rest \"" << o.rest << "\", " << taken
                      << " bytes taken before it";
      }
    }
  }
  int runs = 0;
  for (const auto &[v, n] : counts)
    runs += n;
  std::printf("%s%s: %d runs: %d kept, %d read, %d reported, %d wrong\n",
              table.str().c_str(), win_name(row).c_str(), runs,
              counts[Verdict::Kept], counts[Verdict::Read],
              counts[Verdict::Reported], counts[Verdict::Wrong]);
  EXPECT_EQ(wrong, 0);
}

const WinRow windows_rows[] = {
    {Medium::File, Out::Pipe},
    {Medium::File, Out::File},
    {Medium::DevNull, Out::Pipe},
    {Medium::DevNull, Out::File},
    {Medium::WinPipe, Out::Pipe},
    {Medium::WinPipe, Out::File},
    {Medium::WinPipe, Out::Pipe, true},
    {Medium::WinPipe, Out::File, true},
    {Medium::WinNamedPipe, Out::Pipe},
    {Medium::WinNamedPipe, Out::File},
    {Medium::WinMessagePipe, Out::Pipe},
    {Medium::WinMessagePipe, Out::File},
    {Medium::WinMessagePipe, Out::Pipe, true},
    {Medium::WinMessagePipe, Out::File, true},
    {Medium::WinListeningPipe, Out::Pipe},
    {Medium::WinConnectedPipe, Out::Pipe},
    {Medium::WinClientGonePipe, Out::Pipe},
};

INSTANTIATE_TEST_SUITE_P(WindowsSweep, WindowsFaultSweep,
                         testing::ValuesIn(windows_rows), CaseName{});

} // namespace
