// The fault sweeps' engine, part of the suite's harness: the rows' shape
// (a medium of the harness's, where the output goes, how the bytes come),
// what a run did and left, the verdicts, and the one driver (sweep) that
// fails each call of a clean run in turn and judges each outcome by rules
// given as data. Each system's runner is beside its other tools:
// linux_sweep.hpp (strace), windows_sweep.hpp (the Windows test build's
// seam); sweep_test.cpp holds each system's errors, verdicts, rules and
// rows.

#ifndef BIN2DEC_SWEEP_HPP
#define BIN2DEC_SWEEP_HPP

#include "../harness.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace suite {

// One case: standard input, a medium of the harness's, where its output
// goes (a pipe, a file, a full non-blocking pipe, or standard input's own
// file), and how its bytes come.
struct Row {
  Medium in;
  Sink out;
  // In two pieces, the second once the program has taken the first and
  // waits for more.
  bool two_pieces = false;
  // A block of blanks, more than the program's 64 KiB, before the input,
  // so that a whole block is consumed (and its consuming fails in turn)
  // before the answer (Linux).
  bool block_first = false;
  // Each call failed, and every later call of its name with it.
  bool persistent = false;
  // The open of /dev/null refused (EACCES), in the clean run too, so that
  // what is consumed goes through the program's own pipe. No call that the
  // sweep fails in turn is failed with that errno (Linux).
  bool without_null = false;
};

// The row's name: its medium's, then how the bytes come and where the
// output goes.
inline std::string name_of(const Row &r) {
  if (r.out == Sink::Shared)
    return r.persistent ? "SharedFilePersistent" : "SharedFile";
  const char *to = r.out == Sink::File       ? "ToFile"
                   : r.out == Sink::FullPipe ? "ToFullPipe"
                                             : "ToPipe";
  return CaseName::of(r.in) + (r.two_pieces ? "InTwoPieces" : "") +
         (r.block_first ? "AfterABlock" : "") +
         (r.without_null ? "WithoutNullDevice" : "") + to +
         (r.persistent ? "Persistent" : "");
}

inline std::ostream &operator<<(std::ostream &os, const Row &r) {
  return os << name_of(r);
}

inline const std::string input = "0 101 0 11 rest";

// The row's input.
inline std::string text_of(const Row &r) {
  return r.block_first ? std::string(70000, ' ') + input : input;
}
// The first piece of the inputs in two pieces, which ends inside the
// numeral.
inline constexpr std::size_t first_piece = 4;

// What one run did, and what it left.
struct Outcome {
  int status = -1;
  std::string out, err, rest;
  // The socket's peek offset after the run, or -1 where it has none.
  int offset = -1;
  // The shared file after the run.
  std::string file;
  std::string log;
  // The descriptors of the program's own that it left open.
  std::vector<int> left;
};

// The row's standard input, from the harness's media, with its writer where
// it has one still to write; for a shared output, the file opened for
// reading and writing, to be standard output too.
inline bool open_input(const Row &row, const Scratch &tmp,
                       const std::string &text, int &in, int &writer) {
  if (!open_medium(row.in, tmp, text, in, writer))
    return false;
  if (row.out == Sink::Shared) {
    close(in);
    in = open(tmp.path("in").c_str(), O_RDWR);
  }
  return in >= 0;
}

// What a run with a shared output left: the answer goes at the file's end,
// and so is at the end of the rest too, the rest being what is left of the
// input of size n.
inline void take_shared(Outcome &o, const Scratch &tmp, std::size_t n) {
  o.file = slurp(tmp.path("in"));
  o.out = o.file.substr(std::min(o.file.size(), n));
  o.rest.resize(o.rest.size() - std::min(o.rest.size(), o.out.size()));
}

// What a run with a fault came to, judged by each system's verdict()
// against the clean run's outcome:
// - Kept: status 0, the answer, and the rest and the peek offset exactly
//   as with no fault. An interrupt or a wait refused must give this; a
//   refusal may, of a call that the program does without, and so may a
//   failure of a harmless call, one whose failure changes nothing that the
//   run gives.
// - OffsetLeft: as kept, but for the peek offset, which a refused setting
//   of it leaves where the looks and consuming left it.
// - Read: status 0, the answer, and the rest that a plain reader of whole
//   blocks leaves: for a refusal of a call that the program does without,
//   or no descriptor left.
// - Withheld: the input read or kept so, but the answer not written:
//   "bin2dec: write error: <reason>", status 1, where what standard input
//   is could not be asked and the output is a file, which might be it.
// - Reported: "bin2dec: read error: <reason>" (or write error), status 1,
//   nothing written but what a failed write had written, and the input
//   holding every byte that the run had not taken when the call failed.
// - Wrong: anything else, or a run that leaves a descriptor of the
//   program's own open, which fails the case.
// Which verdicts each kind of error allows, and of which calls, is each
// system's rules().
enum class Verdict { Kept, OffsetLeft, Read, Withheld, Reported, Wrong };

inline const char *verdict_name(Verdict v) {
  const char *names[] = {"kept",     "offset left", "read",
                         "withheld", "reported",    "WRONG"};
  return names[static_cast<int>(v)];
}

// The kinds of error that the sweeps fail a call with: a refusal (no such
// call, not allowed, not for this descriptor or handle), no descriptor
// left, an interrupt, a non-blocking descriptor's refusal to wait, a
// failure, a call that succeeds having done nothing (a read of no bytes
// where there must be some, a write of none, a type not known); and on
// Windows a message-mode read's ERROR_MORE_DATA and a server's end's answer
// that no client has come.
enum class Kind {
  Refusal,
  NoDescriptor,
  Interrupted,
  WouldBlock,
  Failure,
  Nothing,
  MoreData,
  NoClient
};

// An error to fail a call with: its number (an errno, or a Windows error),
// its name, its kind, and the reason that a failure reported with it gives.
struct Error {
  unsigned long code;
  const char *name;
  Kind kind;
  std::string reason;
};

// An outcome that an error of a kind allows, where when, if given, holds of
// the row and the call.
struct Rule {
  Kind kind;
  Verdict verdict;
  bool (*when)(const Row &, const Call &) = nullptr;
};

// Whether an error of the kind can last: an interrupt, a wait refused, more
// data or no client yet do not, and would only loop the program if they did.
inline bool lasting(Kind k) {
  return k == Kind::Refusal || k == Kind::NoDescriptor || k == Kind::Failure ||
         k == Kind::Nothing;
}

// Each row of rows, transient, then again with its faults persistent
// (SQLite's -persistent): from the failed call on, every later call of the
// same name fails too, so that what the program does after a first failure
// is failed as well.
template <std::size_t n> std::vector<Row> both_modes(const Row (&rows)[n]) {
  std::vector<Row> r(rows, rows + n);
  for (Row row : rows) {
    row.persistent = true;
    r.push_back(row);
  }
  return r;
}

// The one driver of both sweeps. A clean run of the row lists the calls;
// then each call fails with each error that applies to it, one a run, and
// the outcome's verdict must be one that the rules allow. The system S
// gives: run(row, fault) (an empty fault for the clean run), clean(row,
// outcome) (why the clean run is not as the man page says, or ""),
// calls(log), errors(call, row), fault(call, error), verdict(row, clean,
// call, error, outcome), and rules(). The case prints its table.
template <class S> void sweep(const Row &row) {
  const Outcome clean = S::run(row, "");
  ASSERT_EQ(S::clean(row, clean), "") << clean.err << clean.log;
  const std::vector<Call> calls = S::calls(clean.log);
  ASSERT_FALSE(calls.empty()) << "no call of the program's own in\n"
                              << clean.log;
  std::map<Verdict, int> counts;
  std::ostringstream table;
  int wrong = 0;
  for (const Call &c : calls)
    for (const Error &e : S::errors(c, row)) {
      if (row.persistent && !lasting(e.kind))
        continue;
      const Outcome o = S::run(row, S::fault(c, e, row.persistent));
      const Verdict v = S::verdict(row, clean, c, e, o);
      bool allowed = false;
      for (const auto &r : S::rules())
        allowed = allowed || (r.kind == e.kind && r.verdict == v &&
                              (r.when == nullptr || r.when(row, c)));
      ++counts[v];
      char line[160];
      std::snprintf(line, sizeof line, "%-32s %-16s %3d %-24s %s%s\n",
                    name_of(row).c_str(), c.name.c_str(), c.nth, e.name,
                    verdict_name(v), allowed ? "" : "  <- not allowed");
      table << line;
      if (!allowed) {
        ++wrong;
        ADD_FAILURE() << name_of(row) << ": "
                      << (c.line.empty() ? c.name + " " + std::to_string(c.nth)
                                         : c.line)
                      << " failing with " << e.name << " gave status "
                      << o.status << ", out \"" << o.out << "\", err \""
                      << o.err << "\", rest \"" << o.rest << "\", offset "
                      << o.offset << ", " << o.left.size()
                      << " descriptors left open";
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

} // namespace suite

#endif
