// The members of an archive and how they are named: the name read from the archive, the
// form it is shown and spoken in, and the reference that names it after "ARCHIVE:"
// wherever a log is named (the command line, the history, --list-members).
//
// A reference is the member's name in which "%HH" (two hex digits) stands for each byte
// that cannot stand in a line of text as it is: a C0 control or DEL, each byte of a C1
// control (U+0080-U+009F), each byte that is no part of well-formed UTF-8, and "%" itself;
// a "#" followed by digits alone up to the end of the name is written "%23". A member after
// the first of its name in the archive has "#N" after that, N being its occurrence (2 for
// the second member of the name). So every member has a reference of its own, made of
// printable characters only, that can be typed, kept in a line of the history and read
// back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ArchiveMember {
  // The name as UTF-8: the bytes as stored when they are well-formed UTF-8, else read as
  // Shift-JIS when every byte of them is Shift-JIS; failing both, the bytes as stored.
  std::string name;
  // 1 for the first member of this name in the order they are stored, 2 for the second...
  uint32_t occurrence = 1;

  bool operator==(const ArchiveMember&) const = default;
};

// The name (ArchiveMember::name) of a member whose name is stored as `stored`.
std::string member_name_of(std::string_view stored);

// The reference of `member`, as above.
std::string member_reference(const ArchiveMember& member);

// The member a reference names: the reverse of member_reference for every member. A text
// typed in another way is read as the same rules allow: a "%" without two hex digits
// after it (of either case) stands for itself, and a "#" with digits at the end is an
// occurrence only when they make a number of 2 or more without a leading zero.
ArchiveMember parse_member_reference(std::string_view reference);

// The text a member is shown and spoken as: its name with control characters and bytes
// that are no UTF-8 as stand-ins (shown_name), and "#N" after it from the second member
// of a name on.
std::string shown_member_name(const ArchiveMember& member);
