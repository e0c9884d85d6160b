/*
 * Holds the one open log in globals: open_the_log replaces its name, rules and stream together,
 * giving up the previous log even when the new one fails, and leaves g_savedTitle as it was.
 */
#include "logopen/log_state.h"

int g_kind = LOG_NONE;
int g_oldNifty = 0;
std::string g_fileName;
TextStream g_logFile;
uint32_t g_savedTitle = 0;

LogOpen open_the_log(const std::string& name, const LogOpenRequest& request, LogOpenNote* note) {
  LogOpenNote unused;
  LogOpenNote& n = note ? *note : unused;
  const std::string given = name;  // it may be g_fileName itself
  g_logFile.close();
  const LogOpen opened = open_log(given, request, g_logFile, &n);
  // Set on failure too: after MISSING, the name tried stands beside LOG_NONE.
  g_fileName = n.opened_name;
  g_kind = opened == LogOpen::OPENED ? n.rules.kind : LOG_NONE;
  g_oldNifty = opened == LogOpen::OPENED ? n.rules.old_nifty : 0;
  return opened;
}

LogRules open_log_rules() { return LogRules{.kind = g_kind, .old_nifty = g_oldNifty}; }

void reset_log_state() {
  g_kind = LOG_NONE;
  g_oldNifty = 0;
  g_fileName.clear();
  g_logFile.close();
  g_savedTitle = 0;
}
