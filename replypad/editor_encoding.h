// Telling the editor that the file is Shift-JIS (CP932), for the editors vz knows:
// Vim and Neovim reopen it with "++enc=cp932", Emacs visits it with cp932 as the coding
// system for reading. Any other editor is started as it is.
//
// The editor is known by the program its command starts: the name of the command's first
// word, or of the file that word leads to along PATH and through links, so that "vi"
// installed as a link to vim counts as vim.
#pragma once

#include <string>
#include <vector>

enum class EditorFamily { Other, Vim, Emacs };

// The family of a program's file name (no directory): "vim", "vim.basic", "nvim",
// "gvim" or "view" are Vim; "emacs", "emacs-nox" or "emacs28" are Emacs (emacsclient is
// not); anything else is Other.
EditorFamily family_of_program_name(const std::string& name);

// The family of the program an editor command (as in $VISUAL) starts.
EditorFamily editor_family(const std::string& editor);

// The arguments that go before "+LINE FILE" and after FILE for an editor of `family`.
struct EncodingArguments {
  std::vector<std::string> before;
  std::vector<std::string> after;
};
EncodingArguments cp932_arguments(EditorFamily family);
