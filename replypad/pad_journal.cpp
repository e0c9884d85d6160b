#include "replypad/pad_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <sys/stat.h>

#include "text/writable_file.h"

namespace {

constexpr std::string_view PENDING = "pending";
constexpr std::string_view IDLE = "idle";

// Writes `text` as the whole record, padded with blanks and ended by a LF, over the one
// before.
bool write_record(int fd, std::string text) {
  text.resize(JOURNAL_RECORD_SIZE - 1, ' ');
  text += '\n';
  return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Takes the next number after a blank from `rest`; false when there is none.
template <typename Number>
bool take_number(std::string_view& rest, Number* value) {
  if (rest.empty() || rest[0] != ' ') return false;
  const auto [end, ec] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), *value);
  if (ec != std::errc() || end == rest.data() + 1) return false;
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  return true;
}

bool same_file(const struct stat& st, const PadJournal& journal) {
  return st.st_dev == journal.device && st.st_ino == journal.inode;
}

// Whether the name still leads to the open file `fd`.
bool names_the_file(const std::string& target, int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(target.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Takes the half entry out of the open pad `pad` when its length says that it holds one.
bool roll_back_open_pad(const std::string& target, int pad, const PadJournal& journal) {
  struct stat st;
  if (fstat(pad, &st) != 0) return false;
  if (!same_file(st, journal)) return true;  // replaced since the name was looked at
  const bool half = st.st_size >= journal.start && st.st_size < journal.end;
  return !half || take_back_entry(target, pad, journal);
}

}  // namespace

bool write_pending(int fd, const PadJournal& journal) {
  std::string text(PENDING);
  for (const unsigned long long n : {static_cast<unsigned long long>(journal.device),
                                     static_cast<unsigned long long>(journal.inode),
                                     static_cast<unsigned long long>(journal.start),
                                     static_cast<unsigned long long>(journal.mark),
                                     static_cast<unsigned long long>(journal.created),
                                     static_cast<unsigned long long>(journal.end)})
    text += ' ' + std::to_string(n);
  return write_record(fd, text);
}

bool write_idle(int fd) { return write_record(fd, std::string(IDLE)); }

bool read_pending(int fd, PadJournal* journal) {
  char buf[JOURNAL_RECORD_SIZE];
  const ssize_t n = pread(fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  std::string_view rest(buf, static_cast<size_t>(n));
  if (rest.substr(0, PENDING.size()) != PENDING) return false;
  rest.remove_prefix(PENDING.size());
  PadJournal j;
  int mark = 0, created = 0;
  if (!take_number(rest, &j.device) || !take_number(rest, &j.inode) ||
      !take_number(rest, &j.start) || !take_number(rest, &mark) || !take_number(rest, &created) ||
      !take_number(rest, &j.end))
    return false;
  if (rest.empty() || (rest[0] != ' ' && rest[0] != '\n')) return false;
  if (j.start < 0 || j.end <= j.start || (mark != 0 && mark != 1) || (created != 0 && created != 1))
    return false;
  j.mark = mark == 1;
  j.created = created == 1;
  *journal = j;
  return true;
}

bool roll_back_half_entry(const std::string& target, int fd) {
  PadJournal journal;
  if (!read_pending(fd, &journal)) return true;
  struct stat st;
  if (stat(target.c_str(), &st) != 0) {
    // The pad is gone: nothing of it to take back.
    if (errno != ENOENT) return false;
  } else if (same_file(st, journal)) {
    const int pad = open_writable_file(target, O_RDWR, 0);
    if (pad < 0) return false;
    const bool rolled = roll_back_open_pad(target, pad, journal);
    close(pad);
    if (!rolled) return false;
  }
  return write_idle(fd);
}

bool take_back_entry(const std::string& target, int pad_fd, const PadJournal& journal) {
  if (ftruncate(pad_fd, static_cast<off_t>(journal.start)) != 0) return false;
  if (journal.created) {
    if (names_the_file(target, pad_fd)) unlink(target.c_str());
    return true;
  }
  if (journal.mark) {
    // Without its mark the pad still holds its entries whole: the cut stands.
    const char mark = PAD_EOF_MARK;
    if (pwrite(pad_fd, &mark, 1, static_cast<off_t>(journal.start)) != 1)
      (void)ftruncate(pad_fd, static_cast<off_t>(journal.start));
  }
  return true;
}
