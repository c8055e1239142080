// Pipes that Windows made, as a Windows build meets them under wine: a live
// row, a named pipe disconnected while the program waits, and the server's
// end of a named pipe with its client to come, come, or come and gone.

#include "harness.hpp"

#include <cstdlib>
#include <string>

namespace {

using namespace suite;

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
    // A take that says it took nothing is not made again, as on Linux: the
    // run goes on, and here, where nothing really took them, the bytes stay.
    {"TakeGetsNothing", Medium::WinConnectedPipe, "ReadFile 1 0", "5", "",
     "7 101 rest"},
    // A pipe that has ended at the first look and at every one after it,
    // as one whose writer went without writing: the input is empty.
    {"EndedAtEveryLook", Medium::WinClientGonePipe, "PeekNamedPipe 1+ 109", "0",
     "", "7 101 rest"},
};

INSTANTIATE_TEST_SUITE_P(WindowsPipe, ServerEnd, testing::ValuesIn(servers),
                         CaseName{});

} // namespace
