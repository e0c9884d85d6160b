#include "logindex/line_scanner.h"

#include <algorithm>
#include <cstring>

static_assert(TextStream::BUFFER_SIZE <= 65536, "block places are 16-bit");

LineScanner::LineScanner(TextStream& log, WantedStarts wanted, SweepWidth width, SweptBytes* bytes)
    : log_(log),
      wanted_(wanted),
      width_(width),
      bytes_(bytes),
      old_read_size_(log.read_size()),
      starts_(new LineStart[TextStream::BUFFER_SIZE + 1]),
      long_lines_(new LongLine[TextStream::BUFFER_SIZE / PIECE_MAX + 1]),
      pieces_(new Piece[TextStream::BUFFER_SIZE + 1]) {
  log_.set_end_search(false);
  load();
}

LineScanner::~LineScanner() {
  size_t taken = whole_;
  if (!(at_end_ && next_ == count_)) {
    taken = 0;
    if (next_ > 0) {
      const Piece& p = pieces_[next_ - 1];
      taken = p.start + length_of(p) + size_t{cr_lf_of(p)};
    }
  }
  log_.take(taken);
  log_.set_end_search(true);
  log_.set_read_size(old_read_size_);
}

void LineScanner::load() {
  base_ = log_.window();
  base_offset_ = log_.tell();
  count_ = next_ = 0;
  BlockSweep sweep{.starts = starts_.get(), .long_lines = long_lines_.get()};
  const size_t n = std::min(log_.window_size(), TextStream::BUFFER_SIZE);
  sweep_line_starts(base_, n, wanted_, width_, sweep);
  swept_all_ = sweep.end_marker || n == log_.window_size();
  if (sweep.end_marker) log_.end_window_at(sweep.size);
  size_ = sweep.size;
  has_zero_ = sweep.has_zero;

  // The whole lines, in order: each wanted start, and the later pieces of each long
  // line between them. Every piece after a long line counts its extra pieces.
  const size_t lines_end = sweep.last_line_start;
  uint32_t extra = 0;
  size_t next_long = 0;
  for (size_t i = 0; i < sweep.start_count; ++i) {
    const LineStart& s = starts_[i];
    if (s.start >= lines_end) break;
    while (next_long < sweep.long_count && long_lines_[next_long].start < s.start) {
      const LongLine& l = long_lines_[next_long++];
      extra += add_later_pieces(l.start, l.end, l.feeds_before + extra);
    }
    const size_t raw = size_t{s.end} - s.start + 1;
    const bool cr_lf = raw >= 2 && base_[s.end - 1] == '\r';
    const size_t body = raw - 1 - size_t{cr_lf};
    if (body >= PIECE_MAX)
      add(s.feeds_before + extra, s.start, PIECE_MAX, false);
    else
      add(s.feeds_before + extra, s.start, body + 1, cr_lf);
  }
  while (next_long < sweep.long_count) {
    const LongLine& l = long_lines_[next_long++];
    extra += add_later_pieces(l.start, l.end, l.feeds_before + extra);
  }
  block_lines_ = static_cast<uint32_t>(sweep.line_feeds) + extra;
  whole_ = add_cut_pieces(lines_end);
  if (bytes_)
    bytes_->swept(base_, whole_, sweep.end_marker ? size_ : log_.window_size(), base_offset_);
}

uint32_t LineScanner::add_later_pieces(size_t start, size_t end, uint32_t first_line) {
  const bool cr_lf = base_[end - 1] == '\r';
  const size_t body = end - start - size_t{cr_lf};
  const auto later = static_cast<uint32_t>(body / PIECE_MAX);
  for (uint32_t k = 1; k <= later; ++k) {
    const size_t at = start + size_t{k} * PIECE_MAX;
    if (!start_is_wanted(base_, at, size_, wanted_)) continue;
    const size_t rest = body - size_t{k} * PIECE_MAX;
    if (rest >= PIECE_MAX)
      add(first_line + k, at, PIECE_MAX, false);
    else
      add(first_line + k, at, rest + 1, cr_lf);
  }
  return later;
}

size_t LineScanner::add_cut_pieces(size_t start) {
  // More than PIECE_MAX bytes without an LF make a whole piece: its last byte cannot be
  // the CR of a CR LF, as no LF follows it in the block.
  while (size_ - start > PIECE_MAX) {
    if (start_is_wanted(base_, start, size_, wanted_)) add(block_lines_, start, PIECE_MAX, false);
    ++block_lines_;
    start += PIECE_MAX;
  }
  return start;
}

bool LineScanner::next_block(LinePiece& piece) {
  for (;;) {
    if (next_ < count_) {
      give(piece, pieces_[next_++]);
      return true;
    }
    if (at_end_) return false;
    log_.take(whole_);
    base_line_ += block_lines_;
    block_lines_ = 0;
    whole_ = 0;
    // The window's unswept rest is swept first while a whole block of it is left; a
    // shorter rest is moved to the buffer's start with more read behind it.
    if (!swept_all_ && log_.window_size() >= TextStream::BUFFER_SIZE) {
      load();
      continue;
    }
    // A scan that reads on past its first read reads in larger blocks (a reader of the
    // first titles reads no more than it needs), unless its reader chose a read size;
    // without the memory, reads stay as they were.
    if (log_.read_size() == TextStream::BUFFER_SIZE) log_.set_read_size(SCAN_READ_SIZE);
    if (log_.read_ahead() || !swept_all_) {
      load();
      continue;
    }
    // The end of the file (or a 1Ah, or a read error): what is left is the last line,
    // without a line end, at most one piece.
    at_end_ = true;
    base_ = log_.window();
    base_offset_ = log_.tell();
    count_ = next_ = 0;
    size_ = log_.window_size();
    if (size_ > 0) {
      if (start_is_wanted(base_, 0, size_, wanted_)) add(0, 0, size_, false);
      block_lines_ = 1;
      whole_ = size_;
      if (bytes_) bytes_->swept(base_, size_, size_, base_offset_);
    }
  }
}
