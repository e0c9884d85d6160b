// Searching every log the file selection window lists: / there asks for a text, opens
// each log as the viewer opens it (logopen/log_open.h: a kind option, else the name, else
// the pattern group that lists it decides its kind; a pipe, a ".gz" or a log in another
// encoding is read as the viewer reads it; each log of an archive of several is searched
// as ARCHIVE:MEMBER) and shows the messages that hold the text as a list, one row each:
// the file's name and the title. ↑ ↓ and PageDown/PageUp (→ ←) move the bar, each entry
// under it spoken (file, title); RETURN opens that log at that message, ESC goes back to
// the file selection.
//
// While the logs are read the result row counts them ("検索中 3/12 name"); ESC stops the
// search (also while a log is copied), and what was found so far is listed. A log that
// cannot be read is passed over and counted. At most FOLDER_HITS_MAX messages are listed.
// The result row says when the search was stopped, when there were more matches, or how
// many logs could not be read, and that is heard before the first entry. The logs are read through
// g_logFile and the title index, which hold no log while the file selection is shown; g_kind is
// left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logopen/log_open.h"
#include "text/search_text.h"

struct LogSearch;

constexpr size_t FOLDER_HITS_MAX = 10000;

struct FolderLog {
  std::string path;      // the directory and the name (UTF-8)
  int group = LOG_NONE;  // the kind of the pattern group that lists it
};

struct FolderHit {
  size_t log = 0;        // index into the logs searched
  std::string name;      // the name the log opens by: its path, or ARCHIVE:MEMBER
  uint32_t message = 0;  // the message, by the title index of that log
  std::string title;     // its title text (Shift-JIS), as the title list shows it
};

// Asks for a text and searches `logs`, each opened by `how` (its option and encoding;
// the fallback kind is each log's group); true when the user chose a match: *chosen then
// says which. Leaves no log open (g_logFile closed, the index emptied).
bool run_folder_search(const std::vector<FolderLog>& logs, const LogOpenRequest& how,
                       LogSearch& search, FolderHit* chosen);

// The matches of `text` in `logs` without the screen; `stop` (may be null) is asked
// between reads, and while a log is copied, and ends the search when it returns true.
// *failed counts the logs that could not be read.
std::vector<FolderHit> search_folder_logs(const std::vector<FolderLog>& logs,
                                          const LogOpenRequest& how, const SearchText& text,
                                          bool (*stop)(void* context, size_t log), void* context,
                                          size_t* failed);
