// The rules that end a message's body before the next title, by the kind of the log: the
// service's dialogue (menus, prompts, board lists) is no part of any message.
#pragma once

enum class Rule { Add, Skip, Stop };

// What becomes of `line` (one read of the log, zero-terminated) in a body of a log of
// `kind`: added, skipped (NIFTY's "more" prompt and the prompt lines right after it)
// or the end of the body. *more_prompt carries the NIFTY "more" state from line to line
// of one body (false at its start).
Rule body_rule(int kind, const char* line, bool* more_prompt);
