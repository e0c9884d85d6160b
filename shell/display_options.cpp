/*
 * Sorts the arguments in one pass: display options set their fields, and everything else, unknown
 * options included, goes to `rest` in order. The first option that cannot be understood ends the
 * pass with `error` set and the later arguments unread, so `error` has to be looked at before the
 * other fields.
 */
#include "shell/display_options.h"

#include <string_view>

#include "text/file_name.h"

DisplayOptions take_display_options(int argc, char** argv) {
  DisplayOptions d;
  bool plain_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (plain_only || a.substr(0, 2) != "--") {
      d.rest.emplace_back(a);
      continue;
    }
    if (a == "--") {
      plain_only = true;
      // The "--" itself is kept, so `rest` still shows where the options end.
      d.rest.emplace_back(a);
    } else if (a == "--window") {
      d.window = true;
    } else if (a == "--screenshot" || a.substr(0, 13) == "--screenshot=") {
      std::string file;
      if (a == "--screenshot") {
        if (i + 1 >= argc) {
          d.error = "--screenshot needs a file name";
          return d;
        }
        // The next argument is the value whatever it looks like, even "--window".
        file = argv[++i];
      } else {
        file = std::string(a.substr(13));
      }
      // Catches "--screenshot=" as well as an empty next argument.
      if (file.empty()) {
        d.error = "--screenshot needs a file name";
        return d;
      }
      d.screenshot = file;
      d.window = true;
    } else if (a == "--encoding" || a.substr(0, 11) == "--encoding=") {
      std::string name;
      if (a == "--encoding") {
        if (i + 1 >= argc) {
          d.error = "--encoding needs sjis, utf8, eucjp, jis or auto";
          return d;
        }
        name = argv[++i];
      } else {
        name = std::string(a.substr(11));
      }
      LogEncoding encoding = LogEncoding::AUTO;
      if (!parse_log_encoding(name, encoding)) {
        d.error = "--encoding: '" + shown_name(name) + "' is not sjis, utf8, eucjp, jis or auto";
        return d;
      }
      d.encoding = encoding;
    } else {
      d.rest.emplace_back(a);
    }
  }
  return d;
}
