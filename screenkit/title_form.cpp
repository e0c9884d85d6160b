/*
 * Asks for speech on each call, so no form is cached.
 */
#include "screenkit/title_form.h"

#include "logindex/message_access.h"
#include "speech/speech.h"

int screen_title_form() { return vdm_present() ? TITLE_SHORT_FORM : TITLE_FULL_FORM; }
