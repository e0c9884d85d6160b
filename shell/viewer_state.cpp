/*
 * Gives the viewer's shared globals their one definition and their values until something sets
 * them.
 */
#include "shell/viewer_state.h"

int g_kind = LOG_NONE;
int g_oldNifty = 0;
int g_graphics = 1;
int g_atMode = 0;
int g_screenLines = 25;
int g_altLineMode = 0;
std::string g_fileName;
TextStream g_logFile;
uint32_t g_savedTitle = 0;
int g_commandRequest = 0;
std::string g_commandLine;
