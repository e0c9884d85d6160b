// The program an editor command (as in $VISUAL: a command as the user wrote it, options
// and all) starts, and whether it can be found.
#pragma once

#include <string>

// The command's first word: blanks before it skipped, ended by a blank or a line end;
// empty for a command of blanks.
std::string editor_program_word(const std::string& editor);

// Whether the word is a plain name or path, without quotes or shell syntax, so that it is
// the program's name as the shell will take it.
bool is_plain_program_word(const std::string& word);

// The executable file a plain word names: the word itself when it holds a "/", else the
// first executable of that name along PATH (an empty entry is the current directory).
// Empty when there is none.
std::string find_editor_program(const std::string& word);
