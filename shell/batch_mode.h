// tanlog's batch mode: the title index and the messages of a log written to standard
// output, without the screen.
//
//   tanlog --count [kind options] FILE           the number of titles
//   tanlog --list [--raw] [kind options] FILE    INDEX<TAB>LINE<TAB>OFFSET<TAB>TITLE per title
//   tanlog --show N [--raw] [kind options] FILE  the display lines of message N
//   tanlog --help, tanlog --version
//
// Text is converted from Shift-JIS to UTF-8 unless --raw is given; without it, control
// bytes (below 20h, and 7Fh) become spaces, so a log cannot drive the terminal. Titles in
// --list have bytes below 20h as spaces always. FILE may be "-" (standard input), a pipe,
// a FIFO or a ".gz" file (see logopen/log_open.h). Exit status: 0 done,
// 1 after an error line on standard error ("message:detail"), 2 for a bad command line.
#pragma once

// True when an argument before a "--" is a long option ("--" and at least one more
// character): the program then runs in batch mode instead of the viewer.
bool is_batch_invocation(int argc, char** argv);
int run_batch(int argc, char** argv);
