// kelpa, the reply-pad tool: started by the viewer with the message file it wrote and an
// action character, it appends an entry made from the action's template to the pad and
// opens the pad in the editor.
//
//   kelpa FILE [ACTION]
//
// ACTION "0" opens the pad without adding an entry; "1" to "9" choose that template;
// anything else, or none, asks for the action character with the definition file's
// prompt and takes one key. Every failure ends the tool without touching the pad and
// without starting the editor, silently: no argument; no definition file that can be
// read; no template for the action (how a key at the prompt cancels); a prompt that
// cannot be written; a message file that cannot be read or has fewer lines than
// @TITLE_LINE; a pad that cannot be written whole. The pad's lock alone is told, by a
// line on standard error: a lock file that is not the user's own, or a lock another run
// holds too long (replypad/pad_file.h). --help and --version end with 1 when their text
// cannot be written.
#pragma once

#include <string>
#include <vector>

// Exit status of every silent early end.
constexpr int KELPA_EARLY_END = 1;
// Exit status when the key typed at the prompt chooses no template (ESC, or the end of
// the input): the user gave up, nothing failed, and the pad is left as it was.
constexpr int KELPA_CANCELLED = 0;

// The whole run with the program's arguments (argv[0] included); returns the exit status:
// the editor command's, KELPA_CANCELLED or KELPA_EARLY_END.
int run_kelpa(int argc, char** argv);

// The message file's lines (text mode, without their line ends); false when it cannot
// be read.
bool read_message_lines(const std::string& path, std::vector<std::string>& lines);
