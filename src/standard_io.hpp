// bin2dec's standard input and output, which it shares with the commands
// around it: it takes from standard input only the bytes that "%d %d" takes,
// leaving the rest to the next reader of the same pipe, socket or file, and
// it writes its answer whole, waiting where the output must be waited for,
// and never over its own input. Each system has its own header; each defines
// bin2dec::Input, the reader's source, with give_back(unread), and
// bin2dec::put(s, n, input), which return 0 or the errno of a failure.

#ifndef BIN2DEC_STANDARD_IO_HPP
#define BIN2DEC_STANDARD_IO_HPP

#ifdef _WIN32
#include "standard_io_windows.hpp"
#else
#include "standard_io_linux.hpp"
#endif

#endif
