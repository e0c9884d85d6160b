// The title index of the open log: the raw file offset and the line number of every title
// line, in file order. A message is known everywhere by its index here, counted from 0.
//
// Entries 0 to g_titleCount - 1 are valid; offsets and line numbers rise strictly with
// the index. Line numbers count reads of at most 510 bytes (a longer physical line counts
// once per piece), from 1 for the first line. The log itself is never held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "logindex/title_rules.h"

// First capacity of each table. The tables grow as a log needs, about 4 bytes per entry.
constexpr uint32_t MAX_TITLES = 10000;
// Buffer size of every line read from a log: at most 510 bytes and a terminating zero.
constexpr size_t LINE_READ_SIZE = 511;

// A table of 32-bit entries that grows in fixed chunks: growing never moves entries and
// never needs twice the memory, and an entry is reached with a shift and a mask.
class TitleTable {
 public:
  static constexpr unsigned CHUNK_BITS = 14;
  static constexpr uint32_t CHUNK_ENTRIES = uint32_t{1} << CHUNK_BITS;

  uint32_t& operator[](uint32_t i) { return chunks_[i >> CHUNK_BITS][i & (CHUNK_ENTRIES - 1)]; }
  uint32_t operator[](uint32_t i) const {
    return chunks_[i >> CHUNK_BITS][i & (CHUNK_ENTRIES - 1)];
  }
  uint64_t capacity() const { return uint64_t{chunks_.size()} * CHUNK_ENTRIES; }
  // Makes room for at least n entries; false when memory runs out (nothing is lost).
  bool reserve(uint64_t n);
  // Gives back every chunk.
  void release();

 private:
  std::vector<std::unique_ptr<uint32_t[]>> chunks_;
};

extern TitleTable g_titleOffsets;      // raw byte offset of the first byte of title line i
extern TitleTable g_titleLineNumbers;  // line number of title line i
extern uint32_t g_titleCount;          // number of valid entries
extern char g_textBuf[256];            // shared text buffer (title texts, progress counter)

// Reserves the first MAX_TITLES entries of both tables at start-up, offsets first.
// False when memory runs out (the viewer then ends with error 4); *failed_table, when
// given, is then 1 for the offset table and 2 for the line-number table.
bool alloc_title_index(int* failed_table = nullptr);
void free_title_index();

struct TitleScanHooks {
  // Polled before a line is read, once every `abandon_stride` reads (the first time
  // before read number `abandon_stride`); true abandons the scan (result -1).
  bool (*abandon)(void* context) = nullptr;
  uint32_t abandon_stride = 1;
  // Called after each title is stored, with the new g_titleCount.
  void (*title_found)(void* context, uint32_t count) = nullptr;
  void* context = nullptr;
  // A title line at or beyond this raw offset cannot be stored (offsets are 32-bit): the
  // scan stops before it and keeps the titles found so far. Tests lower it.
  uint64_t offset_limit = uint64_t{1} << 32;
  // When not null, set to true if the scan stopped before the end of the file at
  // offset_limit or because the tables could not grow, false otherwise.
  bool* incomplete = nullptr;
};

// Scans g_logFile from offset 0 by the rules of g_kind and refills the index.
// 0: titles found (the whole file was read, or the scan stopped early as `incomplete`
// says); 1: no title found, or a read failed; -1: abandoned through the hook.
int scan_title_index(const TitleScanHooks& hooks);
