// Logs kept in archives (.lzh, .lha, .zip, .tar, .tar.gz, .tgz, .tar.xz, .txz, .tar.bz2,
// .7z), read through libarchive.
//
// Members: the regular files an archive holds, and a tar's hard links to them (which
// read as the file they link to); directories and other links are passed over. Each is
// named as text/member_name.h says: its name as UTF-8 where its bytes are UTF-8 or
// Shift-JIS, a name libarchive cannot give at all as U+FFFD, and a reference of its own
// (a name held by several members included).
//
// Damage: every check the archive carries is made, and made to its end, before a member
// counts as read: the CRC of the member's data (ZIP, 7z, LZH), the header checksums, and
// the check of the compression around a tar, which covers every member: a .tar.gz's
// CRC-32 and length of each gzip member (read here through zlib, since libarchive does
// not check them), and the checks of xz and bzip2. So the rest of the archive is read
// after the member, up to the end of the compressed data. A plain .tar carries no check
// of its data.
//
// "ARCHIVE:MEMBER" names one member of an archive file, MEMBER being its reference,
// wherever a log is named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/input_file.h"
#include "text/member_name.h"

// True when `name` ends in one of the archive extensions above, compared without case.
bool is_archive_name(std::string_view name);

// Splits "ARCHIVE:MEMBER" at the first ":" before which stands the name of an existing
// regular file that is_archive_name; false when there is none.
bool split_member_name(const std::string& name, std::string& archive, std::string& member);

// The members of the archive file `path`, in the order they are stored. OPENED, or
// CANNOT_OPEN when it is not an archive libarchive reads or is damaged anywhere in its
// headers or in the compression around it (the listing then is not trusted at all).
InputOpen list_archive_members(const std::string& path, std::vector<ArchiveMember>& members);

// Copies the member whose reference is `reference` of the archive `path` to the end of
// `to`, asking `hooks` as a stream copy does. OPENED, MISSING when the archive has no such
// member, NO_ROOM when the disk filled, ABANDONED, or CANNOT_OPEN when the archive, the
// member's data or the compression around it is damaged (no part of it is then to be
// read).
InputOpen extract_archive_member(const std::string& path, const std::string& reference, int to,
                                 const InputCopyHooks& hooks);
