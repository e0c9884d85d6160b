// The form in which the screens show a title (and a clip takes it): the short NIFTY form
// while speech is present, so that a listener hears the subject first; the full form
// otherwise.
#pragma once

// TITLE_SHORT_FORM or TITLE_FULL_FORM (logindex/message_access.h).
int screen_title_form();
