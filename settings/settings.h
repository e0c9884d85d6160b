// The viewer's settings: environment variables and the definition file "VQ.DEF".
//
// load_settings() runs once at start-up, before anything is drawn. It settles the text
// line mode, reads TMP and VQ_CLIP, then finds "VQ.DEF" (VQDEF, the program's directory,
// the current directory, each directory of PATH, then $XDG_CONFIG_HOME/tanlog/) and
// takes every key it knows from the first that can be read. Without a definition file
// every default below stays and no history file is used.
//
// Colour settings are ColourCode values: units digit the colour 0-7, tens digit the
// attribute add-on (40 reverse, 80 underline).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "speech/speech.h"  // SpeechVoice
#include "text/log_encoding.h"
#include "text/memory_blocks.h"

// load_settings also settles the display mode (g_screenLines, g_graphics).
#include "settings/display_mode.h"

extern int g_linesForced;  // 1 when load_settings switched the screen to 25 lines

// Read by the clip and reply actions of the reading screen (screens/clip_file.h,
// screens/reply_command.h).
extern std::string g_tempDir;   // environment TMP, as given
extern std::string g_clipBase;  // path stem of clip files and of the reply file

extern int g_infoColour;      // INFO_COLOR, default 7: labels "FileName:", "Page:"
extern int g_infoDataColour;  // INFO_DATA_COLOR, default 5: file name, page numbers, clock
extern int g_lineColour;      // LINE_COLOR, default 4: body rows and text-mode boxes
extern int g_funcColour;      // FUNC_COMMAND, default 45: function-key panel
extern int g_titleColour;     // TITLE_COLOR, default 45: text-mode title row

// TNL_VDM_STOP: 1 = automatic reading aloud starts switched off. After start-up it follows
// the key panel's speech switch, which is its only writer then.
extern int g_vdmStop;

// For listening without a screen reader (both off by default, so that a screen reader
// that follows the cursor is not doubled):
// TNL_SPEAK_LIST 1: the file selection window and the title list speak the entry under
// the cursor on every move, the help window its lines, and the error line is spoken
// before the program ends. Colour form like TNL_VDM_STOP; other values count as 0.
extern int g_speakList;
// TNL_SPEAK_KEYS 1: a key that does nothing where it is pressed speaks its name (and V,
// the first key of the editor jump, says that Z follows). Same form; off by default.
extern int g_speakKeys;
// TNL_READ_MARKS: the title list marks the messages not yet read ("*" before the title,
// "未読" said before it) and the flagged ones ("!"), and the marks are kept with the
// history. On by default; a 0 (the colour form) switches it off, the rows and the words
// of the list as they were before marks.
extern int g_readMarks;
// TNL_READ_WHEN: what marks a message read. open (the default): opened in the reading
// screen; end: its last page shown; key: only M in the title list. Under open and end a
// message read aloud to its end by automatic reading is read too. Any other value, in any
// case, counts as open.
enum class ReadWhen : uint8_t { OPEN, END, KEY };
extern ReadWhen g_readWhen;
// TNL_TYPEAHEAD 1: the file selection window and the title list keep the keys typed while
// a page was drawn; by default they drop them, so that a held key does not run on. Same
// form.
extern int g_typeAhead;
// TNL_THREADS 1: the title list opens in thread order (T switches it as ever). Same form;
// file order by default.
extern int g_threadOrder;
// TNL_SPEECH_RATE, TNL_SPEECH_PITCH, TNL_SPEECH_VOLUME (-100 to 100, kept within; a value
// that is no number leaves the server's own), TNL_SPEECH_VOICE, TNL_SPEECH_MODULE and
// TNL_SPEECH_LANG (default ja): how speech-dispatcher speaks. TNL_SPEECH_PRIORITY text,
// message (the default) or important: the priority of the viewer's texts on the server,
// so that a screen reader and the viewer can share it. TNL_SPEECH_READINGS auto (the
// default), kana or off: whether texts reach the voice with their kanji read as kana (auto:
// for the output modules that read no kanji). TNL_CHAR_DETAIL 1 (the default) or 0: the
// character mode describes each character so that homophones can be told apart, or says
// it plainly.
extern SpeechVoice g_speechVoice;

constexpr int REPLY_COMMANDS = 3;
// Read by the reply action of the reading screen (screens/reply_command.h).
extern std::string g_replyCommand[REPLY_COMMANDS];  // TNL_RES1..3, empty = none

// TNL_ENCODING: the encoding logs are read in, auto (the default: guessed from each
// log's bytes), sjis, utf8, eucjp or jis; a value that is none of them counts as auto.
extern LogEncoding g_logEncoding;

// Full path of the history file ("tnl_hist.dat" after VQ_HIST or TNL_HIST); empty = no
// history.
extern std::string g_historyPath;

// Graphic palette entries 0-4, red, green and blue levels 0-15; init_graphics
// (screenkit/screen_frame.h) hands them to the graphic screen.
constexpr int PALETTE_ENTRIES = 5;
extern int g_palette[PALETTE_ENTRIES][3];

// 0 when a definition file was read, -1 when none was found (defaults stay).
int load_settings();
// Every global above back to its built-in value, as before load_settings.
void reset_settings();
// The part of load_settings that touches no screen: TMP, VQ_CLIP and the definition
// file. Same result.
int read_settings();

// Looks up an environment variable the way the viewer always has: the first entry that
// begins with `name` followed by "=", a blank or a TAB; the value is what follows the run
// of "=", blanks and TABs. Returns 1 and sets `dest`, or 0 leaving `dest` as it was.
int get_env_value(const char* name, std::string& dest);

// Value forms of the definition file, looked up in a loaded definition block.
// setting_colour: the ColourCode of `key` (first byte a digit; "+" after it adds 40,
// "_" adds 80), or -1 when the key is absent or its value does not begin with a digit.
int setting_colour(BlockHandle block, const char* key);
// setting_level: one hexadecimal digit, either case; stores it in `level` and returns it,
// or returns -1 leaving `level` as it was.
int setting_level(BlockHandle block, const char* key, int& level);

// The places "VQ.DEF" is looked for, in order: VQDEF, the program's directory, the
// current directory, each directory of PATH, then $XDG_CONFIG_HOME/tanlog/ (by default
// ~/.config/tanlog/); in each directory "VQ.DEF" before "vq.def".
std::vector<std::string> definition_file_candidates();

// Takes every key the viewer knows from a loaded definition block into the settings
// globals (G-, the colours, TNL_VDM_STOP, TNL_SPEAK_LIST, TNL_SPEAK_KEYS,
// TNL_TYPEAHEAD, the speech voice, TNL_RES1-3,
// VQ_HIST with TNL_HIST over it, and the palette levels while graphics are still on).
void apply_definitions(BlockHandle block);
