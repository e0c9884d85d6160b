#include "logindex/part_search.h"

#include <new>

#include "logindex/message_search.h"
#include "logindex/split_scan.h"
#include "logindex/title_index.h"

namespace {

// Reads inner message k and records what it finds; true when it holds the text.
bool search_message_at(TextStream& log, char* buf, const LogRules& rules, const SearchText& text,
                       const PartSearch& how, const std::vector<PartTitle>& titles, uint32_t k,
                       PartFinds& finds) {
  const MessagePlace place{.index = k,
                           .offset = titles[k].offset,
                           .end = titles[k + 1].offset,
                           .line_number = titles[k].line_number};
  return search_message(log, buf, rules, place, text, how.titles_only, [&](const LineMatch& m) {
           if (!how.lines) return false;
           how.line_tail(how.context, m.title, m.line.text, finds.tails);
           finds.lines.push_back(
               {.message = k, .line_number = m.line.line_number, .tail_end = finds.tails.size()});
           return true;
         }) > 0;
}

}  // namespace

void search_part(TextStream& log, const LogRules& rules, const SearchText& text,
                 const PartSearch& how, const std::vector<PartTitle>& titles, RawMatches& raw,
                 size_t raw_max, PartFinds& finds) {
  finds.searched = false;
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
