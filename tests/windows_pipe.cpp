// A Windows program of the suite's own: it makes a pipe as cmd's | makes one
// (CreatePipe), or a named pipe, starts a program with it as standard input a
// number of times in turn, writes a case into it as the case says, and
// reports what each run did and what the pipe is left with. The Linux suite
// runs it under wine, where a pipe from a Linux program cannot be looked at.
//
//   bin2dec_pipe PROGRAM <CASE >REPORT
//
// CASE is a line "RUNS PAUSE HOLD MEDIUM [OUT END [NOWAIT]]", then each piece
// as a line of its length and its bytes. MEDIUM is one of the suite's media
// by its name (harness/media.hpp): WinPipe, an anonymous pipe; WinNamedPipe,
// a named pipe in byte mode; WinMessagePipe, one in message mode, read in
// message mode, each piece a message; WinListeningPipe, the server's end of a
// named pipe in byte mode, to which a client connects PAUSE milliseconds
// after the first run starts; WinConnectedPipe, such a server's end whose
// client has connected before the first run; WinClientGonePipe, one whose
// client has connected, written every piece and gone before the first run;
// or File, no pipe: a disk file that holds the pieces, whose one handle is
// each run's standard input and output both, as a Windows parent may pass
// it; the report's rest is what the handle reads from where the runs left
// it, and each run's answer is in the file.
// The first piece is written at once, each after it PAUSE
// milliseconds after the pipe has been emptied of what came before (the
// program has taken it, and waits for more) or a run has ended, each with
// writes of its own; the writing end is then closed, or, with HOLD 1, only
// once the runs are over, or, with END 1 (a named pipe), disconnected in the
// same way as a piece is written. OUT 0 gives each run a pipe for its
// standard output, 1 a file. NOWAIT 1 puts the program's end of the pipe in
// PIPE_NOWAIT mode for the runs, where a read of it while it is empty says
// ERROR_NO_DATA at once. REPORT has a line "run STATUS =ANSWER" for each
// run (STATUS -1 where it was still running after 30 s and was ended), then a
// line "rest N" and the N bytes that the pipe was left with. Each run's
// standard error is this program's.

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The media, by the suite's names.
enum Kind {
  Anonymous,
  Named,
  Message,
  Listening,
  Connected,
  ClientGone,
  OneHandle
};
const char *const kinds[] = {"WinPipe",
                             "WinNamedPipe",
                             "WinMessagePipe",
                             "WinListeningPipe",
                             "WinConnectedPipe",
                             "WinClientGonePipe",
                             "File"};

struct Case {
  int runs = 0;
  DWORD pause = 0;
  bool hold = false;
  Kind kind = Anonymous;
  unsigned long out = 0, end = 0, nowait = 0;
  std::vector<std::string> pieces;
  HANDLE to = INVALID_HANDLE_VALUE, from = INVALID_HANDLE_VALUE;
  char name[64] = "";
};

// How many runs have ended.
volatile LONG runs_done = 0;

// What h gives until its end: in message mode, a read shorter than the
// message gives its part of it with ERROR_MORE_DATA.
std::string read_all(HANDLE h) {
  std::string s;
  char chunk[4096];
  DWORD got = 0;
  while ((ReadFile(h, chunk, sizeof chunk, &got, nullptr) ||
          GetLastError() == ERROR_MORE_DATA) &&
         got > 0)
    s.append(chunk, got);
  return s;
}

// The number at text[at] and the line end after it, or false.
bool number(const std::string &text, size_t &at, unsigned long &n) {
  const size_t from = at;
  for (n = 0; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    n = n * 10 + static_cast<unsigned long>(text[at] - '0');
  return at > from && at < text.size() &&
         (text[at] == ' ' || text[at] == '\n') && ++at;
}

// The medium named at text[at] and the line end after it, or false.
bool medium(const std::string &text, size_t &at, Kind &k) {
  const size_t end = text.find_first_of(" \n", at);
  if (end == std::string::npos)
    return false;
  const std::string name = text.substr(at, end - at);
  for (size_t i = 0; i < sizeof kinds / sizeof *kinds; ++i)
    if (name == kinds[i]) {
      k = static_cast<Kind>(i);
      at = end + 1;
      return true;
    }
  return false;
}

// Whether the program's end is a named pipe's server's end.
bool server(Kind k) {
  return k == Listening || k == Connected || k == ClientGone;
}

bool parse(const std::string &text, Case &c) {
  size_t at = 0;
  unsigned long runs = 0, pause = 0, hold = 0;
  if (!number(text, at, runs) || !number(text, at, pause) ||
      !number(text, at, hold) || !medium(text, at, c.kind))
    return false;
  if (text[at - 1] == ' ' &&
      (!number(text, at, c.out) || !number(text, at, c.end) || c.out > 1 ||
       c.end > 1 || (c.end == 1 && c.kind != Named && c.kind != Message)))
    return false;
  if (text[at - 1] == ' ' && (!number(text, at, c.nowait) || c.nowait > 1))
    return false;
  c.runs = static_cast<int>(runs);
  c.pause = pause;
  c.hold = hold != 0;
  while (at < text.size()) {
    unsigned long n = 0;
    if (!number(text, at, n) || text.size() - at < n)
      return false;
    c.pieces.push_back(text.substr(at, n));
    at += n;
  }
  return true;
}

// Waits until the pipe holds nothing, or a run has ended, or ten seconds
// have passed; then PAUSE milliseconds more.
void await_taken(const Case &c) {
  const LONG done = InterlockedCompareExchange(&runs_done, 0, 0);
  for (int ms = 0; ms < 10000; ++ms) {
    DWORD held = 0;
    if (!PeekNamedPipe(c.from, nullptr, 0, nullptr, &held, nullptr) ||
        held == 0 || InterlockedCompareExchange(&runs_done, 0, 0) != done)
      break;
    Sleep(1);
  }
  Sleep(c.pause);
}

DWORD WINAPI write_pieces(void *arg) {
  Case &c = *static_cast<Case *>(arg);
  if (c.kind == Listening) {
    Sleep(c.pause);
    c.to = CreateFileA(c.name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (c.to == INVALID_HANDLE_VALUE)
      return 1;
  }
  for (size_t i = 0; i < c.pieces.size(); ++i) {
    if (i > 0)
      await_taken(c);
    const std::string &s = c.pieces[i];
    for (size_t at = 0; at < s.size();) {
      DWORD put = 0;
      if (!WriteFile(c.to, s.data() + at, static_cast<DWORD>(s.size() - at),
                     &put, nullptr))
        return 1;
      at += put;
    }
  }
  if (c.end == 1) {
    await_taken(c);
    DisconnectNamedPipe(c.to);
  } else if (!c.hold) {
    CloseHandle(c.to);
  }
  return 0;
}

// PROGRAM as Windows names it: wine's Z: is the Linux root.
std::string windows_path(std::string path) {
  if (!path.empty() && path[0] == '/')
    path = "Z:" + path;
  for (char &ch : path)
    if (ch == '/')
      ch = '\\';
  return path;
}

// One run on the pipe from, and its line of the report; with shared, from
// is its standard output too.
void run(const std::string &program, HANDLE from, bool to_file, bool shared) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE answer = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  char dir[MAX_PATH], file[MAX_PATH];
  if (shared) {
    out = from;
  } else if (to_file) {
    if (!GetTempPathA(sizeof dir, dir) ||
        !GetTempFileNameA(dir, "b2d", 0, file) ||
        (out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, &sa,
                           CREATE_ALWAYS, 0, nullptr)) ==
            INVALID_HANDLE_VALUE) {
      fprintf(stderr, "bin2dec_pipe: output file: error %lu\n", GetLastError());
      exit(2);
    }
  } else if (!CreatePipe(&answer, &out, &sa, 0) ||
             !SetHandleInformation(answer, HANDLE_FLAG_INHERIT, 0)) {
    fprintf(stderr, "bin2dec_pipe: CreatePipe: error %lu\n", GetLastError());
    exit(2);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = from;
  si.hStdOutput = out;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string line = "\"" + program + "\"";
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &si, &pi)) {
    fprintf(stderr, "bin2dec_pipe: cannot start %s: error %lu\n",
            program.c_str(), GetLastError());
    exit(2);
  }
  if (!shared)
    CloseHandle(out);
  CloseHandle(pi.hThread);
  long status = -1;
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 255);
    WaitForSingleObject(pi.hProcess, INFINITE);
  } else {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    status = static_cast<long>(code);
  }
  CloseHandle(pi.hProcess);
  InterlockedIncrement(&runs_done);
  if (to_file)
    answer =
        CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const std::string got = shared ? "" : read_all(answer);
  if (!shared)
    CloseHandle(answer);
  printf("run %ld =%s\n", status, got.c_str());
}

} // namespace

int main(int argc, char **argv) {
  (void)_setmode(0, _O_BINARY);
  (void)_setmode(1, _O_BINARY);
  Case c;
  if (argc != 2 || !parse(read_all(GetStdHandle(STD_INPUT_HANDLE)), c)) {
    fprintf(stderr, "usage: bin2dec_pipe PROGRAM <CASE >REPORT\n");
    return 2;
  }
  // Only the reading end goes to the program: with the writing end, its
  // own, the pipe would never end.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE from = INVALID_HANDLE_VALUE;
  if (c.kind == Anonymous &&
      (!CreatePipe(&from, &c.to, &sa, 0) ||
       !SetHandleInformation(c.to, HANDLE_FLAG_INHERIT, 0))) {
    fprintf(stderr, "bin2dec_pipe: CreatePipe: error %lu\n", GetLastError());
    return 2;
  }
  if (c.kind != Anonymous)
    snprintf(c.name, sizeof c.name, "\\\\.\\pipe\\bin2dec-%lu",
             GetCurrentProcessId());
  // A disk file, read and written through one handle.
  char dir[MAX_PATH], file[MAX_PATH];
  if (c.kind == OneHandle) {
    if (!GetTempPathA(sizeof dir, dir) ||
        !GetTempFileNameA(dir, "b2d", 0, file) ||
        (from = CreateFileA(file, GENERIC_READ | GENERIC_WRITE, 0, &sa,
                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr)) == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "bin2dec_pipe: file: error %lu\n", GetLastError());
      return 2;
    }
    for (const auto &piece : c.pieces) {
      DWORD put = 0;
      WriteFile(from, piece.data(), static_cast<DWORD>(piece.size()), &put,
                nullptr);
    }
    c.pieces.clear();
    SetFilePointer(from, 0, nullptr, FILE_BEGIN);
  }
  // The server's end, for the program, with no client yet.
  if (server(c.kind) &&
      (from = CreateNamedPipeA(
           c.name, PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16,
           0, &sa)) == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "bin2dec_pipe: named pipe: error %lu\n", GetLastError());
    return 2;
  }
  if (c.kind == Named || c.kind == Message) {
    const char *name = c.name;
    DWORD mode = c.kind == Message ? PIPE_READMODE_MESSAGE : PIPE_READMODE_BYTE;
    c.to = CreateNamedPipeA(
        name, PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
        (c.kind == Message ? PIPE_TYPE_MESSAGE : PIPE_TYPE_BYTE) | mode |
            PIPE_WAIT,
        1, 1 << 16, 1 << 16, 0, nullptr);
    // The client's end reads in byte mode until it is told otherwise.
    if (c.to != INVALID_HANDLE_VALUE)
      from = CreateFileA(name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &sa,
                         OPEN_EXISTING, 0, nullptr);
    if (from == INVALID_HANDLE_VALUE ||
        !SetNamedPipeHandleState(from, &mode, nullptr, nullptr) ||
        (!ConnectNamedPipe(c.to, nullptr) &&
         GetLastError() != ERROR_PIPE_CONNECTED)) {
      fprintf(stderr, "bin2dec_pipe: named pipe: error %lu\n", GetLastError());
      return 2;
    }
  }
  if ((c.kind == Connected || c.kind == ClientGone) &&
      (c.to = CreateFileA(c.name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr)) == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "bin2dec_pipe: client: error %lu\n", GetLastError());
    return 2;
  }
  c.from = from;
  HANDLE writer = CreateThread(nullptr, 0, write_pieces, &c, 0, nullptr);
  if (writer == nullptr) {
    fprintf(stderr, "bin2dec_pipe: CreateThread: error %lu\n", GetLastError());
    return 2;
  }
  // The client that came and went has written and closed its end first.
  if (c.kind == ClientGone)
    WaitForSingleObject(writer, INFINITE);
  const std::string program = windows_path(argv[1]);
  DWORD mode =
      (c.kind == Message ? PIPE_READMODE_MESSAGE : PIPE_READMODE_BYTE) |
      (c.nowait ? PIPE_NOWAIT : PIPE_WAIT);
  if (c.nowait && !SetNamedPipeHandleState(from, &mode, nullptr, nullptr)) {
    fprintf(stderr, "bin2dec_pipe: PIPE_NOWAIT: error %lu\n", GetLastError());
    return 2;
  }
  for (int i = 0; i < c.runs; ++i)
    run(program, from, c.out == 1, c.kind == OneHandle);
  // The rest is read as a waiting reader reads it.
  mode &= ~static_cast<DWORD>(PIPE_NOWAIT);
  if (c.nowait)
    SetNamedPipeHandleState(from, &mode, nullptr, nullptr);
  fflush(stdout);
  if (c.hold) {
    WaitForSingleObject(writer, INFINITE);
    CloseHandle(c.to);
  }
  // A run that has ended before its client came leaves the client to come:
  // the rest is what it writes.
  if (c.kind == Listening)
    WaitForSingleObject(writer, INFINITE);
  const std::string rest = read_all(from);
  WaitForSingleObject(writer, INFINITE);
  printf("rest %zu\n", rest.size());
  fwrite(rest.data(), 1, rest.size(), stdout);
  return 0;
}
