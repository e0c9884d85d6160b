// Searching every log the file selection window lists: / there asks for a text, reads
// each log by the rules of its kind (the pattern group it is listed under) and shows the
// messages that hold the text as a list, one row each: the file's name and the title.
// ↑ ↓ and PageDown/PageUp (→ ←) move the bar, each entry under it spoken (file, title);
// RETURN opens that log at that message, ESC goes back to the file selection.
//
// While the logs are read the result row counts them ("検索中 3/12 name"); ESC stops the
// search, and what was found so far is listed. A log that cannot be read is passed over.
// At most FOLDER_HITS_MAX messages are listed (the result row says when there were more).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LogSearch;

constexpr size_t FOLDER_HITS_MAX = 10000;

struct FolderLog {
  std::string path;  // as it is opened: the directory and the name (UTF-8)
  int kind = 0;      // LogKind
};

struct FolderHit {
  size_t log = 0;        // index into the logs searched
  uint32_t message = 0;  // the message, by the title index of that log
  std::string title;     // its title text (Shift-JIS), as the title list shows it
};

// Asks for a text and searches `logs`; true when the user chose a match: *log and
// *message then say which. Leaves no log open (g_logFile closed, the index refilled).
bool run_folder_search(const std::vector<FolderLog>& logs, LogSearch& search, size_t* log,
                       uint32_t* message);

// The matches of the text in `logs` without the screen; `stop` (may be null) is asked
// between reads and ends the search when it returns true. *failed counts the logs that
// could not be read.
std::vector<FolderHit> search_folder_logs(const std::vector<FolderLog>& logs,
                                          const LogSearch& search,
                                          bool (*stop)(void* context, size_t log), void* context,
                                          size_t* failed);
