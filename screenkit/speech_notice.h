// What the viewer tells when its speech server goes away or comes back.
//
// While the server is away the speech field of the panel shows speech off and automatic
// reading stops on the line it was on; when a server answers again the field shows speech
// on again, unless the user has switched it meanwhile. Each change is told once by a short
// text on the result row (screenkit/result_row.h), which the next key clears; the text is spoken
// when the server is back (after the line that found it), and offered to the broadcast in every
// case.
#pragma once

#include "speech/speech.h"

// The text told for a change of the server's state (Shift-JIS); empty for NONE.
const char* speech_notice_text(SpeechEvent event);

// Takes the server's changes and acts on them; called on every look at the keyboard.
void follow_speech_server();
// The server went away while a text was waited for: the panel and automatic reading as
// for a lost server, without a text of its own (the change has been told already).
void speech_server_away();
// Forgets a notice and the panel state kept for the server, as at the start of a run.
void reset_speech_notice();
