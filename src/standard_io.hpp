// bin2dec's standard input and output, which it shares with the commands
// around it: it takes from standard input only the bytes that "%d %d"
// consumes, leaving the rest to the next reader of the same pipe, socket or
// file, and it writes its answer whole, waiting where the output must be
// waited for, and never over its own input. Each system has its own
// headers; each defines bin2dec::Input, the reader's source (reader.hpp),
// with start() and finish(unread), and bin2dec::write_answer(s, n, input),
// which return 0 or the errno of a failure.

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
