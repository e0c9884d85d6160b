/*
 * Rewinds the source descriptor and streams it through one LogTranscoder into the spool, 64 KiB
 * read at a time, so the log is never held whole. The progress told is the number of converted
 * bytes written, not of bytes read.
 */
#include "text/log_conversion.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "text/spool_file.h"

namespace {

constexpr size_t PIECE = 64 * 1024;

InputOpen written(SpoolWrite w) {
  switch (w) {
    case SpoolWrite::WRITTEN: return InputOpen::OPENED;
    case SpoolWrite::NO_ROOM: return InputOpen::NO_ROOM;
    case SpoolWrite::FAILED: break;
  }
  return InputOpen::CANNOT_OPEN;
}

}  // namespace

InputOpen convert_into_spool(int from, int to, LogEncoding encoding, const InputCopyHooks& hooks,
                             uint64_t& replaced) {
  replaced = 0;
  LogTranscoder transcoder(encoding);
  if (!transcoder.ready()) return InputOpen::CANNOT_OPEN;
  if (lseek(from, 0, SEEK_SET) != 0) return InputOpen::CANNOT_OPEN;
  std::unique_ptr<char[]> in(new char[PIECE]);
  std::string out;
  uint64_t made = 0;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const ssize_t got = ::read(from, in.get(), PIECE);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return InputOpen::CANNOT_OPEN;
    out.clear();
    // The read of 0 bytes at the end is converted too, as the last piece: a character still
    // waiting in the transcoder comes out as 〓 only then, so the loop ends after that output is
    // written.
    transcoder.convert(std::string_view(in.get(), static_cast<size_t>(got)), got == 0, out);
    if (const InputOpen w = written(write_spool(to, out.data(), out.size()));
        w != InputOpen::OPENED)
      return w;
    made += out.size();
    if (hooks.progress) hooks.progress(hooks.context, made);
    if (got == 0) break;
  }
  replaced = transcoder.replaced();
  return InputOpen::OPENED;
}
