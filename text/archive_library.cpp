/*
 * Binds libarchive's functions to the pointers of an ArchiveLibrary by name at run time, so that
 * callers reach the library only through the table archive_library() returns.
 */
#include "text/archive_library.h"

#include "text/shared_library.h"

namespace {

// The && chain stops at the first name that is not found, leaving the later pointers unlooked-up,
// so the table is usable only when this returns true. A field added to ArchiveLibrary needs its
// own find here.
bool find_all(SharedLibrary& l, ArchiveLibrary& t) {
  return l.find(t.read_new, "archive_read_new") && l.find(t.read_free, "archive_read_free") &&
         l.find(t.support_filter_all, "archive_read_support_filter_all") &&
         l.find(t.support_format_all, "archive_read_support_format_all") &&
         l.find(t.support_format_raw, "archive_read_support_format_raw") &&
         l.find(t.set_format_option, "archive_read_set_format_option") &&
         l.find(t.open_filename, "archive_read_open_filename") &&
         l.find(t.open_callbacks, "archive_read_open") &&
         l.find(t.next_header, "archive_read_next_header") &&
         l.find(t.read_data, "archive_read_data") &&
         l.find(t.data_skip, "archive_read_data_skip") && l.find(t.format, "archive_format") &&
         l.find(t.filter_count, "archive_filter_count") &&
         l.find(t.entry_pathname, "archive_entry_pathname") &&
         l.find(t.entry_pathname_utf8, "archive_entry_pathname_utf8") &&
         l.find(t.entry_pathname_w, "archive_entry_pathname_w") &&
         l.find(t.entry_hardlink, "archive_entry_hardlink") &&
         l.find(t.entry_size, "archive_entry_size") &&
         l.find(t.entry_filetype, "archive_entry_filetype");
}

}  // namespace

const ArchiveLibrary* archive_library() {
  // A function-local static is constructed once even when several threads arrive together, so
  // later calls reuse this same table.
  static const LibraryTable<ArchiveLibrary> table("libarchive.so.13", find_all);
  return table.get(nullptr);
}
