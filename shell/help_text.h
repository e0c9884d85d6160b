// The part of "tanlog --help" about the full-screen viewer: its settings, where the
// definition file is looked for, and the keys of each screen.
#pragma once

// Plain text (UTF-8), lines ending in LF.
const char* viewer_help_text();
