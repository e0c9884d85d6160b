// Archives for the tests written through libarchive's own writer, so that no archiver
// program is needed on the machine: ZIP (deflated), 7z (compressed), tar under any of
// libarchive's filters, and a plain gzip file (one member, no archive format).
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class ArchiveForm { ZIP, SEVEN_ZIP, TAR, TAR_GZ, TAR_XZ, TAR_BZ2, GZIP };

struct WrittenMember {
  std::string name;  // written as given (bytes), flagged as UTF-8 where the form has a flag
  std::string data;
};

// Writes `members` in `form` to `path`; a test failure (and false) when libarchive refuses.
// GZIP takes exactly one member, whose name goes in the gzip header.
bool write_archive(const std::string& path, ArchiveForm form,
                   const std::vector<WrittenMember>& members);
