// The reply tool's definition file: where it is found, the settings it holds, and the
// template blocks chosen by the action character.
//
// The definition file is "<dir>/<base>.DEF" (then ".def") beside the running program,
// then the same names in $XDG_CONFIG_HOME/tanlog/ (default ~/.config/tanlog/); the ID
// file likewise with ".ID" and ".id". A setting line begins (after blanks) with its key,
// matched as a prefix and case-sensitively; its value is the rest of the line without
// TABs, up to a ";". A template is the block of lines between a line beginning with
// "*X_BEG" and the next line that is exactly "*X_END" (X the action character).
#pragma once

#include <string>
#include <vector>

#include "text/memory_blocks.h"

// Columns of one field of the title line: start counted from 1, length in bytes.
struct FieldSpec {
  int start;
  int length;
};

constexpr size_t DEFINITION_BLOCK_SIZE = 20480;
constexpr size_t ID_BLOCK_SIZE = 51200;
// Longest values the fields hold, in bytes.
constexpr int MSG_NO_MAX = 11;
constexpr int SENDER_ID_MAX = 9;
constexpr int TITLE_TEXT_MAX = 89;
constexpr int HANDLE_NAME_MAX = 49;
constexpr size_t QUOTE_STRING_MAX = 9;

extern int g_titleLineNo;                    // @TITLE_LINE: line of the message file with the title
extern std::string g_padName;                // @PAD_NAME
extern std::string g_editorFormat;           // @EDITOR: command with one %s for the pad's name
extern FieldSpec g_msgNoField;               // @MSG_NO
extern FieldSpec g_idField;                  // @ID
extern FieldSpec g_titleField;               // @TITLE_DAT
extern std::string g_quoteString;            // @INYO_CHAR: put in front of every quoted line
extern std::string g_prompt;                 // the line after @INPUT
extern char g_action;                        // the action character
extern std::vector<std::string> g_template;  // lines of the chosen template, in order

// Every setting back to its default, no action, no template.
void reset_kelpa_settings();

// Where a file of the running program's with extension `upper` (or `lower`) is looked
// for, in order.
std::vector<std::string> kelpa_file_candidates(const char* upper, const char* lower);

// Start (which = 1) or length (which = 2) of a "start-length" value: the text before the
// first "-" and after the last "-", each read like a decimal integer.
int parse_field_spec(const std::string& value, int which);

// Takes the settings and the prompt from a loaded definition block; missing keys keep
// their defaults.
void apply_kelpa_settings(BlockHandle definition);

// Fills g_template with the lines of the block of `action` (upper-cased) and returns
// their number; 0 when there is no such block or it is empty.
int read_template(BlockHandle definition, char action);
