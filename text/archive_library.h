// libarchive, loaded when an archive is first opened rather than when the program
// starts: it brings a dozen libraries of its own (the compressors, libxml2 and ICU),
// which a run without an archive never needs. The functions the archive input calls are
// looked up by name in libarchive.so.13, the library's stable name; the types and
// constants come from its headers as usual.
#pragma once

#include <archive.h>
#include <archive_entry.h>

struct ArchiveLibrary {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_filter_all) support_filter_all;
  decltype(&::archive_read_support_format_all) support_format_all;
  decltype(&::archive_read_support_format_raw) support_format_raw;
  decltype(&::archive_read_set_format_option) set_format_option;
  decltype(&::archive_read_open_filename) open_filename;
  decltype(&::archive_read_open) open_callbacks;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_read_data) read_data;
  decltype(&::archive_read_data_skip) data_skip;
  decltype(&::archive_format) format;
  decltype(&::archive_filter_count) filter_count;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&::archive_entry_pathname_w) entry_pathname_w;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_size) entry_size;
  decltype(&::archive_entry_filetype) entry_filetype;
};

// The library, loaded on the first call (once, from any thread) and kept for the life of
// the program; null when it cannot be loaded or lacks a function.
const ArchiveLibrary* archive_library();
