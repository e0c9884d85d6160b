// The title scan of a large log split into parts that threads of their own read side by
// side, each through a stream of its own, so that reading the log is not bound to the
// pace of one processor. The caller joins the parts in file order on its own thread.
//
// Contract:
// - Part k holds the lines that begin in bytes [k * part_size, (k + 1) * part_size), each
//   whole: it runs from the first of them to the first line start at or after the next
//   part's first byte (the file's end when none comes). A part where no line begins is
//   empty: it holds nothing, not even reads.
// - A part holds the titles the one scan (scan_title_index) finds in its bytes, each
//   with its line number counted from the part's start (1 for its first read), and the
//   number of reads its lines take: the line numbers of the file are those of the parts
//   before added. Nothing from the first 1Ah on is looked at.
// - An ABC-NET part that begins before it knows whether it lies in the board-list region
//   marks the titles it finds before it knows as conditional: they are titles only when
//   the part before left the region open. region_known tells whether the part's own lines
//   decide the region after it (region_after), else it is the one before it.
// - With a search text, a part holds the raw matches (logindex/raw_matches.h) of its
//   bytes too, found in the same sweep; with part_search, the thread then searches the
//   part's inner messages (logindex/part_search.h), and the part holds the raw matches
//   of the others alone. Its stream then holds the whole part, read at once, so that the
//   messages are read from memory; a part handed back then has its lines' rows made
//   too (finish_part_finds), once its bases are known.
// - With thread_keys, a part holds each title's thread key (logindex/message_threads.h),
//   made from the line as it is read; the caller resolves the parents in file order.
// - next() gives the parts in order and waits for each, valid until the next call. The
//   caller may hand the part back with its bases (finish): the threads then write its
//   titles into the runs the caller placed in the tables, and make its rows (with
//   row_tail), and next() gives the part again, in the order handed back, as finished.
// - The threads stop when the object is destroyed, and no part is read past one that met
//   a 1Ah or failed. Every thread runs with every signal blocked.
// - Threads: split.threads readers (below 2, or none started, no split: the caller reads
//   the log by the one scan on its own thread, and no thread runs). A wait begins with a
//   spin of at most 50 µs only where the caller waits on each part's rows or finds (a
//   search) and every reader and the caller have a processor of their own; every other
//   wait sleeps on a condition variable.
//
// Who owns a part's slot, by its state. "Owner" alone reads and writes the slot's result
// and bases, without the lock; every change of state (and of `part`) is made under
// mutex_, and is the owner's to make:
//   state          owner (fields)                     next state, made by
//   FREE           nobody (memory kept for reuse)     FILLING: a reader that claimed part
//                                                     `part` (next_to_read_)
//   FILLING        that reader                        READY: the same reader, notifies
//                                                     ready_
//   READY          the caller, once next() gave it    FREE: next(), at the next call
//                  (given_); before that nobody       (free_slot, which wakes the reader
//                                                     that claimed the slot's next part),
//                                                     or FINISH_WANTED: finish(), which
//                                                     swaps the bases in under the lock
//   FINISH_WANTED  nobody                             FINISHING: any reader (the earliest
//                                                     part first); finish() wakes one
//   FINISHING      that reader; it also writes the    FINISHED: the same reader, notifies
//                  placed runs of g_titleOffsets and  ready_
//                  g_titleLineNumbers (bases.store)
//   FINISHED       the caller, once next() gave it    FREE: next(), at the next call
//                  (finished_given_)
// mutex_ guards every slot's state and part, each reader's waiting and claimed, stopping_,
// text_end_, next_to_read_, next_part_, given_, finished_given_, in_flight_ and over_. The atomics
// are written under it and read without it: events_ and handed_back_ by a spinning thread (a change
// seen early only ends the spin; the state is then read under the lock), count_guess_
// and lines_guess_ by a reader that sizes the room for row heads (a guess: a wrong one
// makes the rows the slower way, never wrong rows).
// Globals the readers touch: none is read. They read the log through descriptors of
// their own (opened from g_logFile by the constructor, on the caller's thread), and
// write title entries only into the memory of g_titleOffsets and g_titleLineNumbers that
// the caller placed for the part (TitleTable::place), which nothing reads until the
// caller commits it after the part is FINISHED. The hooks they call (row_head,
// row_tail, PartSearch::line_tail) may read only their context, which the caller does
// not change while the scan runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logindex/line_start_sweep.h"
#include "logindex/message_threads.h"
#include "logindex/part_search.h"
#include "logindex/raw_matches.h"
#include "logindex/title_index.h"
#include "text/search_text.h"
#include "text/text_stream.h"

struct PartTitle {
  uint64_t offset = 0;       // raw offset of the title line
  uint64_t line_number = 0;  // from the part's start
  uint16_t length = 0;       // the bytes a read of the line stores
  uint16_t tail_length = 0;  // the bytes of its row's tail, with row_tail
  bool cr_lf = false;        // the line ends in CR LF
  bool conditional = false;  // a title only when the part begins in the board-list region
};

struct ScannedPart {
  bool empty = false;  // no line begins in the part's bytes
  uint64_t start = 0;  // raw offset of the part's first line
  uint64_t end = 0;    // raw offset where the next part that is not empty begins
  std::vector<PartTitle> titles;
  // With keep_texts: each title's line (its length bytes), in order.
  std::string texts;
  uint64_t reads = 0;
  bool region_known = false;
  bool region_after = false;
  uint64_t conditional_titles = 0;  // of the titles, those marked conditional
  bool end_marker = false;          // the log's text ends with a 1Ah in this part
  bool failed = false;              // a read failed
  bool no_memory = false;           // the part's lists could not grow
  RawMatches raw;                   // with a search text
  PartFinds finds;                  // with part_search: its inner messages searched
  // With row_tail: each title's row tail (its tail_length bytes), in order, in the first
  // tails_length bytes (the tails are made in place, in room made ahead), each after
  // head_room bytes left for its row's head.
  std::string tails;
  size_t tails_length = 0;
  size_t head_room = 0;
  std::string rows;  // with row_tail: the rows of the titles stored
  uint64_t row_count = 0;
  std::vector<ThreadKey> thread_keys;  // with thread_keys: each title's, in order
};

// What the caller stored before a part, and what the threads are to do with it: its
// titles' indexes and line numbers follow from these.
struct PartBases {
  uint32_t first_count = 0;   // titles stored before the part
  uint32_t end_count = 0;     // titles stored with it
  uint64_t lines_before = 0;  // reads of the parts before
  bool in_region = false;     // the part begins in the board-list region
  // The threads write every title of the part into these runs of the offset and the
  // line-number tables (TitleTable::place), which cover the same indexes.
  bool store = false;
  std::vector<TitleTable::Run> offset_runs;
  std::vector<TitleTable::Run> line_runs;
  // With row_end: the parent and the depth of each title stored, in order, for the ends
  // of their rows.
  std::vector<uint32_t> parents;
  std::vector<uint32_t> depths;
};

// Calls each(title, line, tail) for the titles of `part` in order, leaving out the
// conditional ones unless the part begins in the board-list region (in_region), until it
// returns false; false then. `line` is the title's line, or null when the part keeps no
// texts; `tail` its row's tail, or null when the part keeps none.
template <typename Each>
bool for_each_kept_title(const ScannedPart& part, bool in_region, Each each) {
  const char* text = part.texts.empty() ? nullptr : part.texts.data();
  const char* tails = part.tails_length == 0 ? nullptr : part.tails.data();
  for (const PartTitle& t : part.titles) {
    const char* line = text;
    const char* tail = tails ? tails + part.head_room : nullptr;
    if (text) text += t.length;
    if (tails) tails += part.head_room + t.tail_length;
    if (t.conditional && !in_region) continue;
    if (!each(t, line, tail)) return false;
  }
  return true;
}

struct SplitScanRequest {
  int kind = 0;
  int old_nifty = 0;
  SweepWidth width = SweepWidth::WIDEST;
  bool keep_texts = false;  // each part keeps its title lines
  // Make each title's row: its tail as it is found, its head and the whole row once
  // the part is stored (TitleScanHooks::row_head and row_tail).
  size_t (*row_head)(const void* context, uint64_t index, uint64_t line_number,
                     char* out) = nullptr;
  size_t (*row_tail)(const void* context, const FoundTitle& title, char* out) = nullptr;
  // With row_tail, what follows each tail once the part is stored: the title's thread
  // fields from its parent and depth (the bases' parents and depths).
  size_t (*row_end)(const void* context, uint32_t parent, uint32_t depth, char* out) = nullptr;
  const void* context = nullptr;
  bool thread_keys = false;  // each part keeps its titles' thread keys
  // The caller hands most parts back to finish (TitleScanHooks: no title_found, or rows).
  bool parts_come_back = false;
  const SearchText* search = nullptr;       // each part finds its raw matches too
  size_t raw_max = 0;                       // at most this many a part
  const PartSearch* part_search = nullptr;  // and searches its inner messages
};

class SplitScan {
 public:
  // Starts the threads on `log` (a reading stream, which is not moved), `size` bytes.
  SplitScan(const TextStream& log, uint64_t size, const SplitScanRequest& request,
            const ScanSplit& split);
  ~SplitScan();
  SplitScan(const SplitScan&) = delete;
  SplitScan& operator=(const SplitScan&) = delete;

  // False when no thread could be started: the log is then to be read by the one scan.
  bool started() const { return !threads_.empty(); }
  // The next part read, or the next part handed back and finished (the caller may take
  // its rows); no part after the last one (the file's end, a 1Ah, a failed part) and the
  // parts handed back. With finished_only, only the parts handed back are given, and the
  // part given last as read stays valid.
  struct Step {
    ScannedPart* part = nullptr;
    bool finished = false;
    const PartBases* bases = nullptr;  // as handed back, when finished
  };
  Step next(bool finished_only = false);
  // Hands the part next() gave last, not yet finished, back to the threads, with its
  // bases (swapped with what the part held before, so their memory serves again).
  void finish(PartBases& bases);

 private:
  struct Slot {
    enum class State { FREE, FILLING, READY, FINISH_WANTED, FINISHING, FINISHED };
    State state = State::FREE;
    uint64_t part = 0;  // the part it holds, or the one that may fill it next (FREE)
    PartBases bases;
    ScannedPart result;
  };
  Slot& slot(uint64_t k) { return slots_[k % slots_.size()]; }
  // Frees the slot of a part the caller is done with.
  void free_slot(uint64_t k);
  // The slot of the part handed back to finish: part `own` if it is, else the earliest;
  // null when none is.
  Slot* finish_wanted(uint64_t own);
  // Waits under `lock` for a slot to become READY or FINISHED.
  void wait_for_event(std::unique_lock<std::mutex>& lock);
  void read_parts(TextStream stream, size_t reader);
  void read_part(TextStream& stream, uint64_t k, ScannedPart& out) const;
  void finish_part(Slot& s) const;
  // Puts each row's head in the room left before its tail, when every head fills it
  // exactly: the tails are then the rows, moved to part.rows. False when they are not.
  bool fill_head_room(ScannedPart& part, const PartBases& b) const;

  const TextStream& log_;
  uint64_t size_;
  SplitScanRequest request_;
  uint64_t part_size_;
  uint64_t part_count_;
  bool spin_;  // waits begin with a moment's spin
  // Four for each thread (two with rows to make or the rows of the lines a search finds,
  // which take more memory): part k goes to slot k % slots. Threads that have read parts
  // the caller has not yet stored go on with later ones, so one thread slowed down holds
  // the others back less. A search keeps four: its parts' lines are bounded
  // (PART_TAILS_MAX), and its threads, more of them, are held back by one slow one the
  // sooner the fewer parts they may read ahead.
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a slot became READY or FINISHED
  // Counted under the lock, read without it by threads that spin a moment instead of
  // sleeping: slots that became READY or FINISHED, and parts handed back.
  std::atomic<uint64_t> events_{0};
  std::atomic<uint64_t> handed_back_{0};
  // The index and line number before the part handed back last: the heads of later
  // parts' rows are most often as long as a head of these.
  std::atomic<uint64_t> count_guess_{0};
  std::atomic<uint64_t> lines_guess_{0};
  bool stopping_ = false;
  uint64_t text_end_ = UINT64_MAX;  // first part that is not to be read: one met the end
  uint64_t next_to_read_ = 0;       // the part a thread takes next
  uint64_t next_part_ = 0;          // the part next() gives next as read
  static constexpr uint64_t NONE = UINT64_MAX;
  // A reader's wait: each reader sleeps on a condition of its own, so that freeing a slot
  // wakes only the reader that claimed the part it takes next, and a part handed back
  // one reader; waking them all would cost every reader a wake-up per part.
  struct Reader {
    std::condition_variable wake;  // its slot became FREE, a part to finish, or stopping
    bool waiting = false;          // asleep on wake (under mutex_)
    uint64_t claimed = NONE;       // the part it waits to read, NONE when none is left
  };
  std::vector<Reader> readers_;     // one a thread, made before they start
  uint64_t given_ = NONE;           // the part given last, to be freed unless handed back
  uint64_t finished_given_ = NONE;  // the part given last as finished, to be freed
  std::deque<uint64_t> in_flight_;  // the parts handed back, in order
  bool over_ = false;
  std::vector<std::thread> threads_;
};
