// vz, the editor launcher both programs start:
//
//   vz FILE [-LINE]
//
// starts $VISUAL, else $EDITOR, else vi (an empty variable counts as unset) as
// "EDITOR +LINE FILE", or "EDITOR FILE" without a line. The editor text is a command as
// the user wrote it (it may carry options) and runs through /bin/sh; the file name is
// passed as an argument of its own, never as part of the command text. The editors it
// knows are told the file's encoding, CP932 for Shift-JIS (editor_encoding.h). vz ends with the
// editor's status, or 127 with a one-line message when no editor can be run.
#pragma once

#include <string>
#include <vector>

constexpr int VZ_NO_EDITOR = 127;
constexpr int VZ_USAGE = 2;

struct EditorRequest {
  std::string file;
  std::string line;  // digits, or empty for none
};

// Reads vz's arguments (after the program name). False, with `complaint` set, when they
// cannot be understood.
bool parse_vz_arguments(const std::vector<std::string>& args, EditorRequest& request,
                        std::string& complaint);

// The editor command: $VISUAL, else $EDITOR, else "vi".
std::string chosen_editor();

// The arguments for execv of /bin/sh that run `editor` on the request, with what tells
// the editor the file's encoding when it is one vz knows.
std::vector<std::string> editor_exec_arguments(const std::string& editor,
                                               const EditorRequest& request);

// Whether the program an editor command starts with can be found: true for a command
// whose first word is not a plain name or path (the shell decides then).
bool editor_can_run(const std::string& editor);

// The whole of vz; does not return when the editor starts.
int run_vz(int argc, char** argv);
