// Sockets of one kind each: a sequenced-packet socket looked at a record
// at a time, a stream socket with its peek offset on, and the descriptors that
// come with a Unix socket's bytes.

#include "harness.hpp"

#include <sys/socket.h>

#include <string>
#include <vector>

namespace {

using namespace suite;

// A sequenced-packet socket is looked at a record a look, through its peek
// offset, and its records consumed whole: the rest of the record in which
// the numeral ends is lost, but the record after one that the numeral ends
// stays, though a look saw it. Runs in turn each take the next pair. Where
// the launcher knows no peek offset, the socket is read, and that next
// record is lost too.
struct Records {
  const char *name;
  std::vector<std::string> records;
  // One answer a run, in turn.
  std::vector<std::string> outs;
  std::string rest;
  std::string err = "";
};

std::ostream &operator<<(std::ostream &os, const Records &c) {
  return os << c.name;
}

class SeqPacketSocket : public testing::TestWithParam<Records> {};

TEST_P(SeqPacketSocket, ARecordALook) {
  const Records &c = GetParam();
  if (const std::string why = unavailable(Medium::SeqPacketSocket);
      !why.empty())
    GTEST_SKIP() << why;
  // Without a peek offset the records are read, each whole.
  const std::string no_peek_off = unavailable(Medium::SocketPeekOffset);
  if (!c.err.empty() && !no_peek_off.empty())
    GTEST_SKIP() << no_peek_off;
  Scratch tmp;
  Feeder in(Medium::SeqPacketSocket, tmp, c.records);
  ASSERT_GE(in.fd, 0);
  std::vector<std::string> outs;
  for (std::size_t i = 0; i < c.outs.size(); ++i) {
    const Result r = run_on(tmp, {.in = in.fd});
    outs.push_back(r.out);
    EXPECT_TRUE(r.err == c.err || r.err == musl_reasons(c.err)) << r.err;
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    if (!no_peek_off.empty())
      break;
  }
  EXPECT_EQ(outs[0], c.outs[0]);
  if (!no_peek_off.empty())
    GTEST_SKIP() << no_peek_off;
  // Off, as the program found it.
  EXPECT_EQ(peek_offset(in.fd), -1);
  EXPECT_EQ(in.rest(), c.rest);
  EXPECT_EQ(outs, c.outs);
}

const Records records[] = {
    {"NumeralInItsRecord", {"7 101 rest", "next"}, {"5"}, "next"},
    {"NumeralEndsItsRecord", {"7 101", " rest", "next"}, {"5"}, " restnext"},
    {"PairAcrossRecords", {"7 1", "01 x", "next"}, {"5"}, "next"},
    {"RunsInTurn", {"0 101", " 0 11", " 0 1"}, {"5", "3", "1"}, ""},
    // Longer than a look can hold: it fails, and nothing is taken. The next
    // reader here reads 4 KiB a read, and so the first 4 KiB of each record.
    {"RecordLongerThanABlock",
     {std::string(70000, ' ') + "7 101", "next"},
     {""},
     std::string(4096, ' ') + "next",
     "bin2dec: read error: Message too long\n"},
};

INSTANTIATE_TEST_SUITE_P(Input, SeqPacketSocket, testing::ValuesIn(records),
                         CaseName{});

// A datagram socket is read, a datagram a read: the rest of the numeral's
// datagram is lost, and where the numeral ends its datagram, the next one
// too, which says that it has ended.
TEST(DatagramSocket, ReadADatagramAtATime) {
  if (const std::string why = unavailable(Medium::Socket); !why.empty())
    GTEST_SKIP() << why;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv), 0)
      << std::strerror(errno);
  for (const char *d : {"7 101", " rest", "next"})
    ASSERT_EQ(send(sv[1], d, std::strlen(d), 0),
              static_cast<ssize_t>(std::strlen(d)));
  close(sv[1]);
  Scratch tmp;
  const Result r = run_on(tmp, {.in = sv[0]});
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // A datagram socket has no end once its peer has gone: what is there.
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  EXPECT_EQ(rest_of(sv[0]), "next");
  close(sv[0]);
}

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
  const auto offset = [fd = sv[0]] { return peek_offset(fd); };
  Scratch tmp;
  if (const std::string why = unavailable(Medium::SocketPeekOffset);
      !why.empty()) {
    // Read, without a peek offset.
    EXPECT_EQ(run_on(tmp, {.in = sv[0]}).out, "5");
    close(sv[0]);
    GTEST_SKIP() << why;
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
  if (const std::string why = unavailable(Medium::SocketPeekOffset);
      !why.empty())
    GTEST_SKIP() << why;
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
  const int off = peek_offset(sv[0]);
  close(sv[0]);
  EXPECT_EQ(r.out, "5");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(off, 95);
}

// Descriptors passed over a Unix socket (SCM_RIGHTS) go with the first read
// of the message that carries them: those sent with the message in which
// the numeral ends go with what the program consumes of it, and are lost;
// those in a later message reach the next reader.
TEST(SocketRights, LaterMessagesKeepTheirDescriptors) {
  // Without a peek offset the socket is read.
  if (const std::string why = unavailable(Medium::SocketPeekOffset);
      !why.empty())
    GTEST_SKIP() << why;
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
