// Every short input under every cut: the reader against the model
// (reader_check.hpp, the fuzz target's check), on every text over an alphabet
// with a byte of each class that "%d %d" and the reader's loops tell apart,
// arriving in every way that reads can cut it, ending at the end and with a
// failed read. Then every shorter text after a run of blanks or zeros that
// ends at each vector and block edge, with the widest vectors and without.
// A plain program with C headers only, so that every platform's build can
// run it:
//
//   bin2dec_small [CUT [WHOLE [EDGE]]]
//
// CUT: the longest text tried under every cut (6 unless given); WHOLE: the
// longest tried in one read and in single bytes (CUT + 2); EDGE: the longest
// placed after the runs (4).

#include "reader_check.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace {

// A blank, a line end, other white space, the signs, a zero, another digit,
// a letter, and a byte with the high bit set whose low bits are a tab's,
// which only the word and vector tests could take for one.
const char alphabet[] = {' ', '\n', '\t', '+', '-', '0', '1', 'x', '\x89'};
constexpr size_t letters = sizeof alphabet;

// Where a run ends: before, at and after each of the vector steps' and the
// block's edges.
const size_t edges[] = {31,  32,  33,  63,    64,    65,
                        127, 128, 129, 65535, 65536, 65537};

const bool ends[] = {false, true};     // at the end; with a failed read
const unsigned whole_modes[] = {3, 0}; // all at once; a byte a read
const char fills[] = {' ', '0'};
const size_t spreads[] = {1, sizeof(bin2dec::Word)}; // a byte, a word each

size_t runs = 0;

bool agree(const char *text, size_t size, const check::Plan &plan,
           check::Width w, const model::Run &want) {
  ++runs;
  return check::agrees(text, size, plan, w, want);
}

// The next text of the same size in the alphabet's order, false after the
// last: digits kept in at.
bool next(char *text, unsigned *at, size_t size) {
  for (size_t i = size; i-- > 0;) {
    if (++at[i] < letters) {
      text[i] = alphabet[at[i]];
      return true;
    }
    at[i] = 0;
    text[i] = alphabet[0];
  }
  return false;
}

// Calls each(size) with every text of from to most bytes in text, counting
// them in texts; false once each does.
template <class Each>
bool every_text(char *text, size_t from, size_t most, size_t &texts,
                Each each) {
  for (size_t size = from; size <= most; ++size) {
    unsigned at[64] = {};
    for (size_t i = 0; i < size; ++i)
      text[i] = alphabet[0];
    do {
      ++texts;
      if (!each(size))
        return false;
    } while (next(text, at, size));
  }
  return true;
}

// Every text of up to most bytes under every cut into reads, and ending
// both ways.
bool every_cut(size_t most, size_t &texts) {
  char text[64];
  return every_text(text, 0, most, texts, [&](size_t size) {
    const model::Run want = model::run(text, size);
    // Bit i of a cut says that a read ends after byte i + 1.
    const size_t ways = size == 0 ? 1 : size_t{1} << (size - 1);
    for (size_t way = 0; way < ways; ++way) {
      size_t cuts[64], n = 0, last = 0;
      for (size_t i = 0; i + 1 < size; ++i)
        if (way >> i & 1) {
          cuts[n++] = i + 1 - last;
          last = i + 1;
        }
      cuts[n++] = size - last;
      for (const bool fails : ends) {
        check::Plan plan;
        plan.mode = 4;
        plan.fails = fails;
        plan.cuts = cuts;
        plan.ncuts = n;
        if (!agree(text, size, plan, check::Width::Widest, want))
          return false;
      }
    }
    return true;
  });
}

// Every text of from to most bytes in one read, and a byte a read.
bool whole_and_bytes(size_t from, size_t most, size_t &texts) {
  char text[64];
  return every_text(text, from, most, texts, [&](size_t size) {
    const model::Run want = model::run(text, size);
    for (const unsigned mode : whole_modes)
      for (const bool fails : ends) {
        check::Plan plan;
        plan.mode = mode;
        plan.fails = fails;
        if (!agree(text, size, plan, check::Width::Widest, want))
          return false;
      }
    return true;
  });
}

// Every text of up to most bytes after a run of blanks, or of zeros, that
// ends at each edge, its bytes once each and then a word each (so that the
// word loop meets them whole); read as it arrives, a block at a time.
bool after_runs(size_t most, size_t &texts) {
  static char text[65537 + 20 * sizeof(bin2dec::Word)];
  char tail[20];
  for (const char fill : fills)
    for (const size_t edge : edges) {
      memset(text, fill, edge);
      for (const size_t each : spreads) {
        const bool ok =
            every_text(tail, each == 1 ? 0 : 1, most, texts, [&](size_t count) {
              for (size_t i = 0; i < count; ++i)
                memset(text + edge + i * each, tail[i], each);
              const size_t size = edge + count * each;
              const model::Run want = model::run(text, size);
              for (const check::Width w : check::widths)
                for (const bool fails : ends) {
                  check::Plan plan;
                  plan.fails = fails;
                  if (!agree(text, size, plan, w, want))
                    return false;
                }
              return true;
            });
        if (!ok)
          return false;
      }
    }
  return true;
}

size_t arg(int argc, char **argv, int i, size_t otherwise) {
  return i < argc ? strtoul(argv[i], nullptr, 10) : otherwise;
}

} // namespace

int main(int argc, char **argv) {
  const size_t cut = arg(argc, argv, 1, 6);
  const size_t whole = arg(argc, argv, 2, cut + 2);
  const size_t edge = arg(argc, argv, 3, 4);
  if (cut > 20 || whole > 20 || edge > 20) {
    fprintf(stderr, "bin2dec_small: no more than 20 bytes\n");
    return 2;
  }
  const clock_t start = clock();
  size_t cut_texts = 0, whole_texts = 0, edge_texts = 0;
  const bool ok = every_cut(cut, cut_texts) &&
                  whole_and_bytes(cut + 1, whole, whole_texts) &&
                  after_runs(edge, edge_texts);
  const double seconds = static_cast<double>(clock() - start) / CLOCKS_PER_SEC;
  printf("bin2dec_small: %zu texts of up to %zu bytes under every cut, %zu of "
         "up to %zu bytes whole and a byte a read, %zu of up to %zu bytes "
         "after runs; %zu runs in %.1f s%s\n",
         cut_texts, cut, whole_texts, whole, edge_texts, edge, runs, seconds,
         ok ? ", no difference" : "");
  return ok ? 0 : 1;
}
