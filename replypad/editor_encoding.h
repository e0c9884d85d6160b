// Telling the editor the file's encoding, for the editors vz knows: Vim and Neovim reopen
// it with "++enc=NAME", Emacs visits it with NAME as the coding system for reading. Any
// other editor is started as it is. The encoding is the one the viewer reads the file in:
// guessed from its first bytes, so a Shift-JIS log or pad is CP932, and a log kept in
// UTF-8, EUC-JP or ISO-2022-JP is opened as such.
//
// The editor is known by the program its command starts: the name of the command's first
// word, or of the file that word leads to along PATH and through links, so that "vi"
// installed as a link to vim counts as vim.
#pragma once

#include <string>
#include <vector>

#include "text/log_encoding.h"

enum class EditorFamily { Other, Vim, Emacs };

// The family of a program's file name (no directory): "vim", "vim.basic", "nvim",
// "gvim" or "view" are Vim; "emacs", "emacs-nox" or "emacs28" are Emacs (emacsclient is
// not); anything else is Other.
EditorFamily family_of_program_name(const std::string& name);

// The family of the program an editor command (as in $VISUAL) starts.
EditorFamily editor_family(const std::string& editor);

// The arguments that go before "+LINE FILE" and after FILE for an editor of `family` on a
// file in `encoding` (AUTO counts as Shift-JIS).
struct EncodingArguments {
  std::vector<std::string> before;
  std::vector<std::string> after;
};
EncodingArguments encoding_arguments(EditorFamily family, LogEncoding encoding);
