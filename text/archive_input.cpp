/*
 * Reads log files out of archives through the function table that archive_library() returns.
 * Listing and extracting both open a fresh reader and walk the headers from the start, since the
 * archive is read as a stream; extraction stops at the wanted member and copies its data piece by
 * piece to a spool descriptor. Both compare or return names made by member_name, so a name from
 * the listing can be passed back to extract that member. Library failures are turned into
 * InputOpen results.
 */
#include "text/archive_input.h"

#include <locale.h>

#include <memory>
#include <sys/stat.h>

#include "text/archive_library.h"
#include "text/sjis.h"
#include "text/spool_file.h"

namespace {

// Serves both as the block size for reading the archive file and as the size of one copied piece.
constexpr size_t PIECE = 64 * 1024;

// In lower case, because ends_with_nocase lowers the letters of the name but not those of the
// ending.
constexpr std::string_view ARCHIVE_EXTENSIONS[] = {
    ".lzh",    ".lha", ".zip",     ".tar",  ".tar.gz", ".tgz",
    ".tar.xz", ".txz", ".tar.bz2", ".tbz2", ".7z",
};

bool ends_with_nocase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  const std::string_view tail = s.substr(s.size() - end.size());
  for (size_t i = 0; i < end.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// Checks each lead byte and the continuation bytes it calls for: E3 81 82 has a three-byte lead,
// so n is 2 and i moves on by 3. A Shift-JIS name that begins with the byte 89 fails at once, as
// 80 to C1 cannot start a character.
bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (b >= 0x80) {
      if (b >= 0xC2 && b <= 0xDF)
        n = 1;
      else if (b >= 0xE0 && b <= 0xEF)
        n = 2;
      else if (b >= 0xF0 && b <= 0xF4)
        n = 3;
      else
        return false;
    }
    for (size_t k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// libarchive converts names to the character set of the locale in use: while it reads,
// this thread's locale has UTF-8 characters, whatever the program's locale is.
class Utf8Locale {
 public:
  Utf8Locale() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (utf8_) previous_ = uselocale(utf8_);
  }
  // The previous locale goes back first, since a locale still in use by the thread must not be
  // freed.
  ~Utf8Locale() {
    if (!utf8_) return;
    uselocale(previous_);
    freelocale(utf8_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// The locale is declared first, so it is in force before the reader is made and until after the
// destructor body has freed it.
struct ArchiveReader {
  Utf8Locale locale;
  // Null when libarchive cannot be loaded: then no archive opens. The functions below
  // are called only on an archive that opened.
  archive* a = archive_library() ? archive_library()->read_new() : nullptr;
  ~ArchiveReader() {
    if (a) archive_library()->read_free(a);
  }
};

// Opens `path` for reading with every format and filter libarchive knows.
bool open_archive(ArchiveReader& r, const std::string& path) {
  if (!r.a) return false;
  archive_library()->support_filter_all(r.a);
  archive_library()->support_format_all(r.a);
  // LZH names, and ZIP names not flagged as UTF-8, are Shift-JIS in these archives.
  archive_library()->set_format_option(r.a, "lha", "hdrcharset", "CP932");
  archive_library()->set_format_option(r.a, "zip", "hdrcharset", "CP932");
  return archive_library()->open_filename(r.a, path.c_str(), PIECE) == ARCHIVE_OK;
}

// The member's name as UTF-8 (see the header).
std::string member_name(archive_entry* e) {
  if (const char* utf8 = archive_library()->entry_pathname_utf8(e)) {
    if (valid_utf8(utf8)) return utf8;
  }
  // Reached when there is no UTF-8 form or it is malformed; the stored bytes are then judged by
  // themselves.
  const char* raw = archive_library()->entry_pathname(e);
  if (!raw) return std::string();
  return valid_utf8(raw) ? std::string(raw) : sjis_to_utf8(raw);
}

bool is_member(archive_entry* e) { return archive_library()->entry_filetype(e) == AE_IFREG; }

}  // namespace

bool is_archive_name(std::string_view name) {
  for (std::string_view end : ARCHIVE_EXTENSIONS)
    if (ends_with_nocase(name, end)) return true;
  return false;
}

// Tries each colon from the left: for "a:b.zip:c.log" the head "a" is no archive name, so the next
// colon gives "a:b.zip" and member "c.log", provided that file exists. The outputs are left
// untouched when false is returned, and the member may be empty.
bool split_member_name(const std::string& name, std::string& archive_path, std::string& member) {
  for (size_t colon = name.find(':'); colon != std::string::npos;
       colon = name.find(':', colon + 1)) {
    const std::string head = name.substr(0, colon);
    struct stat st;
    if (is_archive_name(head) && stat(head.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      archive_path = head;
      member = name.substr(colon + 1);
      return true;
    }
  }
  return false;
}

InputOpen list_archive_members(const std::string& path, std::vector<std::string>& members) {
  // Names gathered before a failure stay in `members`, so a caller has to look at the result
  // first.
  members.clear();
  ArchiveReader r;
  if (!open_archive(r, path)) return InputOpen::CANNOT_OPEN;
  archive_entry* e = nullptr;
  for (;;) {
    const int got = archive_library()->next_header(r.a, &e);
    if (got == ARCHIVE_EOF) break;
    // A warning still leaves a usable entry; any other status ends the listing.
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return InputOpen::CANNOT_OPEN;
    // The name is copied out now because the reader reuses the entry for the next header.
    if (is_member(e)) members.push_back(member_name(e));
    if (archive_library()->data_skip(r.a) != ARCHIVE_OK) return InputOpen::CANNOT_OPEN;
  }
  // A file libarchive reads as no archive at all (raw data, say) is not one.
  if (archive_library()->format(r.a) == ARCHIVE_FORMAT_RAW || archive_library()->format(r.a) == 0)
    return members.empty() ? InputOpen::CANNOT_OPEN : InputOpen::OPENED;
  return InputOpen::OPENED;
}

InputOpen extract_archive_member(const std::string& path, const std::string& member, int to,
                                 const InputCopyHooks& hooks) {
  ArchiveReader r;
  if (!open_archive(r, path)) return InputOpen::CANNOT_OPEN;
  archive_entry* e = nullptr;
  for (;;) {
    const int got = archive_library()->next_header(r.a, &e);
    if (got == ARCHIVE_EOF) return InputOpen::MISSING;
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return InputOpen::CANNOT_OPEN;
    // Where two members share a name, the first one stored is taken.
    if (is_member(e) && member_name(e) == member) break;
    if (archive_library()->data_skip(r.a) != ARCHIVE_OK) return InputOpen::CANNOT_OPEN;
  }
  std::unique_ptr<char[]> buf(new char[PIECE]);
  uint64_t copied = 0;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  for (;;) {
    // Asked before each piece. On this return and the failures below, pieces written earlier
    // remain in `to`.
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const la_ssize_t got = archive_library()->read_data(r.a, buf.get(), PIECE);
    if (got < 0) return InputOpen::CANNOT_OPEN;  // damaged data, a bad CRC
    if (got == 0) break;
    switch (write_spool(to, buf.get(), static_cast<size_t>(got))) {
      case SpoolWrite::WRITTEN: break;
      case SpoolWrite::NO_ROOM: return InputOpen::NO_ROOM;
      case SpoolWrite::FAILED: return InputOpen::CANNOT_OPEN;
    }
    // Counts unpacked bytes: a member of 100000 bytes comes as 65536 and 34464, so progress
    // reports 0, 65536 and 100000.
    copied += static_cast<uint64_t>(got);
    if (hooks.progress) hooks.progress(hooks.context, copied);
  }
  return InputOpen::OPENED;
}
