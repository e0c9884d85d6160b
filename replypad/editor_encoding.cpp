#include "replypad/editor_encoding.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "replypad/editor_program.h"

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

EditorFamily family_of_program_name(const std::string& name) {
  // Debian names its builds "vim.basic", "vim.tiny", "vim.gtk3" and so on.
  const std::string stem = name.substr(0, name.find('.'));
  for (const char* vim : {"vim", "nvim", "gvim", "vimx", "rvim", "view", "rview", "gview"})
    if (stem == vim) return EditorFamily::Vim;
  if (name == "emacs") return EditorFamily::Emacs;
  if (starts_with(name, "emacs") && !starts_with(name, "emacsclient")) {
    const char next = name[5];
    if (next == '-' || (next >= '0' && next <= '9')) return EditorFamily::Emacs;
  }
  return EditorFamily::Other;
}

EditorFamily editor_family(const std::string& editor) {
  const std::string word = editor_program_word(editor);
  if (word.empty()) return EditorFamily::Other;
  const std::string program = find_editor_program(word);
  if (!program.empty()) {
    // The file the name leads to says what it is: a "vi" may be vim or another vi.
    if (char* real = realpath(program.c_str(), nullptr)) {
      const std::string target = base_name(real);
      std::free(real);
      return family_of_program_name(target);
    }
  }
  return family_of_program_name(base_name(word));
}

namespace {

// The names Vim and Emacs give each encoding.
struct EditorEncodingName {
  LogEncoding encoding;
  const char* vim;
  const char* emacs;
};
constexpr EditorEncodingName EDITOR_ENCODING_NAMES[] = {
    {LogEncoding::SJIS, "cp932", "cp932"},
    {LogEncoding::UTF8, "utf-8", "utf-8"},
    {LogEncoding::EUCJP, "euc-jp", "euc-jp"},
    {LogEncoding::JIS, "iso-2022-jp", "iso-2022-jp"},
};

const EditorEncodingName& names_of(LogEncoding encoding) {
  for (const EditorEncodingName& n : EDITOR_ENCODING_NAMES)
    if (n.encoding == encoding) return n;
  return EDITOR_ENCODING_NAMES[0];
}

}  // namespace

EncodingArguments encoding_arguments(EditorFamily family, LogEncoding encoding) {
  const EditorEncodingName& names = names_of(encoding);
  switch (family) {
    case EditorFamily::Vim:
      // Run after the file is loaded and before "+LINE": the buffer is read again in the
      // encoding (the line ends are still found by themselves), and then the cursor placed.
      return {{"-c", std::string("edit ++enc=") + names.vim}, {}};
    case EditorFamily::Emacs:
      // The file arguments are visited in turn: the coding system for reading is set while
      // the file is visited and is unset right after, for every later file.
      return {{"--eval", std::string("(setq coding-system-for-read '") + names.emacs + ")"},
              {"--eval", "(setq coding-system-for-read nil)"}};
    case EditorFamily::Other: break;
  }
  return {};
}
