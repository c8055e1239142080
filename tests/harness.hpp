// The suite's harness, one header a concern, in harness/: running the
// program (run.hpp), naming cases (names.hpp), the media of standard input
// (media.hpp), the Windows pipe program's driver (windows.hpp), and what a
// test of system calls needs (strace.hpp); the fault sweeps' engine is
// harness/sweep.hpp. Every test file of the suite includes this.

#ifndef BIN2DEC_HARNESS_HPP
#define BIN2DEC_HARNESS_HPP

#include "harness/media.hpp"
#include "harness/names.hpp"
#include "harness/run.hpp"
#include "harness/strace.hpp"
#include "harness/windows.hpp"

#endif
