#include "logindex/title_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/mman.h>

#include "logindex/line_scanner.h"
#include "logindex/scan_threads.h"
#include "logindex/split_scan.h"
#include "logindex/title_piece.h"
#include "logopen/log_state.h"

TitleTable g_titleOffsets;
TitleTable g_titleLineNumbers;
uint32_t g_titleCount = 0;
char g_textBuf[256];

void TitleTable::FreeBlock::operator()(void* p) const { std::free(p); }

// A chunk more, its steps in memory of its own or in the current huge block.
bool TitleTable::add_chunk() {
  Chunk c;
  const size_t k = chunks_.size();
  if (k < SMALL_CHUNKS) {
    c.own_steps.reset(new (std::nothrow) uint32_t[CHUNK_ENTRIES]);
    c.steps = c.own_steps.get();
  } else {
    const size_t in_block = (k - SMALL_CHUNKS) % CHUNKS_PER_BLOCK;
    if (in_block == 0) {
      void* block = std::aligned_alloc(HUGE_BLOCK, HUGE_BLOCK);
      if (!block) return false;
      // Only advice: without huge pages the block is ordinary memory.
      madvise(block, HUGE_BLOCK, MADV_HUGEPAGE);
      try {
        blocks_.emplace_back(block);
      } catch (const std::bad_alloc&) {
        std::free(block);
        return false;
      }
    }
    c.steps = static_cast<uint32_t*>(blocks_.back().get()) + in_block * CHUNK_ENTRIES;
  }
  if (!c.steps) return false;
  try {
    chunks_.push_back(std::move(c));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool TitleTable::reserve(uint64_t n) {
  while (capacity() < n)
    if (!add_chunk()) return false;
  return true;
}

// Holds chunk c as whole values from now on; its first `filled` entries keep their values.
// The steps' memory stays for when the chunk holds steps again.
bool TitleTable::widen(Chunk& c, uint64_t filled) {
  uint64_t* wide = new (std::nothrow) uint64_t[CHUNK_ENTRIES];
  if (!wide) return false;
  for (uint64_t j = 0; j < filled; ++j) wide[j] = c.base + c.steps[j];
  c.wide.reset(wide);
  return true;
}

bool TitleTable::append_to_chunk(uint64_t value) {
  if (size_ == capacity() && !reserve(size_ + 1)) return false;
  Chunk& c = chunks_[size_ >> CHUNK_BITS];
  const uint64_t j = size_ & (CHUNK_ENTRIES - 1);
  if (j == 0) {
    // A new chunk starts from its first value, in steps.
    c.wide.reset();
    c.base = value;
  }
  if (!c.wide && (value < c.base || value - c.base > UINT32_MAX) && !widen(c, j)) return false;
  if (c.wide)
    c.wide[j] = value;
  else
    c.steps[j] = static_cast<uint32_t>(value - c.base);
  ++size_;
  last_steps_ = c.wide ? nullptr : c.steps;
  last_base_ = c.base;
  return true;
}

void TitleTable::commit(uint64_t size) {
  size_ = size;
  last_steps_ = nullptr;
  if (size == 0) return;
  const Chunk& c = chunks_[(size - 1) >> CHUNK_BITS];
  if (!c.wide) last_steps_ = c.steps;
  last_base_ = c.base;
}

void TitleTable::clear() {
  size_ = 0;
  last_steps_ = nullptr;
}

void TitleTable::release() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
  last_steps_ = nullptr;
}

bool alloc_title_index(int* failed_table) {
  if (failed_table) *failed_table = 0;
  if (!g_titleOffsets.reserve(MAX_TITLES)) {
    if (failed_table) *failed_table = 1;
    return false;
  }
  if (!g_titleLineNumbers.reserve(MAX_TITLES)) {
    if (failed_table) *failed_table = 2;
    return false;
  }
  return true;
}

void free_title_index() {
  g_titleOffsets.release();
  g_titleLineNumbers.release();
  g_titleCount = 0;
}

namespace {

enum class ScanEnd { END_OF_FILE, ABANDONED, STOPPED, NO_OFFSETS, NO_LINES, NO_THREADS };

// Stores title number g_titleCount at a raw offset with its line number; both tables
// keep the same titles. A title number is 32 bits everywhere: past that many titles, as
// past the memory there is, the tables cannot grow.
inline ScanEnd store_title(uint64_t offset, uint64_t line_number) {
  if (g_titleCount == UINT32_MAX || !g_titleOffsets.append(offset)) return ScanEnd::NO_OFFSETS;
  if (!g_titleLineNumbers.append(line_number)) {
    g_titleOffsets.drop_last();
    return ScanEnd::NO_LINES;
  }
  ++g_titleCount;
  return ScanEnd::END_OF_FILE;  // stored; the scan goes on
}

// Asks the abandon hook before each read up to read number `upto` that falls on the
// stride (the reads of lines the scan does not look at too); true when it abandons.
struct AbandonPolls {
  const TitleScanHooks& hooks;
  uint64_t stride;
  uint64_t next;  // number of the next read it is asked before

  bool upto(uint64_t read) {
    for (; next <= read; next += stride)
      if (hooks.abandon(hooks.context)) return true;
    return false;
  }
};

// Hands a stored title to the title_found hook.
void tell_found(const TitleScanHooks& hooks, uint64_t offset, uint64_t line_number,
                const char* text, size_t length, bool cr_lf) {
  hooks.title_found(hooks.context, FoundTitle{.count = g_titleCount,
                                              .offset = offset,
                                              .line_number = line_number,
                                              .text = text,
                                              .length = length,
                                              .cr_lf = cr_lf});
}

// The rows the one scan makes, handed over many at a time.
struct Rows {
  static constexpr size_t HAND_OVER = 64 * 1024;
  std::string bytes;
  uint64_t count = 0;

  void add(const TitleScanHooks& hooks, const char* row, size_t length) {
    bytes.append(row, length);
    ++count;
    if (bytes.size() >= HAND_OVER) hand_over(hooks);
  }
  void hand_over(const TitleScanHooks& hooks) {
    if (count > 0) hooks.take_rows(hooks.context, bytes, count);
    bytes.clear();
    count = 0;
  }
};

// The scan for one kind: the kind is fixed at compile time, so its tests are inlined
// into the loop over the lines. The scanner gives only the lines whose deciding byte can
// begin a title (or, for ABC-NET, a board-list marker); every other line fails the rule.
// The thread fields of a row: the title's parent and depth, made by row_end.
struct RowEnd {
  uint32_t parent = NO_PARENT;
  uint32_t depth = 0;
};

// The parent of the title stored last, from its line; false when the threads cannot be
// built and the rows need them.
template <int KIND>
bool add_to_threads(const TitleScanHooks& hooks, ScanThreads& threads, const LinePiece& piece,
                    int old_nifty, RowEnd& end) {
  const ThreadKey key = thread_key(std::string_view(piece.text, piece.length),
                                   LogRules{.kind = KIND, .old_nifty = old_nifty});
  if (!threads.add(&key, 1)) return !hooks.row_end;
  end.parent = threads.parent(threads.count() - 1);
  end.depth = threads.depth(threads.count() - 1);
  return true;
}

// A title's row: its head, its tail, and with threads its end.
void add_row(const TitleScanHooks& hooks, const LinePiece& piece, const RowEnd& end, Rows& rows) {
  char row[ROW_HEAD_MAX + TITLE_ROW_MAX + ROW_END_MAX];
  const FoundTitle title{.count = g_titleCount,
                         .offset = piece.offset,
                         .line_number = piece.line_number,
                         .text = piece.text,
                         .length = piece.length,
                         .cr_lf = piece.cr_lf};
  size_t n = hooks.row_head(hooks.context, g_titleCount - 1, piece.line_number, row);
  n += hooks.row_tail(hooks.context, title, row + n);
  if (hooks.row_end) n += hooks.row_end(hooks.context, end.parent, end.depth, row + n);
  rows.add(hooks, row, n);
}

template <int KIND>
ScanEnd scan_kind(const TitleScanHooks& hooks, int old_nifty, SweepWidth width,
                  RawMatchFinder* finder, Rows* rows, ScanThreads* threads) {
  LineScanner lines(g_logFile, title_wanted_starts(KIND), width, finder);
  LinePiece piece;
  bool in_region = false;
  AbandonPolls polls{.hooks = hooks,
                     .stride = hooks.abandon_stride > 0 ? hooks.abandon_stride : 1,
                     .next = hooks.abandon_stride > 0 ? hooks.abandon_stride : 1};
  for (;;) {
    if (!lines.next(piece)) {
      // The read that finds the end is asked before too.
      if (hooks.abandon && polls.upto(lines.lines_read() + 1)) return ScanEnd::ABANDONED;
      return ScanEnd::END_OF_FILE;
    }
    if (hooks.abandon && polls.upto(piece.line_number)) return ScanEnd::ABANDONED;
    if (KIND == LOG_ABCNET && !abcnet_region_step(piece.text, piece.length, &in_region)) continue;
    if (!piece_is_title<KIND>(piece, old_nifty)) continue;
    if (const ScanEnd e = store_title(piece.offset, piece.line_number); e != ScanEnd::END_OF_FILE)
      return e;
    if (hooks.title_found)
      tell_found(hooks, piece.offset, piece.line_number, piece.text, piece.length, piece.cr_lf);
    RowEnd end;
    if (threads && !add_to_threads<KIND>(hooks, *threads, piece, old_nifty, end))
      return ScanEnd::NO_THREADS;
    if (rows) add_row(hooks, piece, end, *rows);
    if (g_titleCount >= hooks.stop_after) return ScanEnd::STOPPED;
  }
}

ScanEnd scan_by_kind(const LogRules& rules, const TitleScanHooks& hooks, SweepWidth width,
                     RawMatchFinder* finder, ScanThreads* threads) {
  Rows made;
  Rows* rows = hooks.row_tail ? &made : nullptr;
  const ScanEnd e = with_title_kind(rules.kind, [&](auto kind) {
    return scan_kind<decltype(kind)::value>(hooks, rules.old_nifty, width, finder, rows, threads);
  });
  if (rows) rows->hand_over(hooks);
  return e;
}

ScanEnd scan_whole(const LogRules& rules, const TitleScanHooks& hooks, SweepWidth width,
                   ScanThreads* threads) {
  if (!hooks.search) return scan_by_kind(rules, hooks, width, nullptr, threads);
  RawMatchFinder finder(*hooks.search, 0, hooks.raw_max);
  const ScanEnd e = scan_by_kind(rules, hooks, width, &finder, threads);
  if (e == ScanEnd::END_OF_FILE && !g_logFile.error()) finder.reached_end();
  *hooks.raw_matches = std::move(finder.matches());
  hooks.raw_matches->failed = g_logFile.error();
  return e;
}

// The search of each part's messages on its thread, when the scan has a text for it.
const PartSearch* part_search_of(const TitleScanHooks& hooks) {
  return hooks.search ? hooks.part_search : nullptr;
}

// Whether the parts make rows of bytes: the titles' rows, or the lines a search finds.
bool makes_rows(const TitleScanHooks& hooks) {
  const PartSearch* search = part_search_of(hooks);
  return hooks.row_tail || (search && search->lines);
}

// A part waiting for its rows to be taken holds its lines and its rows: with rows to
// make, parts of half the size keep the memory of the parts in flight as it is without.
// A search of each part's messages reads parts of an eighth of the size: each thread
// holds its whole part in memory, and a part in flight the rows of the lines found,
// which for a text found on every line outgrow the part.
ScanSplit rows_split(const TitleScanHooks& hooks, ScanSplit split) {
  if (part_search_of(hooks))
    split.part_size = std::max<uint64_t>(split.part_size / 8, 1);
  else if (makes_rows(hooks))
    split.part_size = std::max<uint64_t>(split.part_size / 2, 1);
  return split;
}

// A scan that searches too runs on more threads, when the machine has them.
ScanSplit search_split(const TitleScanHooks& hooks, ScanSplit split) {
  if (hooks.search && split.search_threads > 0) split.threads = split.search_threads;
  return split;
}

// Joins the parts of a split scan in file order. A part's titles are placed in the
// tables here, and written there by the threads, side by side with the reading of later
// parts; a part is stored here, title by title, when it cannot be placed (the title_found
// hook wants each title, conditional titles are left out, memory runs out, a chunk is
// held whole), once every part before it is in.
class PartJoin {
 public:
  // With threads, the parents are resolved on a thread of their own unless the rows
  // need them.
  PartJoin(const TitleScanHooks& hooks, SplitScan& parts, ScanThreads* threads)
      : hooks_(hooks),
        parts_(parts),
        threads_(threads),
        resolver_(threads && !hooks.row_end && threads->start_resolver()) {}

  // Joins the part next() gave, not finished; END_OF_FILE to go on.
  ScanEnd join(ScannedPart& part) {
    if (hooks_.abandon && hooks_.abandon(hooks_.context)) return ended(ScanEnd::ABANDONED);
    if (part.no_memory) return ended(ScanEnd::NO_OFFSETS);
    if (part.failed) {
      const ScanEnd e = ended(ScanEnd::END_OF_FILE);
      g_logFile.note_read_error();
      if (hooks_.search) hooks_.raw_matches->failed = true;
      return e;
    }
    if (part.empty) return ScanEnd::END_OF_FILE;
    bases_.first_count = placed_;
    bases_.lines_before = lines_before_;
    bases_.in_region = in_region_;
    bases_.store = place(part);
    if (!bases_.store) {
      // Every part before it in first, then its titles one by one.
      if (const ScanEnd e = take_in(); e != ScanEnd::END_OF_FILE) return e;
      if (const ScanEnd e = store_part(part); e != ScanEnd::END_OF_FILE) return e;
    }
    bases_.end_count = placed_;
    if (threads_ && !resolve_parents(part)) return ended(ScanEnd::NO_THREADS);
    lines_before_ += part.reads;
    if (part.region_known) in_region_ = part.region_after;
    if (bases_.store || hooks_.row_tail) {
      parts_.finish(bases_);
      return ScanEnd::END_OF_FILE;
    }
    return stored(part, bases_);
  }

  // Takes in a part handed back and finished.
  ScanEnd take_finished(ScannedPart& part, const PartBases& bases) {
    if (bases.store) {
      g_titleOffsets.commit(bases.end_count);
      g_titleLineNumbers.commit(bases.end_count);
      g_titleCount = bases.end_count;
    }
    if (part.no_memory) return ScanEnd::NO_OFFSETS;
    if (part.row_count > 0) hooks_.take_rows(hooks_.context, part.rows, part.row_count);
    return stored(part, bases);
  }

  // Takes in every part handed back.
  ScanEnd take_in() {
    for (SplitScan::Step step; (step = parts_.next(true)).part;)
      if (const ScanEnd e = take_finished(*step.part, *step.bases); e != ScanEnd::END_OF_FILE)
        return e;
    return ScanEnd::END_OF_FILE;
  }

 private:
  // The scan ends with `e`, with the parts before in the index.
  ScanEnd ended(ScanEnd e) {
    const ScanEnd in = take_in();
    return in != ScanEnd::END_OF_FILE ? in : e;
  }

  // Places every title of the part after those placed before, when it can.
  bool place(const ScannedPart& part) {
    const std::vector<PartTitle>& titles = part.titles;
    if (hooks_.title_found || (part.conditional_titles > 0 && !in_region_)) return false;
    if (titles.size() > UINT32_MAX - placed_) return false;
    const auto offset_at = [&](uint64_t i) { return titles[i - placed_].offset; };
    const auto line_at = [&](uint64_t i) {
      return lines_before_ + titles[i - placed_].line_number;
    };
    if (titles.empty()) {
      bases_.offset_runs.clear();
      bases_.line_runs.clear();
      return true;
    }
    try {
      if (!g_titleOffsets.place(placed_, titles.size(), titles.back().offset, offset_at,
                                bases_.offset_runs) ||
          !g_titleLineNumbers.place(placed_, titles.size(), line_at(placed_ + titles.size() - 1),
                                    line_at, bases_.line_runs))
        return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    placed_ += static_cast<uint32_t>(titles.size());
    return true;
  }

  // The parents of the part's titles stored, from their keys, after those of the parts
  // before (and with row_end their depths, for the rows); false when the threads cannot
  // be built and the rows need them.
  bool resolve_parents(ScannedPart& part) {
    const size_t n = bases_.end_count - bases_.first_count;
    std::vector<ThreadKey>& keys = part.thread_keys;
    if (part.conditional_titles > 0 && !bases_.in_region) {
      // The keys of the titles kept, in place.
      size_t kept = 0;
      for_each_kept_title(part, bases_.in_region,
                          [&](const PartTitle& t, const char*, const char*) {
                            if (kept == n) return false;
                            keys[kept++] = keys[static_cast<size_t>(&t - part.titles.data())];
                            return true;
                          });
    }
    if (resolver_) {
      threads_->hand_over(keys, n);
      return true;
    }
    const size_t from = threads_->count();
    if (!threads_->add(keys.data(), n)) return !hooks_.row_end;
    if (!hooks_.row_end) return true;
    try {
      bases_.parents.resize(n);
      bases_.depths.resize(n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (size_t k = 0; k < n; ++k) {
      bases_.parents[k] = threads_->parent(from + k);
      bases_.depths[k] = threads_->depth(from + k);
    }
    return true;
  }

  // Stores the titles of the part one by one, every part before it taken in.
  ScanEnd store_part(const ScannedPart& part) {
    ScanEnd end = ScanEnd::END_OF_FILE;
    for_each_kept_title(part, in_region_, [&](const PartTitle& t, const char* line, const char*) {
      const uint64_t line_number = lines_before_ + t.line_number;
      const uint64_t offset = t.offset;
      end = store_title(offset, line_number);
      if (end != ScanEnd::END_OF_FILE) return false;
      if (hooks_.title_found) tell_found(hooks_, offset, line_number, line, t.length, t.cr_lf);
      if (g_titleCount < hooks_.stop_after) return true;
      end = ScanEnd::STOPPED;
      return false;
    });
    placed_ = g_titleCount;
    return end;
  }

  // The part's titles are in: its raw matches and the part_stored hook.
  ScanEnd stored(ScannedPart& part, const PartBases& bases) {
    if (hooks_.search)
      append_raw_matches(*hooks_.raw_matches, part.raw, part.start, hooks_.raw_max);
    if (hooks_.part_stored) {
      part.finds.first_index = bases.first_count;
      part.finds.lines_before = bases.lines_before;
      // Rows the threads could not make are made here.
      if (part.finds.searched && hooks_.part_search)
        finish_part_finds(*hooks_.part_search, part.finds);
      hooks_.part_stored(hooks_.context, part.finds);
    }
    return ScanEnd::END_OF_FILE;
  }

  const TitleScanHooks& hooks_;
  SplitScan& parts_;
  ScanThreads* threads_;
  bool resolver_;
  uint32_t placed_ = 0;  // titles stored or placed
  uint64_t lines_before_ = 0;
  bool in_region_ = false;
  PartBases bases_;  // of the part being joined; its memory serves each part
};

// The scan of a large log in parts read side by side, joined here in file order; the
// abandon hook is asked before each part is joined. Nullopt when no thread could start.
std::optional<ScanEnd> scan_in_parts(const LogRules& rules, const TitleScanHooks& hooks,
                                     SweepWidth width, const ScanSplit& split, uint64_t size,
                                     ScanThreads* threads) {
  SplitScan parts(g_logFile, size,
                  SplitScanRequest{.kind = rules.kind,
                                   .old_nifty = rules.old_nifty,
                                   .width = width,
                                   .keep_texts = hooks.title_found != nullptr,
                                   .row_head = hooks.row_head,
                                   .row_tail = hooks.row_tail,
                                   .row_end = threads ? hooks.row_end : nullptr,
                                   .context = hooks.context,
                                   .thread_keys = threads != nullptr,
                                   .parts_come_back = !hooks.title_found || hooks.row_tail,
                                   .search = hooks.search,
                                   .raw_max = hooks.raw_max,
                                   .part_search = part_search_of(hooks)},
                  rows_split(hooks, search_split(hooks, split)));
  if (!parts.started()) return std::nullopt;
  if (hooks.search) *hooks.raw_matches = RawMatches{};
  PartJoin join(hooks, parts, threads);
  for (SplitScan::Step step; (step = parts.next()).part;) {
    const ScanEnd e =
        step.finished ? join.take_finished(*step.part, *step.bases) : join.join(*step.part);
    if (e != ScanEnd::END_OF_FILE) return e;
  }
  return ScanEnd::END_OF_FILE;
}

// Whether the scan splits the log: a large one, wholly wanted.
bool splits(const TitleScanHooks& hooks, const ScanSplit& split, uint64_t size) {
  return split.threads >= 2 && hooks.stop_after == UINT64_MAX && size >= split.min_log_size;
}

}  // namespace

int scan_title_index(const LogRules& rules, const TitleScanHooks& hooks, SweepWidth width,
                     const ScanSplit& split) {
  g_titleCount = 0;
  g_titleOffsets.clear();
  g_titleLineNumbers.clear();
  release_message_threads();
  if (!g_logFile.seek(0)) return TITLE_SCAN_NO_TITLES;
  const uint64_t size = g_logFile.file_size();
  std::optional<ScanThreads> threads;
  if (hooks.threads) threads.emplace(rules, size, hooks.row_end != nullptr);
  ScanThreads* const t = threads ? &*threads : nullptr;
  std::optional<ScanEnd> end;
  if (splits(hooks, split, size)) end = scan_in_parts(rules, hooks, width, split, size, t);
  if (!end) end = scan_whole(rules, hooks, width, t);
  if (t) t->finish(g_titleCount, *end == ScanEnd::END_OF_FILE && !g_logFile.error());
  switch (*end) {
    case ScanEnd::ABANDONED: return TITLE_SCAN_ABANDONED;
    case ScanEnd::NO_OFFSETS: return TITLE_SCAN_NO_OFFSETS;
    case ScanEnd::NO_LINES: return TITLE_SCAN_NO_LINES;
    case ScanEnd::NO_THREADS: return TITLE_SCAN_NO_THREADS;
    case ScanEnd::END_OF_FILE:
      if (g_logFile.error()) return TITLE_SCAN_NO_TITLES;
      break;
    case ScanEnd::STOPPED: break;
  }
  return g_titleCount == 0 ? TITLE_SCAN_NO_TITLES : TITLE_SCAN_DONE;
}
