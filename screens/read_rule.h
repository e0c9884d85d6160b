// What marks a message read (TNL_READ_WHEN, settings/settings.h): the reading screen tells
// what has happened to the message it shows, and the rule puts the read mark
// (logindex/read_marks.h) on it or leaves it. M in the title list marks whatever the rule.
#pragma once

#include <cstdint>

#include "settings/settings.h"

// What the reading screen tells of a message.
enum class ReadSign : uint8_t {
  OPENED,      // shown: from the list, by → and ←, or by a search that went on into it
  LAST_PAGE,   // the page that holds its last line shown
  READ_ALOUD,  // automatic reading has spoken its last line to its end
};

// Whether `sign` makes a message read under `when`: open takes every sign, end the last
// page and the reading aloud, key none.
bool sign_marks_read(ReadWhen when, ReadSign sign);

// Message i read when g_readWhen takes `sign`.
void note_read_sign(uint32_t i, ReadSign sign);
