#include "text/archive_source.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <optional>

#include "text/archive_library.h"
#include "text/gzip_decoder.h"
#include "text/utf8.h"

namespace {

constexpr size_t PIECE = 64 * 1024;

// libarchive converts names to the character set of the locale in use: while it reads,
// this thread's locale has UTF-8 characters, whatever the program's locale is. The
// locale is made once and kept: archives read on several threads at once share it, and
// glibc loads its data once instead of loading and letting it go for every read.
class Utf8Locale {
 public:
  Utf8Locale() : utf8_(process_utf8()) {
    if (utf8_) previous_ = uselocale(utf8_);
  }
  ~Utf8Locale() {
    if (utf8_) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  static locale_t process_utf8() {
    static const locale_t utf8 =
        newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
  }
  locale_t utf8_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

void free_reader(archive* a) {
  if (a) archive_library()->read_free(a);
}

// A new format reader of every format, without filters (the source has decompressed).
archive* new_format_reader() {
  archive* a = archive_library()->read_new();
  if (!a) return nullptr;
  archive_library()->support_format_all(a);
  archive_library()->set_format_option(a, "lha", "hdrcharset", "ISO-8859-1");
  return a;
}

// The bytes whose ISO-8859-1 reading is the UTF-8 text `s`; false when `s` holds a
// character past U+00FF (a name libarchive read in another way).
bool latin1_bytes(std::string_view s, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      bytes += s[i];
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < s.size()) {
      bytes += static_cast<char>((b & 0x03) << 6 | (static_cast<unsigned char>(s[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

// A wide name as UTF-8, each character that has no UTF-8 form (a lone surrogate) as U+FFFD.
std::string wide_as_utf8(const wchar_t* w) {
  std::string out;
  char buf[MB_LEN_MAX];
  for (; *w; ++w) {
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(buf, *w, &state);
    if (n == static_cast<size_t>(-1)) {
      out += UTF8_REPLACEMENT;
    } else {
      out.append(buf, n);
    }
  }
  return out;
}

}  // namespace

struct ArchiveReader::Source {
  enum class Kind { PLAIN, GZIP, FILTER };

  Utf8Locale locale;
  Kind kind = Kind::PLAIN;
  int fd = -1;                      // GZIP: the archive file
  std::optional<GzipDecoder> gzip;  // GZIP
  archive* raw = nullptr;           // FILTER: the reader of the decompressed data
  std::unique_ptr<char[]> in, out;
  InputCopyHooks hooks;
  bool abandoned = false;

  ~Source() {
    if (fd >= 0) ::close(fd);
    free_reader(raw);
  }

  // The next piece of decompressed data, in `out`: its size, 0 at the end of the data
  // (checked whole), -1 when it is damaged, cannot be read or the hooks abandoned it.
  ssize_t next_piece() {
    if (hooks.abandon && hooks.abandon(hooks.context)) {
      abandoned = true;
      return -1;
    }
    if (kind == Kind::FILTER) {
      const la_ssize_t got = archive_library()->read_data(raw, out.get(), PIECE);
      return got < 0 ? -1 : got;
    }
    for (;;) {
      size_t made = 0;
      switch (gzip->take(out.get(), PIECE, made)) {
        case GzipStep::MADE: return static_cast<ssize_t>(made);
        case GzipStep::BAD_DATA: return -1;
        case GzipStep::NEEDS_INPUT: break;
      }
      ssize_t got = 0;
      do {
        got = ::read(fd, in.get(), PIECE);
      } while (got < 0 && errno == EINTR);
      if (got < 0) return -1;
      if (got == 0) return gzip->whole() ? 0 : -1;
      gzip->give(in.get(), static_cast<size_t>(got));
    }
  }

  // Opens the file when it holds gzip data, which begins with 1Fh 8Bh.
  bool open_gzip(const std::string& path) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char magic[2] = {0, 0};
    if (::pread(fd, magic, 2, 0) != 2 || magic[0] != 0x1F || magic[1] != 0x8B) {
      ::close(fd);
      fd = -1;
      return false;
    }
    return true;
  }

  // Compression libarchive finds around the data: a filter besides the file itself.
  // False when there is none (or the file cannot be read so).
  bool open_filter(const std::string& path) {
    raw = archive_library()->read_new();
    if (!raw) return false;
    archive_library()->support_filter_all(raw);
    archive_library()->support_format_raw(raw);
    archive_entry* e = nullptr;
    if (archive_library()->open_filename(raw, path.c_str(), PIECE) == ARCHIVE_OK &&
        archive_library()->filter_count(raw) > 1 &&
        archive_library()->next_header(raw, &e) == ARCHIVE_OK) {
      kind = Kind::FILTER;
      return true;
    }
    free_reader(raw);
    raw = nullptr;
    return false;
  }
};

namespace {

la_ssize_t read_source(archive*, void* data, const void** buffer) {
  auto* source = static_cast<ArchiveReader::Source*>(data);
  *buffer = source->out.get();
  const ssize_t got = source->next_piece();
  return got < 0 ? ARCHIVE_FATAL : got;
}

}  // namespace

ArchiveReader::ArchiveReader() : source_(new Source) {}

ArchiveReader::~ArchiveReader() { free_reader(a_); }

bool ArchiveReader::open(const std::string& path, const InputCopyHooks& hooks) {
  if (!archive_library() || a_) return false;
  Source& s = *source_;
  s.hooks = hooks;
  a_ = new_format_reader();
  if (!a_) return false;
  if (s.open_gzip(path)) {
    if (!s.gzip.emplace().ready()) return false;
    s.kind = Source::Kind::GZIP;
  } else if (!s.open_filter(path)) {
    return archive_library()->open_filename(a_, path.c_str(), PIECE) == ARCHIVE_OK;
  }
  s.in.reset(new char[PIECE]);
  s.out.reset(new char[PIECE]);
  return archive_library()->open_callbacks(a_, &s, nullptr, read_source, nullptr) == ARCHIVE_OK;
}

bool ArchiveReader::stored_name(archive_entry* e, std::string& name) const {
  if (const char* mbs = archive_library()->entry_pathname(e)) {
    name = mbs;
    std::string bytes;
    const bool lha =
        (archive_library()->format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_LHA;
    if (lha && latin1_bytes(name, bytes)) name = bytes;
    return true;
  }
  if (const wchar_t* w = archive_library()->entry_pathname_w(e)) {
    name = wide_as_utf8(w);
    return true;
  }
  return false;
}

InputOpen ArchiveReader::finish() {
  Source& s = *source_;
  if (s.kind == Source::Kind::PLAIN) return InputOpen::OPENED;
  for (;;) {
    const ssize_t got = s.next_piece();
    if (got < 0) return failure();
    if (got == 0) return InputOpen::OPENED;
  }
}

InputOpen ArchiveReader::failure() const {
  return source_->abandoned ? InputOpen::ABANDONED : InputOpen::CANNOT_OPEN;
}
