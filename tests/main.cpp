// The suite's driver. Each case runs bin2dec on exact input bytes and checks
// exactly what it writes to standard output and standard error, its exit
// status, and what it leaves of its input. The program is this build's
// bin2dec unless the command line names another command to run in its place:
//
//   bin2dec_test [gtest options] [--windows [--pipe PIPE] [--faults FAULTS]]
//                [command...]
//
// --windows says that the program is a Windows build, --pipe names the
// suite's Windows program that starts it on a Windows pipe (windows_pipe.cpp),
// and --faults the test build of the program whose calls can be made to fail
// (windows_faults.hpp).
//
// Where the cases are, by what they prove:
//   table_test.cpp   the table of texts: input bytes to output and status
//   media_test.cpp   what each medium leaves: files, pipes, sockets, TCP,
//                    the Windows pipe; runs in turn; random pairs; that
//                    every medium has its place
//   socket_test.cpp  a sequenced-packet socket, the peek offset, descriptors
//                    passed over a socket
//   null_device_test.cpp  /dev/null missing, replaced or swapped
//   windows_pipe_test.cpp the Windows pipes, the server's end among them
//   output_test.cpp  where the answer goes: the shared file, a full pipe or
//                    device
//   live_test.cpp    live input: the terminal, the Windows console, open and
//                    non-blocking pipes, stop and continue, the cost of
//                    waiting
//   fault_test.cpp   injected faults, chosen by hand; a reset connection
//   sweep_test.cpp   every call of a clean run failed in turn, on every medium
//   harness/         running the program, naming cases, the one list of
//                    media and their builder, the Windows pipe program's
//                    driver, strace, and the sweeps' one driver

#include "harness.hpp"

#include <csignal>
#include <cstring>

using namespace suite;

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // A program that exits early must fail its case, not end the driver when
  // the case writes into the pipe it has left.
  std::signal(SIGPIPE, SIG_IGN);
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--windows") == 0) {
    windows = true;
    eol = "\r\n";
    ++i;
  }
  if (windows && i + 1 < argc && std::strcmp(argv[i], "--pipe") == 0) {
    windows_pipe_program = argv[i + 1];
    i += 2;
  }
  if (windows && i + 1 < argc && std::strcmp(argv[i], "--faults") == 0) {
    windows_faults_program = argv[i + 1];
    i += 2;
  }
  if (i < argc)
    command.assign(argv + i, argv + argc);
  return RUN_ALL_TESTS();
}
