#include "text/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

#include "text/file_name.h"

namespace {

constexpr std::string_view TEMPORARY_END = ".new";
constexpr size_t MAX_PID_DIGITS = 10;

mode_t current_umask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The process number in a name "<base>.<number>.new" (the number as to_string writes
// it), or 0 when the name is not one.
pid_t replacement_pid(std::string_view name, std::string_view base) {
  if (name.size() <= base.size() + 1 + TEMPORARY_END.size()) return 0;
  if (name.substr(0, base.size()) != base || name[base.size()] != '.') return 0;
  if (name.substr(name.size() - TEMPORARY_END.size()) != TEMPORARY_END) return 0;
  const std::string_view digits =
      name.substr(base.size() + 1, name.size() - base.size() - 1 - TEMPORARY_END.size());
  if (digits.size() > MAX_PID_DIGITS || digits[0] == '0') return 0;
  long long pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  const pid_t as_pid = static_cast<pid_t>(pid);
  return as_pid == pid ? as_pid : 0;
}

// Whether the process that named a temporary file is gone: this process's own number
// belongs to an earlier process (this one writes one replacement of a target at a time).
bool process_gone(pid_t pid) {
  if (pid == getpid()) return true;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// The mode the replacement gets: the old file's, or 0666 less the umask for a new one.
// False (errno set) for a target that is left as it is.
bool replacement_mode(const std::string& target, mode_t* mode) {
  *mode = 0666 & ~current_umask();
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // Not writable to this user, or made read-only on purpose: it stays as it is.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if ((st.st_mode & 0222) == 0) {
    errno = EACCES;
    return false;
  }
  *mode = st.st_mode & 07777;
  return true;
}

}  // namespace

void remove_stale_replacements(const std::string& target) {
  const SplitName split = split_file_name(target);
  const std::string base = split.base + split.ext;
  DIR* dir = opendir(split.dir.empty() ? "." : split.dir.c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const pid_t pid = replacement_pid(entry->d_name, base);
    if (pid <= 0 || !process_gone(pid)) continue;
    // Looked at as it stands, never through a link: only this user's own files go.
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlinkat(dir_fd, entry->d_name, 0);
  }
  closedir(dir);
}

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::open(const std::string& target) {
  discard();
  if (!replacement_mode(target, &mode_)) return false;
  remove_stale_replacements(target);
  target_ = target;
  temp_ = target + "." + std::to_string(getpid()) + std::string(TEMPORARY_END);
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    temp_.clear();  // whatever holds the name is not this run's: it is not removed
    return false;
  }
  // Named only once it is this run's own file.
  removed_at_termination_.emplace(temp_);
  return true;
}

bool ReplacementFile::commit(bool sync) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = (!sync || fsync(fd_) == 0) && fchmod(fd_, mode_) == 0;
  int e = errno;
  if (::close(fd_) != 0 && ok) {
    e = errno;
    ok = false;
  }
  fd_ = -1;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    removed_at_termination_.reset();
    return true;
  }
  if (ok) e = errno;
  discard();
  errno = e;
  return false;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  removed_at_termination_.reset();
}
