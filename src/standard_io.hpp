// bin2dec's standard input and output, which it shares with the commands
// around it: it takes from standard input only the bytes that "%d %d"
// consumes, leaving the rest to the next reader of the same pipe, socket or
// file, and it writes its answer whole, waiting where the output must be
// waited for, and never over its own input. Each system has its own
// headers; each defines bin2dec::Input, the reader's source (reader.hpp),
// with start() and finish(unread), and bin2dec::write_answer(s, n, input),
// which return 0 or the errno of a failure, as every part of the program
// tells an error.
//
// What standard input is, is asked once, at the start, and one rule on
// both systems follows from it: what a read took past the numeral is given
// back by seeking back over it exactly where standard input keeps its
// bytes for its next reader (keeps_bytes: a file, or a disk device), and
// only there can a write to standard output go over them. Elsewhere (a
// terminal, a device, a pipe that is read) those bytes stay consumed.

#ifndef BIN2DEC_STANDARD_IO_HPP
#define BIN2DEC_STANDARD_IO_HPP

#ifdef _WIN32
#include "windows/input.hpp"
#include "windows/output.hpp"
#else
#include "linux/input.hpp"
#include "linux/output.hpp"
#endif

#endif
