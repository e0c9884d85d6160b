/*
 * Converts a log into Shift-JIS at the end of a spool file, in parts on several threads when the
 * log is large enough and its encoding can be split, else in one pass on the caller's thread. The
 * split path places its output from the spool's end offset, while the single pass writes in
 * sequence at the descriptor's own offset. Both report failure as an InputOpen, and a failed
 * conversion can leave part of its text in the spool.
 */
#include "text/log_conversion.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <sys/stat.h>

#include "text/log_transcoder.h"
#include "text/split_conversion.h"
#include "text/spool_file.h"

namespace {

constexpr size_t PIECE = 64 * 1024;

// The whole log read piece by piece and converted on this thread.
InputOpen convert_on_this_thread(int from, int to, LogEncoding encoding,
                                 const InputCopyHooks& hooks, uint64_t& replaced) {
  LogTranscoder transcoder(encoding);
  if (lseek(from, 0, SEEK_SET) != 0) return InputOpen::CANNOT_OPEN;
  std::unique_ptr<char[]> in(new char[PIECE]);
  std::unique_ptr<char[]> out(new char[LogTranscoder::room(PIECE)]);
  uint64_t made = 0;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
    const ssize_t got = ::read(from, in.get(), PIECE);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return InputOpen::CANNOT_OPEN;
    // The read that returns 0 is converted too, as an empty last piece: it tells the transcoder
    // that the log has ended, and what that yields is written before the loop is left.
    const char* end = transcoder.convert(std::string_view(in.get(), static_cast<size_t>(got)),
                                         got == 0, out.get());
    const auto size = static_cast<size_t>(end - out.get());
    if (const InputOpen w = input_open_of(write_spool(to, out.get(), size)); w != InputOpen::OPENED)
      return w;
    made += size;
    if (hooks.progress) hooks.progress(hooks.context, made);
    if (got == 0) break;
  }
  replaced = transcoder.replaced();
  return InputOpen::OPENED;
}

}  // namespace

ConversionSplit machine_conversion_split() {
  // Worked out on the first call and kept. 16 processors give 8 threads; if the affinity cannot be
  // read the count is 1, which rules out a split.
  static const ConversionSplit split = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return ConversionSplit{.threads = static_cast<unsigned>(std::clamp(n, 1, 8)),
                           .part_size = 2 * 1024 * 1024,
                           .min_log_size = 4 * 1024 * 1024};
  }();
  return split;
}

InputOpen convert_into_spool(int from, int to, LogEncoding encoding, const InputCopyHooks& hooks,
                             uint64_t& replaced, const ConversionSplit& split) {
  replaced = 0;
  if (!LogTranscoder(encoding).ready()) return InputOpen::CANNOT_OPEN;
  struct stat st {};
  if (fstat(from, &st) != 0) return InputOpen::CANNOT_OPEN;
  const auto size = static_cast<uint64_t>(st.st_size);
  // With the machine's split and two or more threads, a 3 MiB log exceeds one part but stays below
  // min_log_size, so it is not split.
  if (split.threads >= 2 && size >= split.min_log_size && size > split.part_size &&
      log_splits(encoding)) {
    const off_t base = lseek(to, 0, SEEK_END);
    if (base < 0) return InputOpen::CANNOT_OPEN;
    const std::optional<InputOpen> done = convert_in_parts(
        from, size, to, static_cast<uint64_t>(base), encoding, hooks, split, replaced);
    // An empty result means the parts were not used, and the log is converted below instead.
    if (done) {
      // The descriptor's offset at the end of what was written, as after writes.
      if (*done == InputOpen::OPENED && lseek(to, 0, SEEK_END) < 0) return InputOpen::CANNOT_OPEN;
      return *done;
    }
  }
  return convert_on_this_thread(from, to, encoding, hooks, replaced);
}
