// libarchive's reader of an archive file, with the compression around a tar read in a way
// that makes its checks to the very end, which libarchive's format reader alone does not
// (it stops at the tar's end mark, and its gzip filter checks no CRC):
// - gzip (found by its magic bytes) is decompressed here through zlib (GzipDecoder),
//   which checks every gzip member's CRC-32 and length;
// - any other compression libarchive knows (xz, bzip2, ...) is decompressed by a second
//   libarchive reader of the raw data, whose filters check what they carry;
// and the format reader takes the decompressed data from there, so that after the last
// entry finish() reads the rest of it. An archive without compression around it (ZIP,
// 7z, LZH, a plain tar) is read from the file itself, where libarchive may seek.
//
// While it is open, names come out of libarchive as UTF-8, whatever the program's locale.
// LZH names are read as ISO-8859-1, the one character set in which every byte is a
// character, and stored_name() turns them back into their bytes.
#pragma once

#include <memory>
#include <string>

#include "text/input_file.h"

struct archive;
struct archive_entry;

class ArchiveReader {
 public:
  ArchiveReader();
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens `path` with every archive format libarchive knows. `hooks.abandon` is asked
  // after each piece of compressed data read here. False when libarchive cannot be
  // loaded or the file cannot be opened or read.
  bool open(const std::string& path, const InputCopyHooks& hooks = {});
  // The format reader, for libarchive's calls; null before a successful open().
  archive* get() const { return a_; }

  // The bytes of the name the entry `e` (just read by get()) is stored under, as far as
  // libarchive gives them; false when it gives none at all.
  bool stored_name(archive_entry* e, std::string& name) const;

  // Once the format reader has read its last entry: reads what is left of the compressed
  // data around it, making its checks. OPENED, CANNOT_OPEN when they fail, ABANDONED.
  InputOpen finish();
  // What a libarchive call on get() that failed comes to: ABANDONED when the abandon
  // hook stopped it, else CANNOT_OPEN.
  InputOpen failure() const;

  struct Source;  // where the format reader's bytes come from

 private:
  std::unique_ptr<Source> source_;
  archive* a_ = nullptr;
};
