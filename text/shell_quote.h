// Quoting a word for /bin/sh, so that a file name put into a command line stays one
// argument and runs nothing else, whatever bytes it holds.
#pragma once

#include <string>
#include <string_view>

// A word made only of letters, digits and _ . / - + , : @ % comes back as it is (and not
// empty); every other word is put in single quotes, each ' in it written as '\''.
std::string shell_quote(std::string_view word);
