#include "text/archive_input.h"

#include <cstdint>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "text/archive_library.h"
#include "text/archive_source.h"
#include "text/spool_file.h"
#include "text/utf8.h"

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

// The walk over an archive's entries in the order they are stored, naming the members as
// they come: the listing and the extraction name them alike.
struct MemberWalk {
  std::map<std::string, uint32_t> occurrences;  // members of each name so far
  std::map<std::string, size_t> data_entries;   // stored name → the entry that holds its data
  size_t entries = 0;                           // entries read so far
};

// A member the walk came to, and the entry whose data it reads as: its own, or for a
// hard link the file it links to, stored before it.
struct WalkedMember {
  ArchiveMember member;
  size_t data_entry = 0;
};

enum class EntryRead { MEMBER, OTHER, END, DAMAGED };

// The entry the data of `e`, the entry numbered `entry`, is read from, or false when it is
// no member: a regular file is read from itself; a hard link from the entry of the name it
// links to, unless it carries data of its own.
bool data_entry_of(MemberWalk& w, archive_entry* e, size_t entry, size_t& data_entry) {
  const ArchiveLibrary& lib = *archive_library();
  if (lib.entry_filetype(e) == AE_IFREG && !lib.entry_hardlink(e)) {
    data_entry = entry;
    return true;
  }
  const char* target = lib.entry_hardlink(e);
  if (!target) return false;
  if (lib.entry_size(e) > 0) {
    data_entry = entry;
    return true;
  }
  const auto found = w.data_entries.find(target);
  if (found == w.data_entries.end()) return false;
  data_entry = found->second;
  return true;
}

EntryRead next_entry(ArchiveReader& r, MemberWalk& w, WalkedMember& found) {
  archive_entry* e = nullptr;
  const int got = archive_library()->next_header(r.get(), &e);
  if (got == ARCHIVE_EOF) return EntryRead::END;
  if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return EntryRead::DAMAGED;
  const size_t entry = w.entries++;
  std::string stored;
  const bool named = r.stored_name(e, stored);
  size_t data_entry = 0;
  if (!data_entry_of(w, e, entry, data_entry)) return EntryRead::OTHER;
  if (named) w.data_entries[stored] = data_entry;
  found.member.name = named ? member_name_of(stored) : std::string(UTF8_REPLACEMENT);
  found.member.occurrence = ++w.occurrences[found.member.name];
  found.data_entry = data_entry;
  return EntryRead::MEMBER;
}

// The rest of the archive after the entry read last: every header up to the end, and
// then what is left of the compressed data around it, each making its checks.
InputOpen finish_archive(ArchiveReader& r, MemberWalk& w) {
  WalkedMember unused;
  for (;;) {
    switch (next_entry(r, w, unused)) {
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
    if (const InputOpen w = input_open_of(write_spool(to, buf.get(), static_cast<size_t>(got)));
        w != InputOpen::OPENED)
      return w;
    copied += static_cast<uint64_t>(got);
    if (hooks.progress) hooks.progress(hooks.context, copied);
  }
}

// Copies the data of entry number `entry` of the archive `path`, by a walk of its own, and
// reads the archive to its end.
InputOpen copy_linked_data(const std::string& path, size_t entry, int to,
                           const InputCopyHooks& hooks) {
  ArchiveReader r;
  if (!r.open(path, hooks)) return r.failure();
  MemberWalk w;
  WalkedMember unused;
  while (w.entries <= entry) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const EntryRead read = next_entry(r, w, unused);
    if (read == EntryRead::DAMAGED || read == EntryRead::END) return r.failure();
  }
  if (const InputOpen copied = copy_entry_data(r, to, hooks); copied != InputOpen::OPENED)
    return copied;
  return finish_archive(r, w);
}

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

InputOpen list_archive_members(const std::string& path, std::vector<ArchiveMember>& members) {
  members.clear();
  ArchiveReader r;
  if (!r.open(path)) return InputOpen::CANNOT_OPEN;
  MemberWalk w;
  WalkedMember found;
  for (bool end = false; !end;) {
    switch (next_entry(r, w, found)) {
      case EntryRead::MEMBER: members.push_back(found.member); break;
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

InputOpen extract_archive_member(const std::string& path, const std::string& reference, int to,
                                 const InputCopyHooks& hooks) {
  const ArchiveMember wanted = parse_member_reference(reference);
  ArchiveReader r;
  if (!r.open(path, hooks)) return r.failure();
  MemberWalk w;
  WalkedMember found;
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const EntryRead read = next_entry(r, w, found);
    if (read == EntryRead::END) return InputOpen::MISSING;
    if (read == EntryRead::DAMAGED) return r.failure();
    if (read == EntryRead::MEMBER && found.member == wanted) break;
  }
  // A hard link to a file stored before it: that file's data, read again from the start.
  if (found.data_entry + 1 != w.entries) return copy_linked_data(path, found.data_entry, to, hooks);
  if (const InputOpen copied = copy_entry_data(r, to, hooks); copied != InputOpen::OPENED)
    return copied;
  return finish_archive(r, w);
}
