// Recent-files history: for the last ten logs opened, the title the user was at.
//
// The file (g_historyPath; empty = no history) holds one line per log, most recent
// first: the path as it was opened, a TAB, the title number in decimal. read_history()
// is called once a log is open: it loads the lines, moves (or inserts) g_fileName to the
// front and sets g_savedTitle from its number. write_history() is called after the title
// list has been left, with g_savedTitle set to where it stood: under a lock only this
// user can hold (text/file_lock.h, "tnl_hist.dat.lock" beside the file) it reads the
// file again, applies this viewer's change (g_fileName in front with g_savedTitle) to
// what is there now, and replaces the file whole (text/state_file.h and
// text/writable_file.h: written through the user's own links, never through a link
// planted by someone else, keeping the file's mode; a file the user may not write, or a
// failed write, leaves the old file as it was). Every file error is silent but one: a
// lock file that is not the user's own (planted in a shared directory) would stop every
// write, and read_history tells it. Paths are matched with ASCII letters lower-cased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int HISTORY_SLOTS = 10;
// Longest line kept in a slot, in bytes without the line end: a path of up to 4096
// bytes, a TAB and the number. Longer lines are cut at a character boundary.
constexpr size_t HISTORY_LINE_MAX = 4200;

struct History {
  std::string slots[HISTORY_SLOTS];  // lines without their line end; slot 0 most recent
  int count = 0;                     // slots in use, 0-10
};

extern History g_history;

// Fills g_history from g_historyPath, brings g_fileName to slot 0 (slot 0 then holds
// the path and a TAB) and sets g_savedTitle to its recorded number, or 0. When the
// history's lock file is refused, `refusal` gets the result row's text that says so
// (screens/result_texts.h); else it is left empty.
void read_history(std::string* refusal = nullptr);

// Rewrites the history file as above (g_history then holds what was written). Does
// nothing when g_historyPath is empty. Returns false when the file was not replaced.
bool write_history();

// Where the title list starts for a restored title number: the number itself while it
// is below the number of titles, else title 0.
uint32_t settle_saved_title(uint32_t saved, uint32_t title_count);
