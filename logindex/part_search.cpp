#include "logindex/part_search.h"

#include <cstring>
#include <new>

#include "logindex/message_search.h"
#include "logindex/split_scan.h"
#include "logindex/title_index.h"

namespace {

// Reads inner message k and records what it finds; true when it holds the text. The
// title's field is made once, at the message's first matching line, and copied for the
// others.
bool search_message_at(TextStream& log, char* buf, const LogRules& rules, const SearchText& text,
                       const PartSearch& how, const std::vector<PartTitle>& titles, uint32_t k,
                       PartFinds& finds) {
  const MessagePlace place{.index = k,
                           .offset = titles[k].offset,
                           .end = titles[k + 1].offset,
                           .line_number = titles[k].line_number};
  size_t title_at = 0, title_length = 0;  // the title field in finds.tails
  return search_message(log, buf, rules, place, text, how.titles_only, [&](const LineMatch& m) {
           if (!how.lines) return false;
           std::string& tails = finds.tails;
           const size_t from = tails.size();
           if (title_length == 0) {
             how.text_field(how.context, m.title, tails);
             tails += '\t';
             title_at = from;
             title_length = tails.size() - from;
           } else {
             tails.append(tails, title_at, title_length);
           }
           how.text_field(how.context, m.line.text, tails);
           tails += '\n';
           finds.lines.push_back(
               {.message = k, .line_number = m.line.line_number, .tail_end = tails.size()});
           return true;
         }) > 0;
}

}  // namespace

void search_part(TextStream& log, const LogRules& rules, const SearchText& text,
                 const PartSearch& how, const std::vector<PartTitle>& titles, RawMatches& raw,
                 size_t raw_max, PartFinds& finds) {
  finds.searched = false;
  finds.finished = false;
  finds.inner = 0;
  finds.messages = 0;
  finds.lines.clear();
  finds.tails.clear();
  if (titles.size() < 2 || raw.failed || raw.found.size() >= raw_max) return;
  for (const PartTitle& t : titles)
    if (t.conditional) return;
  const uint64_t inner_from = titles.front().offset;
  const uint64_t inner_end = titles.back().offset;
  auto handled = static_cast<uint32_t>(titles.size() - 1);
  try {
    // Room for the most tails and their heads, set aside once for the slot: memory that
    // no row fills is never touched, and the rows are never moved as they grow.
    if (how.lines) finds.tails.reserve(how.tails_max + how.tails_max / 2 + PART_TAILS_SLACK);
    char buf[LINE_READ_SIZE];
    std::vector<RawMatch> left;  // the raw matches of the messages left
    uint32_t k = 0;              // the message of the raw match looked at
    uint32_t read = UINT32_MAX;  // the message read last
    for (size_t j = 0; j < raw.found.size(); ++j) {
      const RawMatch& m = raw.found[j];
      if (m.offset < inner_from || m.offset >= inner_end) {
        left.push_back(m);
        continue;
      }
      while (titles[k + 1].offset <= m.offset) ++k;
      if (k == read || !raw_match_may_begin(m, titles[k].offset, rules.kind)) continue;
      if (how.lines && finds.tails.size() >= how.tails_max) {
        // Message k and those after it are left, with their raw matches.
        handled = k;
        left.insert(left.end(), raw.found.begin() + static_cast<ptrdiff_t>(j), raw.found.end());
        break;
      }
      read = k;
      if (search_message_at(log, buf, rules, text, how, titles, k, finds)) ++finds.messages;
    }
    raw.found.swap(left);
  } catch (const std::bad_alloc&) {
    finds.lines.clear();
    finds.tails.clear();
    finds.messages = 0;
    return;
  }
  finds.inner = handled;
  finds.searched = true;
}

bool finish_part_finds(const PartSearch& how, PartFinds& finds) {
  if (finds.finished) return true;
  if (finds.lines.empty()) {
    finds.finished = true;
    return true;
  }
  if (!how.line_head) return false;
  try {
    // The heads, in order, then each tail moved up behind its head, from the last one
    // back: every byte is moved once, to a place at or after its own.
    std::string heads;
    std::vector<size_t> head_ends;
    head_ends.reserve(finds.lines.size());
    for (const PartFinds::Line& line : finds.lines) {
      how.line_head(how.context, uint64_t{finds.first_index} + line.message,
                    finds.lines_before + line.line_number, heads);
      head_ends.push_back(heads.size());
    }
    std::string& rows = finds.tails;
    size_t end = rows.size() + heads.size();
    rows.resize(end);
    for (size_t k = finds.lines.size(); k-- > 0;) {
      const size_t tail_from = k > 0 ? finds.lines[k - 1].tail_end : 0;
      const size_t tail_length = finds.lines[k].tail_end - tail_from;
      const size_t head_from = k > 0 ? head_ends[k - 1] : 0;
      const size_t head_length = head_ends[k] - head_from;
      end -= tail_length;
      std::memmove(rows.data() + end, rows.data() + tail_from, tail_length);
      end -= head_length;
      std::memcpy(rows.data() + end, heads.data() + head_from, head_length);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  finds.lines.clear();
  finds.finished = true;
  return true;
}
