/*
 * Writes one archive file through a single libarchive handle, which every step shares. The format
 * and filter are chosen first, then the file is opened, then each member goes out as a header
 * followed by its data, and the close writes whatever ends the archive. The first step that
 * libarchive refuses stops the rest, and its message is reported as a test failure.
 */
#include "tests/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>
#include <memory>

namespace {

struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

bool set_form(archive* a, ArchiveForm form) {
  switch (form) {
    case ArchiveForm::ZIP: return archive_write_set_format_zip(a) == ARCHIVE_OK;
    case ArchiveForm::SEVEN_ZIP: return archive_write_set_format_7zip(a) == ARCHIVE_OK;
    case ArchiveForm::TAR: return archive_write_set_format_pax_restricted(a) == ARCHIVE_OK;
    // The tar forms differ only in the filter: the format makes the tar stream and the filter
    // compresses it as a whole.
    case ArchiveForm::TAR_GZ:
      return archive_write_set_format_pax_restricted(a) == ARCHIVE_OK &&
             archive_write_add_filter_gzip(a) == ARCHIVE_OK;
    case ArchiveForm::TAR_XZ:
      return archive_write_set_format_pax_restricted(a) == ARCHIVE_OK &&
             archive_write_add_filter_xz(a) == ARCHIVE_OK;
    case ArchiveForm::TAR_BZ2:
      return archive_write_set_format_pax_restricted(a) == ARCHIVE_OK &&
             archive_write_add_filter_bzip2(a) == ARCHIVE_OK;
    case ArchiveForm::GZIP:
      return archive_write_set_format_raw(a) == ARCHIVE_OK &&
             archive_write_add_filter_gzip(a) == ARCHIVE_OK;
  }
  // Reached only by a value outside the enumerators, as each case returns.
  return false;
}

bool write_member(archive* a, const WrittenMember& m) {
  std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
  archive_entry_set_pathname(e.get(), m.name.c_str());
  // The size has to be known before the header is written, and it must equal the bytes given to
  // archive_write_data below.
  archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0644);
  archive_entry_set_mtime(e.get(), 700000000, 0);
  if (archive_write_header(a, e.get()) != ARCHIVE_OK) return false;
  // A short write counts as a failure as well as an error; an empty member passes, since 0 bytes
  // are asked for and written.
  return archive_write_data(a, m.data.data(), m.data.size()) ==
         static_cast<la_ssize_t>(m.data.size());
}

}  // namespace

bool write_archive(const std::string& path, ArchiveForm form,
                   const std::vector<WrittenMember>& members) {
  std::unique_ptr<archive, WriterFree> a(archive_write_new());
  const bool written = [&] {
    if (!set_form(a.get(), form)) return false;
    // No padding to tape records: the archive ends where its data does.
    if (archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK) return false;
    if (archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK) return false;
    for (const WrittenMember& m : members)
      if (!write_member(a.get(), m)) return false;
    // Closed here and not left to WriterFree, whose result is dropped: errors met while the last
    // bytes go out would otherwise be lost.
    return archive_write_close(a.get()) == ARCHIVE_OK;
  }();
  EXPECT_TRUE(written) << path << ": " << archive_error_string(a.get());
  return written;
}
