#include "replypad/pad_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sys/stat.h>

#include "console/shell_quote.h"
#include "console/sjis.h"
#include "console/text_stream.h"
#include "console/writable_file.h"
#include "replypad/kelpa_settings.h"
#include "replypad/title_fields.h"

namespace {

constexpr char EOF_MARK = 0x1A;
constexpr const char* QUOTE_LINE = "$<";

// Closes a descriptor at the end of its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

const std::string* placeholder_value(std::string_view name) {
  if (name == "%no") return &g_msgNo;
  if (name == "%ti") return &g_titleText;
  if (name == "%hn") return &g_handleName;
  if (name == "%id") return &g_senderId;
  return nullptr;
}

// Puts the pad back as strip_eof_mark found it.
void undo_entry(const std::string& pad_name, const PadState& state) {
  if (state.created) {
    ::unlink(pad_name.c_str());
    return;
  }
  Descriptor fd(::open(pad_name.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return;
  if (::ftruncate(fd.get(), static_cast<off_t>(state.size)) != 0) return;
  if (state.mark_removed) {
    const char mark = EOF_MARK;
    if (::pwrite(fd.get(), &mark, 1, static_cast<off_t>(state.size)) != 1)
      (void)::ftruncate(fd.get(), static_cast<off_t>(state.size));
  }
}

}  // namespace

PadState strip_eof_mark(const std::string& pad_name) {
  PadState state;
  // Never through a link planted by someone else, never waiting on a FIFO or device.
  int raw = open_writable_file(pad_name, O_RDWR, 0);
  if (raw < 0 && errno == ENOENT) {
    raw = open_writable_file(pad_name, O_RDWR | O_CREAT | O_EXCL, 0666);
    state.created = raw >= 0;
  }
  Descriptor fd(raw);
  if (fd.get() < 0) return state;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return state;
  state.size = st.st_size;
  if (st.st_size > 0) {
    char last = 0;
    if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1) return state;
    if (last == EOF_MARK) {
      if (::ftruncate(fd.get(), st.st_size - 1) != 0) return state;
      state.mark_removed = true;
      state.size = st.st_size - 1;
    }
  }
  state.ok = true;
  return state;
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

bool write_pad(const std::string& pad_name, const PadState& state,
               const std::vector<std::string>& message_lines) {
  if (!state.ok) {
    if (state.created) ::unlink(pad_name.c_str());
    return false;
  }
  const std::string entry = build_pad_entry(message_lines);
  TextStream pad;
  if (!pad.open(pad_name, StreamMode::Append)) {
    undo_entry(pad_name, state);
    return false;
  }
  const bool written = pad.write(entry);
  if (!pad.close() || !written) {
    undo_entry(pad_name, state);
    return false;
  }
  return true;
}

std::string editor_command_line(const std::string& format, const std::string& pad_name) {
  std::string out;
  for (size_t k = 0; k < format.size(); ++k) {
    if (format[k] == '%' && k + 1 < format.size()) {
      if (format[k + 1] == 's') {
        out += shell_quote(pad_name);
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
