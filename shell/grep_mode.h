// tanlog --grep: the lines of the messages of one or more logs that hold a text.
//
//   tanlog --grep TEXT [--titles] [--raw] [--count] [kind options] FILE...
//
// One output line per matching line: FILE, INDEX, LINE, TITLE and the line, separated by
// TABs: INDEX the message (from 0, as in --list), LINE the line number of the line (as
// the title index counts lines), TITLE the message's title. The title itself counts as a
// line of its message (its LINE is the title's); --titles looks at the titles alone.
// Text is written as UTF-8 with control bytes as spaces (--raw: Shift-JIS as it stands,
// bytes below 20h as spaces). --count writes the number of matching messages instead,
// with the file name and a TAB in front when there are several files.
// TEXT is UTF-8 and is looked for in Shift-JIS (text/search_text.h). A log is opened as
// the other batch modes open it (another encoding, an archive's member), and one not read
// as Shift-JIS is named on standard error.
// Exit status, as grep's: 0 something matched, 1 nothing did, 2 a bad command line or a
// log that could not be read (the others are still searched).
#pragma once

#include <string>
#include <vector>

#include "text/log_encoding.h"

struct GrepRequest {
  std::string text;  // UTF-8, as given
  bool titles_only = false;
  bool raw = false;
  bool count = false;
  int kind = 0;  // 0: decided from each file's name
  int old_nifty = 0;
  LogEncoding encoding = LogEncoding::AUTO;  // as --encoding gives it
  std::vector<std::string> files;
};

constexpr int GREP_MATCHED = 0;
constexpr int GREP_NOTHING = 1;
constexpr int GREP_TROUBLE = 2;

int run_grep(const GrepRequest& request);
