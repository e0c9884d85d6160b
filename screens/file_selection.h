// The file selection window: the entries of a directory that match the name patterns of
// one log kind at a time, in five columns and as many pages as needed, with a highlight
// the user moves over them. TAB goes on to the next pattern that matches anything, and
// after the last kind starts again with the first. / searches every log listed.
//
// Pattern groups, in order (the group number is the LogKind):
//   1 "*.kzd"; 2 "fgal*.*" "feye*.*" "fnec*.*" "fham*.*" "nif*.*" "*.nif" "*.log";
//   3 "abc*.*"; 4 "awa*.*"; 5 "*.ksi".
// Patterns match without regard to case, "*.*" also names without a dot, and a name
// ending in ".gz" matches as the name without it too (the gzip log opens as the log it
// holds, its kind decided from that name: "forum.kzd.gz" is listed by "*.kzd"). Entries are
// sorted by name (byte order); every one is offered, on as many pages as it takes (past
// 999 pages the page counter grows to the left).
//
// Page geometry, L = g_screenLines: R = L - 6 rows (rows 5 to L - 2), columns from
// column 3 to column 79 inside the box. Names are shown whole: a list takes the first of
// these layouts in which every entry fits the column it falls in (one blank between
// columns, the last one ending at column 79):
//   five columns at 3, 19, 35, 51, 67 (15 columns each, 13 in the last), the 8.3 layout;
//   three columns at 3, 29, 55 (25 columns each);
//   two columns at 3, 42 (38 columns each);
//   one column of 77, each entry in as many rows as the longest name needs (up to R),
//   cut into pieces of the row's width that split no character.
// A page holds R entries in a column (R divided by the rows an entry takes in the single
// column). Only a name longer than a whole page (R rows of 77 columns) is shown cut; it
// is still spoken whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/folder_search.h"
#include "text/member_name.h"

constexpr int FILE_COLUMNS = 5;
constexpr int FILE_ENTRY_WIDTH = 12;  // the 8.3 layout: base, blanks, extension from 8
constexpr int FILE_ROW_WIDTH = 77;    // columns 3 to 79, inside the box

// Directory-search attributes (the mask the window uses is 31h).
constexpr int FILE_ATTR_READ_ONLY = 0x01;
constexpr int FILE_ATTR_HIDDEN = 0x02;
constexpr int FILE_ATTR_DIRECTORY = 0x10;
constexpr int FILE_ATTR_ARCHIVE = 0x20;
constexpr int FILE_SELECT_ATTRIBUTES = 0x31;

struct FileEntry {
  std::string name;   // the name in the directory, as stored (UTF-8); spoken in its safe form
  std::string shown;  // Shift-JIS text shown for it (format_dir_entry)
};

// How the entries of a list stand on its pages (see the geometry above).
struct FileLayout {
  int columns = FILE_COLUMNS;
  int stride = 16;     // from the start of one column to the start of the next
  int lines = 1;       // screen rows each entry takes
  int per_column = 1;  // entries in a column
};

// The layout of `list` on a screen of g_screenLines.
FileLayout file_layout(const std::vector<FileEntry>& list);

// Lets the user choose a file. `directory` is put unchanged in front of every pattern
// (empty: the current directory; otherwise it ends in "/"). Starts with the group
// *group (a LogKind; LOG_KZ when it is not a kind) and leaves *group at the group the
// file was chosen in, the log's kind when neither a kind option nor its name decides
// one; g_kind, the open log's, is not touched. Returns the entry's index and sets `name`
// to the directory followed by the entry's full name, or returns -1 when the user
// pressed ESC or no pattern matches anything.
int select_file(std::string& name, const std::string& directory, int* group);
// The same, where / searches every log the window lists (screens/folder_search.h), each
// opened by `how` as the viewer opens the log chosen, going on with `search`. A log
// chosen from the matches sets `name` to the name it opens by, *group to the group that
// lists it and *message to the message to open it at; otherwise *message is NO_MESSAGE.
struct LogSearch;
struct LogOpenRequest;
constexpr uint32_t NO_MESSAGE = UINT32_MAX;
int select_file(std::string& name, const std::string& directory, int* group, LogSearch& search,
                uint32_t* message, const LogOpenRequest& how);

// Every log the window lists in `directory` (as select_file takes it), once each, in the
// order of the groups: a regular file with the kind of the first group that lists it.
std::vector<FolderLog> listed_logs(const std::string& directory);

// The names matching `pattern` (a directory part and a name pattern; a ".gz" name also
// by the name without it), sorted, at most
// `maximum`. Regular files always; directories when `attributes` has
// FILE_ATTR_DIRECTORY; names beginning with "." only with FILE_ATTR_HIDDEN. Other kinds
// of entry (devices, pipes, sockets) are never listed. An unreadable or missing
// directory gives none.
int list_directory(std::vector<FileEntry>& list, const std::string& pattern, int attributes,
                   int maximum);

// True when `name` matches the DOS-style `pattern` ("*", "?"), ASCII case ignored.
bool pattern_matches(const std::string& pattern, const std::string& name);

// The text shown for a directory entry, made from the name's safe Shift-JIS form
// (shown_name_sjis: control characters as stand-ins such as "^["): a name that fits the
// 8.3 layout (and does not begin with ".") laid out in 12 columns with its extension from
// position 8 (a base of four letters, four blanks, the dot and the extension); any other
// name whole. The header's path and the entry spoken take the same safe form.
std::string format_dir_entry(const std::string& name);

// The members of the archive `archive`, laid out and chosen as the entries of a directory
// are, under the archive's name, each shown and spoken as shown_member_name gives it:
// RETURN chooses one, TAB does nothing, ESC leaves. Returns the index chosen, or -1 for
// ESC. Every member is offered, on as many pages as they need.
int select_archive_member(const std::vector<ArchiveMember>& members, const std::string& archive);

// Runs the key loop on the listed entries: the index chosen (RETURN), -1 for TAB, -2 for
// ESC.
// `where` (Shift-JIS) names what is listed, for I: "4件中2件目" and then it.
int choose_file(const std::vector<FileEntry>& list, const std::string& where = "");

// Draws the page of the list that starts at `first`, in `layout`, with the page counter;
// returns the index, relative to first, of the last entry drawn.
int show_file_page(const std::vector<FileEntry>& list, const FileLayout& layout, int first,
                   int page, int pages);
