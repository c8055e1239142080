// Pipes that Windows made, as a Windows build meets them under wine: a live
// row, a named pipe disconnected while the program waits, and the server's
// end of a named pipe with its client to come, come, or come and gone.

#include "harness.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace suite;

// One run on a Windows pipe of the medium m, of the seam's program where a
// fault for its seam is given (BIN2DEC_FAULT), else of the program under
// test.
WindowsRuns one_run(Medium m, const std::vector<std::string> &pieces,
                    int pause_ms, const char *fault, WindowsEnd end = {}) {
  Scratch tmp;
  if (*fault != '\0') {
    setenv("BIN2DEC_FAULT", fault, 1);
    end.program = windows_faults_program;
  }
  const pid_t pid = start_windows_pipe(tmp, pieces, 1, pause_ms, false, m, end);
  unsetenv("BIN2DEC_FAULT");
  return windows_pipe_report(tmp, pid, 1);
}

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
    const WindowsRuns w = one_run(m, {"7 1"}, 100, "", {.disconnect = true});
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
  const WindowsRuns w = one_run(c.medium, {"7 101 rest"}, 500, c.fault);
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
    // A take that got nothing of what a look found, as on Linux: the input
    // changed under the program, and the run ends; here, where nothing
    // really took them, the bytes stay.
    {"ConsumeGetsNothing", Medium::WinConnectedPipe, "ReadFile 1 0", "",
     "bin2dec: read error: input changed while it was read\n", "7 101 rest", 1},
    // A pipe that has ended at the first look and at every one after it,
    // as one whose writer went without writing: the input is empty.
    {"EndedAtEveryLook", Medium::WinClientGonePipe, "PeekNamedPipe 1+ 109", "0",
     "", "7 101 rest"},
};

INSTANTIATE_TEST_SUITE_P(WindowsPipe, ServerEnd, testing::ValuesIn(servers),
                         CaseName{});

// A take that got nothing of what a look found, at the last block or at an
// earlier one: the input changed under the program (another reader took the
// bytes), and the run ends with nothing more taken.
struct Taken {
  const char *name;
  Medium medium;
  std::string input;
  // The seam's fault: every take gives 0 bytes, or the end of the pipe.
  const char *fault = "ReadFile 1+ 0";
};

std::ostream &operator<<(std::ostream &os, const Taken &c) {
  return os << c.name;
}

class ConsumeGetsNothing : public testing::TestWithParam<Taken> {};

TEST_P(ConsumeGetsNothing, Reported) {
  const Taken &c = GetParam();
  if (const std::string why = unavailable(c.medium); !why.empty())
    GTEST_SKIP() << why;
  if (windows_faults_program.empty())
    GTEST_SKIP() << "no Windows program with the seam was named (--faults)";
  const WindowsRuns w = one_run(c.medium, {c.input}, 0, c.fault);
  ASSERT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.runs[0].out, "");
  EXPECT_EQ(w.runs[0].status, 1);
  EXPECT_EQ(w.err, text("bin2dec: read error: input changed while it was "
                        "read\n"));
  EXPECT_EQ(w.rest, c.input);
}

const std::string after_a_block = "0 " + std::string(65534, ' ') + "101 rest";

const Taken taken[] = {
    {"Pipe", Medium::WinPipe, "7 101 rest"},
    {"PipeAfterABlock", Medium::WinPipe, after_a_block},
    {"NamedPipe", Medium::WinNamedPipe, "7 101 rest"},
    {"NamedPipeAfterABlock", Medium::WinNamedPipe, after_a_block},
    // Its client gone, every piece written before the run: the look sees
    // the bytes, and the take says that the pipe has ended.
    {"PipeEnded", Medium::WinClientGonePipe, "7 101 rest", "ReadFile 1+ 109"},
};

INSTANTIATE_TEST_SUITE_P(WindowsPipe, ConsumeGetsNothing,
                         testing::ValuesIn(taken), CaseName{});

// A pipe in PIPE_NOWAIT mode, whose reads say ERROR_NO_DATA while it is
// empty: the program waits for the rest of the numeral, which comes half a
// second later, or for the end, as it waits on a pipe that blocks.
TEST(WindowsPipe, NoWaitWaitedFor) {
  if (const std::string why = unavailable(Medium::WinPipe); !why.empty())
    GTEST_SKIP() << why;
  for (const Medium m : {Medium::WinPipe, Medium::WinNamedPipe})
    for (const std::string last : {"1 rest", "1"}) {
      const WindowsRuns w =
          one_run(m, {"0 10", last}, 500, "", {.nowait = true});
      ASSERT_EQ(w.runs.size(), 1u) << m;
      EXPECT_EQ(w.runs[0].out, "5") << m << last;
      EXPECT_EQ(w.runs[0].status, 0) << m << last;
      EXPECT_EQ(w.err, "") << m << last;
      EXPECT_EQ(w.rest, last.substr(1)) << m << last;
    }
}

// A PIPE_NOWAIT pipe whose wait fails other than by being empty: a read
// error, with the rest that came later left.
TEST(WindowsPipe, NoWaitReadFails) {
  if (const std::string why = unavailable(Medium::WinPipe); !why.empty())
    GTEST_SKIP() << why;
  if (windows_faults_program.empty())
    GTEST_SKIP() << "no Windows program with the seam was named (--faults)";
  // The first ReadFile takes "0 10"; the second waits, and fails.
  const WindowsRuns w = one_run(Medium::WinPipe, {"0 10", "1 rest"}, 500,
                                "ReadFile 2 5", {.nowait = true});
  ASSERT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.runs[0].out, "");
  EXPECT_EQ(w.runs[0].status, 1);
  EXPECT_EQ(w.err, text("bin2dec: read error: Permission denied\n"));
  EXPECT_EQ(w.rest, "1 rest");
}

} // namespace
