#include "shell/display_options.h"

#include <string_view>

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
        file = argv[++i];
      } else {
        file = std::string(a.substr(13));
      }
      if (file.empty()) {
        d.error = "--screenshot needs a file name";
        return d;
      }
      d.screenshot = file;
      d.window = true;
    } else {
      d.rest.emplace_back(a);
    }
  }
  return d;
}
