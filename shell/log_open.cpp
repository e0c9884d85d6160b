#include "shell/log_open.h"

#include "shell/exit_error.h"

int open_log_file(const std::string& name, TextStream& stream, const InputCopyHooks& hooks) {
  switch (open_input_file(name, stream, hooks)) {
    case InputOpen::OPENED: return EXIT_ERROR_NONE;
    case InputOpen::MISSING: return EXIT_ERROR_NO_FILE;
    case InputOpen::ABANDONED: return LOG_OPEN_ABANDONED;
    case InputOpen::CANNOT_OPEN: break;
  }
  return EXIT_ERROR_CANNOT_OPEN;
}

std::string_view log_kind_name(std::string_view name) { return name_without_gzip(name); }
