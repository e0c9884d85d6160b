#include "replypad/pad_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <sys/stat.h>

#include "replypad/kelpa_settings.h"
#include "replypad/pad_journal.h"
#include "replypad/title_fields.h"
#include "text/file_name.h"
#include "text/shell_quote.h"
#include "text/signals_held.h"
#include "text/sjis.h"
#include "text/text_stream.h"
#include "text/writable_file.h"

namespace {

constexpr const char* QUOTE_LINE = "$<";

// The pad `target` opened for reading and writing, created when missing (`created`
// tells); -1 with errno when it cannot be. Never through a link planted by someone
// else, never waiting on a FIFO or device.
int open_pad_file(const std::string& target, bool& created) {
  created = false;
  int fd = open_writable_file(target, O_RDWR, 0);
  if (fd < 0 && errno == ENOENT) {
    fd = open_writable_file(target, O_RDWR | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  return fd;
}

// The pad's lock, taken for `target`; a line for the user in `error` when the lock file
// is refused or the lock stays held.
std::unique_ptr<FileLock> lock_pad(const std::string& target, std::string* error) {
  auto lock = std::make_unique<FileLock>(target, PAD_LOCK_WAIT_MS);
  const std::string name = shown_name(lock->path());
  if (lock->state() == FileLockState::REFUSED && error)
    *error = "the pad's lock file " + name + " is not the user's own file: nothing was added";
  if (lock->state() == FileLockState::BUSY && error)
    *error = "the pad's lock " + name + " stayed held by another run for " +
             std::to_string(PAD_LOCK_WAIT_MS / 1000) + " seconds: nothing was added";
  return lock;
}

// Whether the pad's last byte is the end-of-file mark.
bool ends_in_mark(int fd, long long size) {
  char last = 0;
  return size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1 &&
         last == PAD_EOF_MARK;
}

// What the journal records of the entry about to be appended.
bool journal_for(const PadState& state, const std::string& entry, PadJournal* journal) {
  journal->start = state.size - (state.has_mark ? 1 : 0);
  journal->mark = state.has_mark;
  journal->created = state.created;
  journal->end = journal->start + static_cast<long long>(TextStream::written_size(entry));
  struct stat st;
  if (::fstat(state.fd, &st) != 0) return false;
  journal->device = st.st_dev;
  journal->inode = st.st_ino;
  return true;
}

// Cuts the mark off and appends the entry where it began; false when either failed.
bool append_entry(const PadState& state, const PadJournal& journal, const std::string& entry) {
  if (state.has_mark && ::ftruncate(state.fd, static_cast<off_t>(journal.start)) != 0) return false;
  // The stream writes through a second descriptor of the same open file.
  if (::lseek(state.fd, static_cast<off_t>(journal.start), SEEK_SET) < 0) return false;
  const int copy = ::fcntl(state.fd, F_DUPFD_CLOEXEC, 0);
  TextStream pad;
  const bool written = copy >= 0 && pad.write_to_descriptor(copy) && pad.write(entry);
  return pad.close() && written;
}

const std::string* placeholder_value(std::string_view name) {
  if (name == "%no") return &g_msgNo;
  if (name == "%ti") return &g_titleText;
  if (name == "%hn") return &g_handleName;
  if (name == "%id") return &g_senderId;
  return nullptr;
}

}  // namespace

PadState::~PadState() {
  if (fd >= 0) ::close(fd);
}

PadState::PadState(PadState&& other) noexcept
    : ok(other.ok),
      target(std::move(other.target)),
      lock(std::move(other.lock)),
      created(other.created),
      has_mark(other.has_mark),
      size(other.size),
      fd(other.fd) {
  other.fd = -1;
  other.ok = false;
}

PadState open_pad(const std::string& pad_name, std::string* error) {
  PadState state;
  if (!resolve_links(pad_name, &state.target)) return state;
  state.lock = lock_pad(state.target, error);
  if (!state.lock->locked() || !roll_back_half_entry(state.target, state.lock->fd())) return state;
  state.fd = open_pad_file(state.target, state.created);
  struct stat st;
  if (state.fd < 0 || ::fstat(state.fd, &st) != 0 || !S_ISREG(st.st_mode)) return state;
  state.size = st.st_size;
  state.has_mark = ends_in_mark(state.fd, state.size);
  state.ok = true;
  return state;
}

void recover_pad(const std::string& pad_name) {
  std::string target;
  if (!resolve_links(pad_name, &target)) return;
  const FileLock lock(target, PAD_LOCK_WAIT_MS);
  if (lock.locked()) roll_back_half_entry(target, lock.fd());
}

std::string expand_template(std::string_view line) {
  std::string out;
  size_t k = 0;
  while (k < line.size()) {
    const unsigned char b = static_cast<unsigned char>(line[k]);
    if (is_double_byte_first(b)) {
      out.append(line.substr(k, 2));
      k += 2;
      continue;
    }
    if (b != '%') {
      out.push_back(line[k++]);
      continue;
    }
    std::string name = "%";
    ++k;
    while (name.size() < 3 && k < line.size()) {
      const unsigned char c = static_cast<unsigned char>(line[k]);
      if (c <= 0x20 || is_double_byte_first(c)) break;
      name.push_back(line[k++]);
    }
    sjis_to_lower(name);
    if (const std::string* value = placeholder_value(name)) out += *value;
  }
  return out;
}

std::string build_pad_entry(const std::vector<std::string>& message_lines) {
  std::string entry;
  for (const std::string& line : g_template) {
    if (line == QUOTE_LINE) {
      for (const std::string& quoted : message_lines) {
        entry += g_quoteString;
        entry += quoted;
        entry += '\n';
      }
    } else {
      entry += expand_template(line);
      entry += '\n';
    }
  }
  return entry;
}

bool write_pad(PadState state, const std::vector<std::string>& message_lines) {
  if (!state.ok) return false;
  const std::string entry = build_pad_entry(message_lines);
  const int journal_fd = state.lock->fd();
  const SignalsHeld held;
  // The journal is on record before the pad is touched: a run ended from here on leaves
  // what the next one takes back.
  PadJournal journal;
  if (!journal_for(state, entry, &journal) || !write_pending(journal_fd, journal)) {
    if (state.created) take_back_entry(state.target, state.fd, journal);  // it goes again
    return false;
  }
  if (!append_entry(state, journal, entry)) {
    if (take_back_entry(state.target, state.fd, journal)) write_idle(journal_fd);
    return false;
  }
  // Whole: a journal left pending now names a pad of its full length, which is kept.
  write_idle(journal_fd);
  return true;
}

std::string editor_command_line(const std::string& format, const std::string& pad_name) {
  // A name that begins like an option or a "+LINE" is given as a path, so that vz and
  // every editor take it for the file.
  const bool option_like = !pad_name.empty() && (pad_name[0] == '-' || pad_name[0] == '+');
  const std::string quoted = shell_quote(option_like ? "./" + pad_name : pad_name);
  std::string out;
  for (size_t k = 0; k < format.size(); ++k) {
    if (format[k] == '%' && k + 1 < format.size()) {
      if (format[k + 1] == 's') {
        out += quoted;
        ++k;
        continue;
      }
      if (format[k + 1] == '%') {
        out += '%';
        ++k;
        continue;
      }
    }
    out += format[k];
  }
  return out;
}
