// The title index of the open log: the raw file offset and the line number of every title
// line, in file order. A message is known everywhere by its index here, counted from 0.
//
// Entries 0 to g_titleCount - 1 are valid; offsets and line numbers rise strictly with
// the index. Line numbers count reads of at most 510 bytes (a longer physical line counts
// once per piece), from 1 for the first line. The log itself is never held in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logindex/line_start_sweep.h"
#include "logindex/part_search.h"
#include "logindex/raw_matches.h"
#include "logindex/title_rules.h"

// First capacity of each table, reserved at start-up; the tables grow as a log needs.
constexpr uint32_t MAX_TITLES = 10000;
// Buffer size of every line read from a log: at most 510 bytes and a terminating zero.
constexpr size_t LINE_READ_SIZE = 511;

// A table of 64-bit values that rise with the index (the offsets or the line numbers of
// the titles), at about 4 bytes per entry, so that a log of any size indexes whole.
//
// Entries live in chunks of CHUNK_ENTRIES: a chunk holds the value of its first entry as
// a 64-bit base and every entry as its 32-bit step from that base. A chunk whose entries
// lie more than 4 GiB apart (titles far apart in a huge sparse log) is held as full
// 64-bit values instead, so every value is exact whatever its size. Growing never moves
// entries and never needs twice the memory; an entry is reached with a shift and a mask.
//
// Contract for writers: append() values in index order; each value is at least the one
// before (the steps are taken from the chunk's base). clear() empties the table and keeps
// its memory for the next log.
//
// The steps of the chunks after the first SMALL_CHUNKS lie in blocks of 2 MiB that the
// kernel is asked to back with huge pages: a table of millions of titles then takes a
// page fault per 2 MiB instead of per 4 KiB, and a small one stays small.
class TitleTable {
 public:
  static constexpr unsigned CHUNK_BITS = 14;
  static constexpr uint32_t CHUNK_ENTRIES = uint32_t{1} << CHUNK_BITS;
  static constexpr size_t HUGE_BLOCK = 2 * 1024 * 1024;
  static constexpr size_t CHUNKS_PER_BLOCK = HUGE_BLOCK / (CHUNK_ENTRIES * sizeof(uint32_t));
  static constexpr size_t SMALL_CHUNKS = 2 * CHUNKS_PER_BLOCK;

  // Entry i, for i below size().
  uint64_t operator[](uint64_t i) const {
    const Chunk& c = chunks_[i >> CHUNK_BITS];
    const uint64_t j = i & (CHUNK_ENTRIES - 1);
    return c.wide ? c.wide[j] : c.base + c.steps[j];
  }
  uint64_t size() const { return size_; }
  // Entries that fit in the chunks held now.
  uint64_t capacity() const { return uint64_t{chunks_.size()} * CHUNK_ENTRIES; }
  // Adds `value` as entry size(); false when memory runs out (the table is unchanged).
  // Within a begun chunk of steps (nearly every entry) it is one store, made here.
  bool append(uint64_t value) {
    const uint64_t j = size_ & (CHUNK_ENTRIES - 1);
    if (j != 0 && last_steps_ && value >= last_base_ && value - last_base_ <= UINT32_MAX) {
      last_steps_[j] = static_cast<uint32_t>(value - last_base_);
      ++size_;
      return true;
    }
    return append_to_chunk(value);
  }
  // Makes room for at least n entries; false when memory runs out (nothing is lost).
  bool reserve(uint64_t n);

  // Entries that other threads write, placed first here: a run is a stretch of entries
  // within one chunk held in steps, with its steps' memory and the chunk's base.
  struct Run {
    uint64_t first = 0;  // index of the run's first entry
    uint64_t count = 0;
    uint32_t* steps = nullptr;  // steps[0] is entry `first`
    uint64_t base = 0;
    void put(uint64_t i, uint64_t value) const {
      steps[i - first] = static_cast<uint32_t>(value - base);
    }
  };
  // Places entries [from, from + n), whose values rise from value_at(from) to `last`,
  // into `runs` (in index order): room is made and the bases of the chunks that begin
  // there are set, so that each entry can be written by put() on any thread. The entries
  // up to `from` are appended, committed or placed already; none is added yet. False
  // when memory runs out or a value would not fit in steps: append them then, one by one.
  template <typename ValueAt>
  bool place(uint64_t from, uint64_t n, uint64_t last, ValueAt value_at, std::vector<Run>& runs);
  // The placed entries below `size` are written: they are the table's now.
  void commit(uint64_t size);
  // Removes the last entry (there must be one).
  void drop_last() { --size_; }
  // No entries; the chunks stay for the next log.
  void clear();
  // Gives back every chunk.
  void release();

 private:
  struct Chunk {
    uint64_t base = 0;                      // value of the chunk's first entry
    uint32_t* steps = nullptr;              // value - base of each entry
    std::unique_ptr<uint32_t[]> own_steps;  // their memory, unless a huge block holds it
    std::unique_ptr<uint64_t[]> wide;       // when set, instead of steps: each value whole
  };
  struct FreeBlock {
    void operator()(void* p) const;
  };
  bool add_chunk();
  bool widen(Chunk& c, uint64_t filled);
  bool append_to_chunk(uint64_t value);
  std::vector<Chunk> chunks_;
  std::vector<std::unique_ptr<void, FreeBlock>> blocks_;  // the huge blocks, in order
  uint64_t size_ = 0;
  // The steps and base of the chunk of the last entry, when it is held in steps.
  uint32_t* last_steps_ = nullptr;
  uint64_t last_base_ = 0;
};

template <typename ValueAt>
bool TitleTable::place(uint64_t from, uint64_t n, uint64_t last, ValueAt value_at,
                       std::vector<Run>& runs) {
  runs.clear();
  if (n == 0) return true;
  if (from + n < from || !reserve(from + n)) return false;
  const Chunk& head = chunks_[from >> CHUNK_BITS];
  const bool starts_chunk = (from & (CHUNK_ENTRIES - 1)) == 0;
  const uint64_t first = value_at(from);
  const uint64_t base = starts_chunk ? first : head.base;
  // The values rise, so the last one is the farthest from any base they are stepped from.
  if ((!starts_chunk && head.wide) || first < base || last < first || last - base > UINT32_MAX)
    return false;
  for (uint64_t i = from; i < from + n;) {
    Chunk& c = chunks_[i >> CHUNK_BITS];
    const uint64_t j = i & (CHUNK_ENTRIES - 1);
    if (j == 0) {
      c.wide.reset();
      c.base = value_at(i);
    }
    const uint64_t count = std::min<uint64_t>(CHUNK_ENTRIES - j, from + n - i);
    runs.push_back(Run{.first = i, .count = count, .steps = c.steps + j, .base = c.base});
    i += count;
  }
  return true;
}

extern TitleTable g_titleOffsets;      // raw byte offset of the first byte of title line i
extern TitleTable g_titleLineNumbers;  // line number of title line i
extern uint32_t g_titleCount;          // number of valid entries, the size of both tables
extern char g_textBuf[256];            // shared text buffer (title texts, progress counter)

// Reserves the first MAX_TITLES entries of both tables at start-up, offsets first.
// False when memory runs out (the viewer then ends with error 4); *failed_table, when
// given, is then 1 for the offset table and 2 for the line-number table.
bool alloc_title_index(int* failed_table = nullptr);
void free_title_index();

// A title as the scan stores it, handed to the title_found hook: its index entry, and its
// line where it lies in the read buffer, `length` bytes as one read of the log gives them
// (the line end last; no terminating zero). The text is valid only during the call.
struct FoundTitle {
  uint32_t count;  // g_titleCount with this title stored: the title's index + 1
  uint64_t offset;
  uint64_t line_number;
  const char* text;
  size_t length;
  bool cr_lf;  // the line ends in CR LF, and text[length - 1] is the CR
};

// Most bytes row_tail makes of one title, and row_head of its index and line number.
constexpr size_t TITLE_ROW_MAX = 2048;
constexpr size_t ROW_HEAD_MAX = 64;
// Most bytes row_end makes of a title's parent and depth.
constexpr size_t ROW_END_MAX = 64;

struct TitleScanHooks {
  // Polled before a line is read, once every `abandon_stride` reads (the first time
  // before read number `abandon_stride`); true abandons the scan (result -1).
  bool (*abandon)(void* context) = nullptr;
  uint32_t abandon_stride = 1;
  // Called after each title is stored.
  void (*title_found)(void* context, const FoundTitle& title) = nullptr;
  // With row_tail, each stored title is made into a row of bytes: row_head's of its index
  // (count - 1) and line number, then row_tail's of the rest of it, written to out. Both
  // run on any thread and may only read the context and the globals the scan reads.
  // row_tail runs as the title is found (in a split scan, on the thread that reads its
  // part, where count and line_number are not known yet: they are 0), and row_head once
  // they are. take_rows is handed the rows in file order on this thread, those of many
  // titles at a time with their count; it may keep them, swapping a string of its own
  // (empty, its memory to be used again) into `rows`.
  size_t (*row_head)(const void* context, uint64_t index, uint64_t line_number,
                     char* out) = nullptr;
  size_t (*row_tail)(const void* context, const FoundTitle& title, char* out) = nullptr;
  void (*take_rows)(void* context, std::string& rows, uint64_t count) = nullptr;
  // With threads and rows, each row ends with row_end's of the title's parent and depth
  // (NO_PARENT and 0 for a message that starts a thread), after its tail; it runs on any
  // thread, as row_tail does.
  size_t (*row_end)(const void* context, uint32_t parent, uint32_t depth, char* out) = nullptr;
  void* context = nullptr;
  // The scan builds the message threads too (g_titleParents, logindex/message_threads.h),
  // from each title's line as it is read: the same parents build_message_threads gives,
  // for 4 bytes a title and no second pass over the log. Without it, and after a scan
  // that did not end done, g_titleParents is empty. When memory runs out for them, they
  // are left out, or with row_end the scan ends with TITLE_SCAN_NO_THREADS.
  bool threads = false;
  // The scan ends, as done, once this many titles are stored: a reader of the first
  // titles needs no more of the log.
  uint64_t stop_after = UINT64_MAX;
  // With a search text, the scan also finds its raw matches (logindex/raw_matches.h) in
  // the same sweep, at most raw_max of them, into *raw_matches: the log is read once.
  const SearchText* search = nullptr;
  RawMatches* raw_matches = nullptr;
  size_t raw_max = 0;
  // With a search text, a split scan may search the inner messages of each part on the
  // thread that reads it (logindex/part_search.h); their raw matches are then not
  // stored.
  const PartSearch* part_search = nullptr;
  // Called after each part of a split scan is stored (never by the one scan): the titles
  // and raw matches stored so far are final, and g_logFile may be read meanwhile (the
  // parts are read through streams of their own). The hook may take raw matches out of
  // *raw_matches; at most raw_max are held there at a time. `finds` is what the part's
  // thread found in its inner messages, its first_index and lines_before set.
  void (*part_stored)(void* context, const PartFinds& finds) = nullptr;
};

// How a scan may split a large log into parts that threads read side by side
// (logindex/split_scan.h); the index is the same either way.
struct ScanSplit {
  unsigned threads = 0;         // threads that read parts; below 2, no split
  unsigned search_threads = 0;  // the same for a scan with a search text (0: threads)
  uint64_t part_size = 0;       // bytes from one part's first byte to the next one's
  uint64_t min_log_size = 0;    // a smaller log is read by the one scan
};
// The split for this machine: a thread for each processor this process may run on, at
// most six (more gain nothing: the memory's pace is then the limit), or twelve for a scan
// that also searches (which does twice the work of a byte), parts of 2 MiB, logs of 8 MiB
// or more.
ScanSplit machine_scan_split();

// Results of scan_title_index.
constexpr int TITLE_SCAN_DONE = 0;        // the file was read (to stop_after); titles found
constexpr int TITLE_SCAN_NO_TITLES = 1;   // no title found, or a read failed
constexpr int TITLE_SCAN_ABANDONED = -1;  // abandoned through the hook
constexpr int TITLE_SCAN_NO_OFFSETS = 2;  // the offset table could not grow
constexpr int TITLE_SCAN_NO_LINES = 3;    // the line-number table could not grow
constexpr int TITLE_SCAN_NO_THREADS = 4;  // the threads, asked for with row_end, could not

// Scans g_logFile from offset 0 by `rules` and refills the index: every
// title line of the file, whatever its size. Lines are those of reads of at most 510
// bytes (LINE_READ_SIZE); they are looked at where they lie in the stream's read buffer,
// and only those a one-pass sweep of each block finds may begin a title. `width` picks
// the sweep (the widest the processor has; the byte-by-byte one gives the same index).
// After TITLE_SCAN_ABANDONED, TITLE_SCAN_NO_OFFSETS or TITLE_SCAN_NO_LINES the index
// holds the titles found before the scan ended.
// A log of split.min_log_size bytes or more, wanted whole (no stop_after), is read in
// parts by split.threads threads side by side; the hooks are called on this thread alone,
// the abandon hook then before each part is stored (a part is about split.part_size bytes)
// instead of every abandon_stride reads.
int scan_title_index(const LogRules& rules, const TitleScanHooks& hooks,
                     SweepWidth width = SweepWidth::WIDEST,
                     const ScanSplit& split = machine_scan_split());
