#include "logindex/split_scan.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "logindex/log_state.h"
#include "logindex/title_piece.h"

ScanSplit machine_scan_split() {
  static const ScanSplit split = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return ScanSplit{.threads = static_cast<unsigned>(std::clamp(n, 1, 8)),
                     .part_size = 2 * 1024 * 1024,
                     .min_log_size = 8 * 1024 * 1024};
  }();
  return split;
}

namespace {

constexpr size_t PART_READ_SIZE = 256 * 1024;
constexpr uint64_t NO_LINE_START = UINT64_MAX;

// The first line start s with at <= s < limit: 0, or a place after an LF. NO_LINE_START
// when there is none; `failed` is set when a read failed.
uint64_t first_line_start(TextStream& log, uint64_t at, uint64_t limit, bool& failed) {
  if (at == 0) return 0;
  if (at >= limit || !log.seek(at - 1)) return NO_LINE_START;
  static constexpr size_t LOOK = 64 * 1024;
  auto bytes = std::make_unique<char[]>(LOOK);
  for (uint64_t place = at - 1; place + 1 < limit;) {
    const size_t n =
        log.read_raw(bytes.get(), static_cast<size_t>(std::min<uint64_t>(LOOK, limit - 1 - place)));
    if (n == 0) {
      failed = log.error();
      break;
    }
    if (const void* lf = std::memchr(bytes.get(), '\n', n))
      return place + static_cast<uint64_t>(static_cast<const char*>(lf) - bytes.get()) + 1;
    place += n;
  }
  return NO_LINE_START;
}

// The titles of the part's bytes, which the stream is bounded to, as the one scan of
// KIND finds them.
template <int KIND>
void scan_part_lines(TextStream& log, const SplitScanRequest& r, ScannedPart& out,
                     SweptBytes* bytes) {
  LineScanner lines(log, title_wanted_starts(KIND), r.width, bytes);
  LinePiece piece;
  // The board-list region as it would be had the part begun in it, and out of it.
  bool from_in = true, from_out = false;
  while (lines.next(piece)) {
    bool conditional = false;
    if (KIND == LOG_ABCNET) {
      const bool if_in = abcnet_region_step(piece.text, piece.length, &from_in);
      const bool if_out = abcnet_region_step(piece.text, piece.length, &from_out);
      if (!if_in && !if_out) continue;
      conditional = if_in != if_out;
    }
    if (!piece_is_title<KIND>(piece, r.old_nifty)) continue;
    size_t length = piece.length;
    if (r.prepare) {
      char prepared[PREPARED_TITLE_MAX];
      length = r.prepare(r.context, piece.text, piece.length, prepared);
      out.texts.append(prepared, length);
    } else if (r.keep_texts) {
      out.texts.append(piece.text, piece.length);
    }
    out.titles.push_back(PartTitle{.offset = piece.offset,
                                   .line_number = piece.line_number,
                                   .length = static_cast<uint16_t>(length),
                                   .cr_lf = piece.cr_lf,
                                   .conditional = conditional});
  }
  out.reads = lines.lines_read();
  out.region_known = from_in == from_out;
  out.region_after = from_in;
}

void scan_part_by_kind(TextStream& log, const SplitScanRequest& r, ScannedPart& out,
                       SweptBytes* bytes) {
  switch (r.kind) {
    case LOG_KZ: return scan_part_lines<LOG_KZ>(log, r, out, bytes);
    case LOG_NIFTY: return scan_part_lines<LOG_NIFTY>(log, r, out, bytes);
    case LOG_ABCNET: return scan_part_lines<LOG_ABCNET>(log, r, out, bytes);
    case LOG_AWATALK: return scan_part_lines<LOG_AWATALK>(log, r, out, bytes);
    case LOG_LYRIC: return scan_part_lines<LOG_LYRIC>(log, r, out, bytes);
    default: return scan_part_lines<LOG_NONE>(log, r, out, bytes);
  }
}

}  // namespace

SplitScan::SplitScan(const TextStream& log, uint64_t size, const SplitScanRequest& request,
                     const ScanSplit& split)
    : log_(log),
      size_(size),
      request_(request),
      part_size_(std::max<uint64_t>(split.part_size, 1)),
      part_count_(std::max<uint64_t>(1, (size + part_size_ - 1) / part_size_)) {
  std::vector<TextStream> streams;
  for (unsigned t = 0; t < split.threads; ++t) {
    TextStream stream;
    if (!stream.open_copy_of(log)) break;
    streams.push_back(std::move(stream));
  }
  if (streams.size() < 2) return;
  slots_.resize(2 * streams.size());
  for (size_t i = 0; i < slots_.size(); ++i) slots_[i].part = i;
  // The threads take no signal: the program's handlers run where they always have.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    threads_.reserve(streams.size());
    for (TextStream& stream : streams)
      threads_.emplace_back(&SplitScan::read_parts, this, std::move(stream));
  } catch (const std::exception&) {
    // Fewer threads read the parts; none, and the caller reads the log by itself.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SplitScan::~SplitScan() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  freed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

const ScannedPart* SplitScan::next() {
  std::unique_lock lock(mutex_);
  if (given_) {
    Slot& done = slots_[(next_part_ - 1) % slots_.size()];
    done.state = Slot::State::FREE;
    done.part = next_part_ - 1 + slots_.size();
    given_ = false;
    freed_.notify_all();
  }
  if (over_ || next_part_ >= part_count_) return nullptr;
  Slot& s = slots_[next_part_ % slots_.size()];
  ready_.wait(lock, [&] { return s.state == Slot::State::READY && s.part == next_part_; });
  ++next_part_;
  given_ = true;
  const ScannedPart& part = s.result;
  if (part.end_marker || part.failed || part.no_memory) over_ = true;
  return &part;
}

void SplitScan::read_parts(TextStream stream) {
  // Reads of a few blocks, once for every part: each part is read in a few of them, and
  // eight threads' buffers stay small.
  stream.set_read_size(PART_READ_SIZE);
  std::unique_lock lock(mutex_);
  while (!stopping_ && next_to_read_ < std::min(part_count_, text_end_)) {
    const uint64_t k = next_to_read_++;
    Slot& s = slots_[k % slots_.size()];
    freed_.wait(lock, [&] { return stopping_ || (s.state == Slot::State::FREE && s.part == k); });
    if (stopping_) return;
    s.state = Slot::State::FILLING;
    lock.unlock();
    read_part(stream, k, s.result);
    lock.lock();
    s.state = Slot::State::READY;
    const ScannedPart& part = s.result;
    // Nothing after a part that ends the text, or cannot, needs reading.
    if (part.end_marker || part.failed || part.no_memory) text_end_ = std::min(text_end_, k + 1);
    ready_.notify_one();
  }
}

void SplitScan::read_part(TextStream& stream, uint64_t k, ScannedPart& out) const {
  out.titles.clear();
  out.texts.clear();
  out.reads = 0;
  out.region_known = false;
  out.region_after = false;
  out.end_marker = out.failed = out.no_memory = out.empty = false;
  out.raw = RawMatches{};
  // The part holds the lines that begin in its bytes, each to its end: none when no line
  // begins there (a line that began before runs through them).
  const uint64_t first = k * part_size_;
  const uint64_t next = std::min(first + part_size_, size_);
  bool failed = false;
  out.start = first_line_start(stream, first, next, failed);
  out.empty = out.start == NO_LINE_START;
  if (!out.empty) {
    out.end = first_line_start(stream, next, size_, failed);
    if (out.end == NO_LINE_START) out.end = size_;
  }
  if (failed) {
    out.failed = out.raw.failed = true;
    return;
  }
  if (out.empty) return;
  try {
    std::optional<RawMatchFinder> finder;
    if (request_.search) finder.emplace(*request_.search, out.start, request_.raw_max);
    if (!stream.seek(out.start, out.end)) {
      out.failed = out.raw.failed = true;
      return;
    }
    scan_part_by_kind(stream, request_, out, finder ? &*finder : nullptr);
    out.failed = stream.error();
    const uint64_t marker = stream.end_marker();
    out.end_marker = marker >= out.start && marker < out.end;
    if (finder) {
      if (!out.failed && (out.end_marker || out.end >= size_)) finder->reached_end();
      out.raw = std::move(finder->matches());
      out.raw.failed = out.failed;
    }
  } catch (const std::bad_alloc&) {
    out.no_memory = true;
  }
}
