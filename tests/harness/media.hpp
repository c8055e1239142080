// The one list of media that standard input can be (files, pipes, sockets,
// a terminal, what cannot be read, Windows' pipes), each one's reason where
// it cannot be had, their builder, and the feeder that writes into them.

#ifndef BIN2DEC_HARNESS_MEDIA_HPP
#define BIN2DEC_HARNESS_MEDIA_HPP

#include "run.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace suite {

// Every medium that the suite gives the program as its standard input, the
// one list that the suite's files take theirs from: a file of the input
// bytes; a pipe, a non-blocking one, one in packet mode (each write a packet,
// where a read shorter than a packet loses the rest of it), a FIFO (a named
// pipe); a Unix stream socket, a non-blocking one, one whose peek offset is
// on (at 2), a TCP connection on loopback; a Unix sequenced-packet socket
// (each write a record, which a read takes whole); a pseudo-terminal; what
// cannot be read (/dev/null, a folder, a closed descriptor, a file open only
// for writing); or, for a Windows build, a pipe that Windows made, which the
// suite's Windows program writes into: an anonymous one, as cmd's | makes
// it, a named pipe in byte mode or in message mode (each write a message),
// or the server's end of a named pipe whose client connects only once the
// program has started, whose client has connected before, or whose client
// has connected, written and gone before.
#define SUITE_MEDIA(X)                                                         \
  X(File)                                                                      \
  X(Pipe)                                                                      \
  X(NonBlockingPipe)                                                           \
  X(PacketPipe)                                                                \
  X(NamedPipe)                                                                 \
  X(Socket)                                                                    \
  X(NonBlockingSocket)                                                         \
  X(SocketPeekOffset)                                                          \
  X(Tcp)                                                                       \
  X(SeqPacketSocket)                                                           \
  X(Terminal)                                                                  \
  X(DevNull)                                                                   \
  X(Directory)                                                                 \
  X(Closed)                                                                    \
  X(WriteOnly)                                                                 \
  X(WinPipe)                                                                   \
  X(WinNamedPipe)                                                              \
  X(WinMessagePipe)                                                            \
  X(WinListeningPipe)                                                          \
  X(WinConnectedPipe)                                                          \
  X(WinClientGonePipe)

// Each medium by the name that its cases carry.
#define SUITE_VALUE(name) name,
enum class Medium { SUITE_MEDIA(SUITE_VALUE) };
#undef SUITE_VALUE

#define SUITE_NAME(name) #name,
inline constexpr const char *medium_names[] = {SUITE_MEDIA(SUITE_NAME)};
#undef SUITE_NAME

// Every medium, in the list's order.
#define SUITE_EACH(name) Medium::name,
inline constexpr Medium media[] = {SUITE_MEDIA(SUITE_EACH)};
#undef SUITE_EACH

inline std::ostream &operator<<(std::ostream &os, Medium m) {
  return os << medium_names[static_cast<int>(m)];
}

// Whether the medium is a pipe that Windows made.
inline bool windows_made(Medium m) {
  return m == Medium::WinPipe || m == Medium::WinNamedPipe ||
         m == Medium::WinMessagePipe || m == Medium::WinListeningPipe ||
         m == Medium::WinConnectedPipe || m == Medium::WinClientGonePipe;
}

inline bool is_socket(Medium m) {
  return m == Medium::Socket || m == Medium::NonBlockingSocket ||
         m == Medium::SocketPeekOffset || m == Medium::Tcp ||
         m == Medium::SeqPacketSocket;
}

// The peek offset of the socket fd, or -1 where it has none.
inline int peek_offset(int fd) {
  int off = -1;
  socklen_t len = sizeof off;
  return getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &off, &len) == 0 ? off : -1;
}

// The peek offset that Medium::SocketPeekOffset starts with.
constexpr int start_offset = 2;

// Why the Windows pipe cannot be had for the case, or "".
inline std::string no_windows_pipe() {
  if (!windows)
    return "a pipe that Windows made needs the Windows build";
  if (windows_pipe_program.empty())
    return "no Windows pipe program was named (--pipe)";
  return "";
}

// Why this build's program cannot be given the medium here, or "": the
// reason that a case on it is skipped with.
inline std::string unavailable(Medium m) {
  if (windows_made(m))
    return no_windows_pipe();
  if (windows && is_socket(m))
    return "wine takes no socket for a Windows program's input";
  if (windows && m == Medium::Terminal)
    return "a Windows build under wine has no pseudo-terminal";
  // qemu-user knows no SO_PEEK_OFF: the program cannot tell where a look
  // would start, and reads the socket.
  if (under_launcher() && m == Medium::SocketPeekOffset)
    return "the launcher does not pass SO_PEEK_OFF on";
  return "";
}

// A TCP connection on loopback: the accepted end, to read from, and the
// connecting one.
inline bool tcp_pair(int fds[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const auto sa = reinterpret_cast<sockaddr *>(&addr);
  bool ok = listener >= 0 && bind(listener, sa, sizeof addr) == 0 &&
            listen(listener, 1) == 0 && getsockname(listener, sa, &len) == 0 &&
            (fds[1] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) >= 0 &&
            connect(fds[1], sa, sizeof addr) == 0 &&
            (fds[0] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;
  if (listener >= 0)
    close(listener);
  return ok;
}

// Makes the medium's descriptors for a run: in, for the program, which
// stays open here (-1 where it is to be closed), and writer, the end that
// its bytes are written into, where it has one (a pipe's or a FIFO's
// writing end, a socket's other end, a terminal's master). A file holds
// bytes already, and has no writer; nor has what cannot be read. False,
// with errno set, where the medium cannot be made; the Windows ones are the
// suite's Windows program's to make.
inline bool open_medium(Medium m, const Scratch &tmp, const std::string &bytes,
                        int &in, int &writer) {
  in = writer = -1;
  int p[2] = {-1, -1};
  bool ok = false;
  switch (m) {
  case Medium::File:
  case Medium::WriteOnly:
    std::ofstream(tmp.path("in"), std::ios::binary) << bytes;
    in = m == Medium::File ? open(tmp.path("in").c_str(), O_RDONLY)
                           : open(tmp.path("in").c_str(), O_WRONLY | O_APPEND);
    return in >= 0;
  case Medium::DevNull:
    return (in = open("/dev/null", O_RDONLY)) >= 0;
  case Medium::Directory:
    return (in = open("/", O_RDONLY | O_DIRECTORY)) >= 0;
  case Medium::Closed:
    return true;
  case Medium::NamedPipe: {
    const std::string fifo = tmp.path("fifo");
    if (mkfifo(fifo.c_str(), 0600) != 0 ||
        (in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK)) < 0 ||
        (writer = open(fifo.c_str(), O_WRONLY)) < 0)
      return false;
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  case Medium::Pipe:
  case Medium::NonBlockingPipe:
  case Medium::PacketPipe:
    ok = pipe2(p, O_CLOEXEC | (m == Medium::PacketPipe ? O_DIRECT : 0)) == 0;
    break;
  case Medium::Socket:
  case Medium::NonBlockingSocket:
  case Medium::SocketPeekOffset:
    ok = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) == 0;
    if (ok && m == Medium::SocketPeekOffset)
      ok = setsockopt(p[0], SOL_SOCKET, SO_PEEK_OFF, &start_offset,
                      sizeof start_offset) == 0;
    break;
  case Medium::Tcp:
    ok = tcp_pair(p);
    break;
  case Medium::SeqPacketSocket:
    ok = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, p) == 0;
    break;
  case Medium::Terminal:
    ok = openpty(&p[1], &p[0], nullptr, nullptr, nullptr) == 0;
    break;
  default:
    errno = ENOTSUP;
    return false;
  }
  // The flag belongs to the pipe or the socket, so the program's end has it
  // too.
  if (ok && (m == Medium::NonBlockingPipe || m == Medium::NonBlockingSocket))
    fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  in = p[0];
  writer = p[1];
  return ok;
}

// The input as the medium gives it: the reading end for the program, which
// stays open here, sharing its offset or its content with the program's,
// and, for the live media, a thread that writes the pieces, each with
// writes of its own (in packet mode, packets of their own), then after a
// pause later, and closes its end.
class Feeder {
public:
  Feeder(Medium medium, const Scratch &tmp, const std::string &first,
         const std::string &later = "")
      : Feeder(medium, tmp, std::vector<std::string>{first}, later) {}
  Feeder(Medium medium, const Scratch &tmp,
         const std::vector<std::string> &pieces,
         const std::string &later = "") {
    std::string all;
    for (const auto &piece : pieces)
      all += piece;
    int w = -1;
    const bool ok = open_medium(medium, tmp, all + later, fd, w);
    EXPECT_TRUE(ok) << medium << ": " << std::strerror(errno);
    if (!ok || w < 0)
      return;
    writer = std::thread([w, pieces, later] {
      const auto put = [w](const std::string &s) {
        for (std::size_t at = 0; at < s.size();) {
          const ssize_t n = write(w, s.data() + at, s.size() - at);
          if (n <= 0)
            break;
          at += static_cast<std::size_t>(n);
        }
      };
      for (const auto &piece : pieces)
        put(piece);
      if (!later.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        put(later);
      }
      close(w);
    });
  }
  ~Feeder() {
    join();
    if (fd >= 0)
      close(fd);
  }
  // What the next reader gets: the rest, to the end of the input.
  std::string rest() {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string r = rest_of(fd);
    join();
    return r;
  }
  int fd = -1;

private:
  void join() {
    if (writer.joinable())
      writer.join();
  }
  std::thread writer;
};

} // namespace suite

#endif
