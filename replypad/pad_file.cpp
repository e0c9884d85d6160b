#include "replypad/pad_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

#include "replypad/kelpa_settings.h"
#include "replypad/title_fields.h"
#include "text/shell_quote.h"
#include "text/sjis.h"
#include "text/text_stream.h"
#include "text/writable_file.h"

namespace {

constexpr char EOF_MARK = 0x1A;
constexpr const char* QUOTE_LINE = "$<";

// How one attempt to open and lock the pad ended.
enum class PadLock { LOCKED, AGAIN, FAILED };

// Attempts before giving up on a pad that is removed or replaced again and again.
constexpr int LOCK_ATTEMPTS = 16;

// The pad opened for reading and writing, created when missing (`created` tells);
// -1 with errno when it cannot be. Never through a link planted by someone else, never
// waiting on a FIFO or device.
int open_pad(const std::string& pad_name, bool& created) {
  created = false;
  int fd = open_writable_file(pad_name, O_RDWR, 0);
  if (fd < 0 && errno == ENOENT) {
    fd = open_writable_file(pad_name, O_RDWR | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  return fd;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the open file `fd`.
bool names_the_file(const std::string& pad_name, int fd) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(pad_name.c_str(), &named) == 0 && same_file(held, named);
}

// Opens the pad and waits for its lock. LOCKED fills state.fd, state.created and
// state.size; AGAIN when the name no longer leads to the file locked (another run
// removed the pad it had created, or created it first), so that it is opened again.
PadLock open_and_lock(const std::string& pad_name, PadState& state) {
  state.fd = open_pad(pad_name, state.created);
  if (state.fd < 0) return errno == EEXIST ? PadLock::AGAIN : PadLock::FAILED;
  while (::flock(state.fd, LOCK_EX) != 0)
    if (errno != EINTR) return PadLock::FAILED;
  struct stat held, named;
  if (::fstat(state.fd, &held) != 0 || !S_ISREG(held.st_mode)) return PadLock::FAILED;
  if (::stat(pad_name.c_str(), &named) != 0 || !same_file(held, named)) return PadLock::AGAIN;
  state.size = held.st_size;
  // Another run may have written to the pad this run created before this one got the
  // lock: then it is no longer this run's to remove.
  if (state.size != 0) state.created = false;
  return PadLock::LOCKED;
}

// Removes one trailing 1Ah of the locked pad.
bool strip_mark(PadState& state) {
  if (state.size == 0) return true;
  char last = 0;
  if (::pread(state.fd, &last, 1, static_cast<off_t>(state.size - 1)) != 1) return false;
  if (last != EOF_MARK) return true;
  if (::ftruncate(state.fd, static_cast<off_t>(state.size - 1)) != 0) return false;
  state.mark_removed = true;
  --state.size;
  return true;
}

const std::string* placeholder_value(std::string_view name) {
  if (name == "%no") return &g_msgNo;
  if (name == "%ti") return &g_titleText;
  if (name == "%hn") return &g_handleName;
  if (name == "%id") return &g_senderId;
  return nullptr;
}

// Puts the pad back as strip_eof_mark found it, lock still held: the bytes from where
// this run's entry began are cut off and the mark written again; a pad this run created
// is removed, as long as its name still leads to it.
void undo_entry(const std::string& pad_name, const PadState& state) {
  if (::ftruncate(state.fd, static_cast<off_t>(state.size)) != 0) return;
  if (state.created) {
    if (names_the_file(pad_name, state.fd)) ::unlink(pad_name.c_str());
    return;
  }
  if (state.mark_removed) {
    const char mark = EOF_MARK;
    if (::pwrite(state.fd, &mark, 1, static_cast<off_t>(state.size)) != 1)
      (void)::ftruncate(state.fd, static_cast<off_t>(state.size));
  }
}

}  // namespace

PadState::~PadState() {
  if (fd >= 0) ::close(fd);
}

PadState::PadState(PadState&& other) noexcept
    : ok(other.ok),
      created(other.created),
      mark_removed(other.mark_removed),
      size(other.size),
      fd(other.fd) {
  other.fd = -1;
  other.ok = false;
}

PadState strip_eof_mark(const std::string& pad_name) {
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    PadState state;
    const PadLock lock = open_and_lock(pad_name, state);
    if (lock == PadLock::AGAIN) continue;
    if (lock == PadLock::LOCKED && strip_mark(state)) {
      state.ok = true;
      return state;
    }
    if (lock == PadLock::LOCKED && state.created && names_the_file(pad_name, state.fd))
      ::unlink(pad_name.c_str());
    break;
  }
  return PadState();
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

bool write_pad(const std::string& pad_name, PadState state,
               const std::vector<std::string>& message_lines) {
  if (!state.ok) return false;
  const std::string entry = build_pad_entry(message_lines);
  // The stream writes through a second descriptor of the same open file: closing it
  // leaves the lock, which belongs to the open file, held until the state goes.
  TextStream pad;
  bool written = ::lseek(state.fd, static_cast<off_t>(state.size), SEEK_SET) >= 0;
  if (written) {
    const int copy = ::fcntl(state.fd, F_DUPFD_CLOEXEC, 0);
    written = copy >= 0 && pad.write_to_descriptor(copy) && pad.write(entry);
  }
  const bool closed = pad.close();
  if (!written || !closed) {
    undo_entry(pad_name, state);
    return false;
  }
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
