#include "logopen/log_state.h"

int g_kind = LOG_NONE;
int g_oldNifty = 0;
std::string g_fileName;
TextStream g_logFile;
uint32_t g_savedTitle = 0;

LogRules open_log_rules() { return LogRules{.kind = g_kind, .old_nifty = g_oldNifty}; }

void reset_log_state() {
  g_kind = LOG_NONE;
  g_oldNifty = 0;
  g_fileName.clear();
  g_logFile.close();
  g_savedTitle = 0;
}
