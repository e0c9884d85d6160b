// The part of "tanlog --help" about the full-screen viewer: its settings, where the
// definition file is looked for, the keys of each screen, and where the samples are
// installed.
#pragma once

// Plain text (UTF-8), lines ending in LF.
const char* viewer_help_text();
