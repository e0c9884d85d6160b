#include "text/archive_input.h"

#include <cstdint>
#include <memory>
#include <sys/stat.h>

#include "text/archive_library.h"
#include "text/archive_source.h"
#include "text/sjis.h"
#include "text/spool_file.h"

namespace {

constexpr size_t PIECE = 64 * 1024;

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

// The member's name as UTF-8 (see the header).
std::string member_name(archive_entry* e) {
  if (const char* utf8 = archive_library()->entry_pathname_utf8(e)) {
    if (valid_utf8(utf8)) return utf8;
  }
  const char* raw = archive_library()->entry_pathname(e);
  if (!raw) return std::string();
  return valid_utf8(raw) ? std::string(raw) : sjis_to_utf8(raw);
}

bool is_member(archive_entry* e) { return archive_library()->entry_filetype(e) == AE_IFREG; }

enum class EntryRead { MEMBER, OTHER, END, DAMAGED };

// The next entry of the archive, its name in `name` when it is a member.
EntryRead next_entry(ArchiveReader& r, std::string& name) {
  archive_entry* e = nullptr;
  const int got = archive_library()->next_header(r.get(), &e);
  if (got == ARCHIVE_EOF) return EntryRead::END;
  if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return EntryRead::DAMAGED;
  if (!is_member(e)) return EntryRead::OTHER;
  name = member_name(e);
  return EntryRead::MEMBER;
}

// The rest of the archive after the entry read last: every header up to the end, and
// then what is left of the compressed data around it, each making its checks.
InputOpen finish_archive(ArchiveReader& r) {
  std::string unused;
  for (;;) {
    switch (next_entry(r, unused)) {
      case EntryRead::MEMBER:
      case EntryRead::OTHER: break;
      case EntryRead::END: return r.finish();
      case EntryRead::DAMAGED: return r.failure();
    }
  }
}

// Copies the data of the entry read last to the end of `to`.
InputOpen copy_entry_data(ArchiveReader& r, int to, const InputCopyHooks& hooks) {
  std::unique_ptr<char[]> buf(new char[PIECE]);
  uint64_t copied = 0;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const la_ssize_t got = archive_library()->read_data(r.get(), buf.get(), PIECE);
    if (got < 0) return r.failure();  // damaged data, a bad CRC
    if (got == 0) return InputOpen::OPENED;
    switch (write_spool(to, buf.get(), static_cast<size_t>(got))) {
      case SpoolWrite::WRITTEN: break;
      case SpoolWrite::NO_ROOM: return InputOpen::NO_ROOM;
      case SpoolWrite::FAILED: return InputOpen::CANNOT_OPEN;
    }
    copied += static_cast<uint64_t>(got);
    if (hooks.progress) hooks.progress(hooks.context, copied);
  }
}

}  // namespace

bool is_archive_name(std::string_view name) {
  for (std::string_view end : ARCHIVE_EXTENSIONS)
    if (ends_with_nocase(name, end)) return true;
  return false;
}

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
  members.clear();
  ArchiveReader r;
  if (!r.open(path)) return InputOpen::CANNOT_OPEN;
  std::string name;
  for (bool end = false; !end;) {
    switch (next_entry(r, name)) {
      case EntryRead::MEMBER: members.push_back(name); break;
      case EntryRead::OTHER: break;
      case EntryRead::END: end = true; break;
      case EntryRead::DAMAGED: return InputOpen::CANNOT_OPEN;
    }
  }
  if (r.finish() != InputOpen::OPENED) return InputOpen::CANNOT_OPEN;
  // A file libarchive reads as no archive at all (raw data, say) is not one.
  const int format = archive_library()->format(r.get());
  if ((format == ARCHIVE_FORMAT_RAW || format == 0) && members.empty())
    return InputOpen::CANNOT_OPEN;
  return InputOpen::OPENED;
}

InputOpen extract_archive_member(const std::string& path, const std::string& member, int to,
                                 const InputCopyHooks& hooks) {
  ArchiveReader r;
  if (!r.open(path, hooks)) return r.failure();
  std::string name;
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const EntryRead read = next_entry(r, name);
    if (read == EntryRead::END) return InputOpen::MISSING;
    if (read == EntryRead::DAMAGED) return r.failure();
    if (read == EntryRead::MEMBER && name == member) break;
  }
  if (const InputOpen copied = copy_entry_data(r, to, hooks); copied != InputOpen::OPENED)
    return copied;
  return finish_archive(r);
}
