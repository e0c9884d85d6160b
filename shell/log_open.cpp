#include "shell/log_open.h"

#include <sys/stat.h>

#include <cerrno>

#include "shell/exit_error.h"

int open_log_file(const std::string& name, TextStream& stream) {
  struct stat st;
  if (name.empty() || (stat(name.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)))
    return EXIT_ERROR_NO_FILE;
  if (!stream.open(name, StreamMode::Read)) return EXIT_ERROR_CANNOT_OPEN;
  return EXIT_ERROR_NONE;
}
