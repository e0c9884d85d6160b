// A search of the messages of one part of a split scan (logindex/split_scan.h), made on
// the thread that read the part while its bytes are still in that processor's cache.
//
// The thread holds its whole part in memory (logindex/split_scan.h), and the messages are
// read from there. The inner messages of a part are those whose title line and end both
// lie in it: every one but the last, whose end lies in a later part. The bytes before the
// part's first title belong to a message that began earlier. Both are left to the
// joining thread.
// The inner messages are searched only when the part's raw matches are whole and every
// title of it is one (none is conditional): a message is read when one of its raw
// matches may begin a match, as MessageSearch reads it, and its raw matches are then
// taken out of the part's, so that only those of the messages left remain. Once the
// tails of a part's lines pass PartSearch::tails_max bytes, the messages after are left
// too: the parts in flight then hold a bounded amount of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logindex/raw_matches.h"
#include "logopen/log_kind.h"
#include "text/search_text.h"
#include "text/text_stream.h"

struct PartTitle;

constexpr size_t PART_TAILS_MAX = 1024 * 1024;
// What the lines of one message may add to the tails past PART_TAILS_MAX, most often.
constexpr size_t PART_TAILS_SLACK = 64 * 1024;

// What a caller asks of the search of each part.
struct PartSearch {
  bool titles_only = false;  // look at the titles alone
  bool lines = false;        // make each matching line's row; else count the messages
  // Appends a Shift-JIS text (a message's title, a line) to `out` as a field of a row. It
  // runs on the reading threads and may only read the context. A message's title is made
  // once, however many of its lines hold the text.
  void (*text_field)(const void* context, std::string_view sjis, std::string& out) = nullptr;
  // Appends the head of a matching line's row (what comes before its title field) of the
  // message `index` and the line `line_number` to `out`. It runs on any thread once the
  // part is stored (finish_part_finds) and may only read the context.
  void (*line_head)(const void* context, uint64_t index, uint64_t line_number,
                    std::string& out) = nullptr;
  const void* context = nullptr;
  size_t tails_max = PART_TAILS_MAX;
};

// The lines of a part's inner messages that hold the text, in order.
struct PartFinds {
  bool searched = false;  // the first `inner` messages were searched
  uint32_t inner = 0;     // all of the inner ones, or those before the tails grew long
  uint64_t messages = 0;  // of them, those that hold the text
  struct Line {
    uint32_t message = 0;      // from the part's first title
    uint64_t line_number = 0;  // from the part's start, as its titles count
    size_t tail_end = 0;       // where its tail ends in `tails`
  };
  std::vector<Line> lines;  // with PartSearch::lines
  // Each line's tail (its title field, a TAB, its line field and the LF), in order.
  std::string tails;
  // Set by the joining thread once the part is stored: the index of its first title, and
  // the reads of the parts before.
  uint32_t first_index = 0;
  uint64_t lines_before = 0;
  // Set by finish_part_finds: `tails` holds the rows of the lines (each head and tail),
  // in order, and `lines` is empty.
  bool finished = false;
};
// Searches the inner messages of a part (its titles, in order, and its raw matches) of a
// log read by `rules`, on the calling thread through `log`, a stream of its own; `raw_max` is the
// most raw matches a part holds. Leaves `finds` unsearched, and `raw` as it was, when the part may
// not be searched here, or memory runs out.
void search_part(TextStream& log, const LogRules& rules, const SearchText& text,
                 const PartSearch& how, const std::vector<PartTitle>& titles, RawMatches& raw,
                 size_t raw_max, PartFinds& finds);

// Makes the rows of the lines the part's search found, once its first_index and
// lines_before are set, on any thread: each line's head (PartSearch::line_head) goes
// before its tail, in the tails' own memory. Sets `finished`; false, with the finds
// unfinished, when memory runs out.
bool finish_part_finds(const PartSearch& how, PartFinds& finds);
