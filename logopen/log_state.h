// The open log: its kind, its name and stream, and the title the title list stands on.
// open_the_log sets them when the viewer or a batch mode opens a log; the index is made
// of the stream and the screens read them.
#pragma once

#include <cstdint>
#include <string>

#include "logopen/log_kind.h"
#include "logopen/log_open.h"
#include "text/text_stream.h"

extern int g_kind;              // LogKind of the open log
extern int g_oldNifty;          // NIFTY logs use the old header layout
extern std::string g_fileName;  // path of the open log, as the user gave it
extern TextStream g_logFile;    // the open log, read in text mode
extern uint32_t g_savedTitle;   // title where the title list starts, and where it ended

// Opens `name` as the open log (open_log): g_fileName becomes the name it goes by
// (LogOpenNote::opened_name), and g_kind and g_oldNifty its rules when it opens; else
// g_kind is LOG_NONE and g_logFile closed.
LogOpen open_the_log(const std::string& name, const LogOpenRequest& request,
                     LogOpenNote* note = nullptr);

// The rules of the open log: g_kind and g_oldNifty.
LogRules open_log_rules();

// Back to no log: LOG_NONE, no name, the stream closed, title 0.
void reset_log_state();
