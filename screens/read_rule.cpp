/*
 * Turns reading signs into read marks, which it sets but never clears.
 */
#include "screens/read_rule.h"

#include "logindex/read_marks.h"

bool sign_marks_read(ReadWhen when, ReadSign sign) {
  switch (when) {
    case ReadWhen::OPEN: return true;
    case ReadWhen::END: return sign != ReadSign::OPENED;
    case ReadWhen::KEY: return false;
  }
  // Reached only when `when` holds no named value: nothing is marked.
  return false;
}

void note_read_sign(uint32_t i, ReadSign sign) {
  if (sign_marks_read(g_readWhen, sign)) set_message_read(i, true);
}
