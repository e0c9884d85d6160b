// The texts searched for lately, the newest first, which the search prompt's ↑ and ↓ step
// through. With a history place (g_historyPath set) they are kept across runs in a file
// of their own beside the recent-files history, SEARCH_TEXTS_FILE_NAME: one text a line,
// in UTF-8 as typed, the newest first, at most SEARCH_TEXTS_KEPT lines. The file is
// changed as the history is (text/state_file.h: under a lock only this user can hold,
// re-read, replaced whole, never through a link planted by someone else); every file
// error is silent and leaves the texts in memory.
#pragma once

#include <string>
#include <vector>

constexpr const char* SEARCH_TEXTS_FILE_NAME = "tnl_srch.dat";
constexpr size_t SEARCH_TEXTS_KEPT = 20;

struct SearchTexts {
  std::vector<std::string> texts;  // UTF-8, newest first
  std::string path;                // the file; empty = kept for this run only
};

// The file beside the history file `history_path` ("" without a history).
std::string search_texts_path(const std::string& history_path);

// Texts from `path` (none when it cannot be read); lines that are empty, too long
// (SEARCH_TEXT_LINE_MAX bytes) or hold control characters are passed over.
constexpr size_t SEARCH_TEXT_LINE_MAX = 1024;
SearchTexts load_search_texts(const std::string& path);

// `utf8` becomes the newest text (an equal older one goes); with a file, the file is read
// again, changed the same way and replaced, so that texts of other runs stay.
void remember_search_text(SearchTexts& texts, const std::string& utf8);
