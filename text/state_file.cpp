#include "text/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "text/temporary_files.h"
#include "text/text_stream.h"

namespace {

mode_t current_umask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

bool replace_state_file(const std::string& target, std::string_view text) {
  mode_t mode = 0666 & ~current_umask();
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    // Not writable to this user, or made read-only on purpose: it stays as it is.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0)
      return false;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return false;
  }
  const std::string temp = target + "." + std::to_string(getpid()) + ".new";
  const TemporaryFileName removed_at_termination(temp);
  unlink(temp.c_str());
  TextStream out;
  if (!out.open(temp, StreamMode::CreateNew)) return false;
  // On the disk before it takes the old file's place.
  bool ok = out.write(text) && out.sync();
  ok = out.close() && ok;
  ok = ok && chmod(temp.c_str(), mode) == 0;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}
