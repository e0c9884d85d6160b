// The viewer's shared state: what describes the open log and the screen mode.
// The outer loop of the viewer sets these; the screens and the log rules read them.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_stream.h"

// Kind of the open log; 0 while no kind is decided.
enum LogKind : int {
  LOG_NONE = 0,
  LOG_KZ = 1,
  LOG_NIFTY = 2,
  LOG_ABCNET = 3,
  LOG_AWATALK = 4,
  LOG_LYRIC = 5,
};

extern int g_kind;             // LogKind of the open log
extern int g_oldNifty;         // NIFTY logs use the old header layout
extern int g_graphics;         // graphic layer in use; 0 = text only
extern int g_atMode;           // graphics on page 1, display off at exit
extern int g_screenLines;      // text lines in use
extern int g_altLineMode;      // the reading screen's alternative line mode is on
extern std::string g_fileName; // path of the open log, as the user gave it
extern TextStream g_logFile;   // the open log, read in text mode
extern uint32_t g_savedTitle;  // title where the title list starts, and where it ended
extern int g_commandRequest;   // 0, EDITOR_SEQUENCE_BEGUN or EDITOR_REQUESTED
constexpr int EDITOR_SEQUENCE_BEGUN = 0x76;  // "v": the first key of the editor sequence
constexpr int EDITOR_REQUESTED = 0x7A;       // "z": run g_commandLine after the title list
extern std::string g_commandLine;  // command line to run after leaving the title list
