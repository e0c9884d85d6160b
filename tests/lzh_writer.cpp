#include "tests/lzh_writer.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int NC = 510;  // literals, then match lengths 3..256
constexpr int NT = 19;   // code lengths 0..16 of the literal table, and the zero runs
constexpr int NP = 14;   // position classes for an 8 KiB window
constexpr int CBIT = 9, TBIT = 5, PBIT = 4;
constexpr int MAX_LEN = 16;
constexpr int MIN_MATCH = 3, MAX_MATCH = 256;
constexpr int WINDOW = 8192;
constexpr size_t BLOCK_CODES = 4096;

class BitWriter {
 public:
  void put(uint32_t value, int bits) {
    for (int k = bits - 1; k >= 0; --k) {
      acc_ = static_cast<uint8_t>(static_cast<uint32_t>(acc_) << 1 | (value >> k & 1));
      if (++count_ == 8) {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        count_ = 0;
      }
    }
  }
  std::string finish() {
    if (count_ > 0) put(0, 8 - count_);
    return out_;
  }

 private:
  std::string out_;
  uint8_t acc_ = 0;
  int count_ = 0;
};

// Huffman code lengths for `freq`, none longer than MAX_LEN; unused symbols get 0. With
// counts too skewed for the limit, the counts are halved until the code fits.
std::vector<int> code_lengths(std::vector<uint32_t> freq) {
  const size_t n = freq.size();
  std::vector<int> len(n, 0);
  for (;;) {
    struct Node {
      uint64_t weight;
      int left, right;  // -1 for a leaf
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (size_t s = 0; s < n; ++s)
      if (freq[s] > 0) {
        nodes.push_back({freq[s], -1, static_cast<int>(s)});
        queue.emplace(freq[s], static_cast<int>(nodes.size() - 1));
      }
    if (nodes.size() < 2) return len;
    while (queue.size() > 1) {
      auto [wa, a] = queue.top();
      queue.pop();
      auto [wb, b] = queue.top();
      queue.pop();
      nodes.push_back({wa + wb, a, b});
      queue.emplace(wa + wb, static_cast<int>(nodes.size() - 1));
    }
    std::fill(len.begin(), len.end(), 0);
    int deepest = 0;
    std::vector<std::pair<int, int>> stack = {{queue.top().second, 0}};
    while (!stack.empty()) {
      auto [at, depth] = stack.back();
      stack.pop_back();
      if (nodes[static_cast<size_t>(at)].left < 0) {
        len[static_cast<size_t>(nodes[static_cast<size_t>(at)].right)] = depth;
        deepest = std::max(deepest, depth);
      } else {
        stack.emplace_back(nodes[static_cast<size_t>(at)].left, depth + 1);
        stack.emplace_back(nodes[static_cast<size_t>(at)].right, depth + 1);
      }
    }
    if (deepest <= MAX_LEN) return len;
    for (uint32_t& f : freq)
      if (f > 0) f = (f + 1) / 2;
  }
}

// Canonical codes: shorter codes first, and within one length in the order of the symbols.
std::vector<uint32_t> codes_of(const std::vector<int>& len) {
  std::vector<uint32_t> count(MAX_LEN + 2, 0), next(MAX_LEN + 2, 0), code(len.size(), 0);
  for (int l : len)
    if (l > 0) ++count[static_cast<size_t>(l)];
  uint32_t c = 0;
  for (int l = 1; l <= MAX_LEN; ++l) {
    c = (c + count[static_cast<size_t>(l - 1)]) << 1;
    next[static_cast<size_t>(l)] = c;
  }
  for (size_t s = 0; s < len.size(); ++s)
    if (len[s] > 0) code[s] = next[static_cast<size_t>(len[s])]++;
  return code;
}

struct Table {
  std::vector<int> len;
  std::vector<uint32_t> code;
  int single = -1;  // the only symbol, sent without lengths; its code takes no bits
};

Table table_for(const std::vector<uint32_t>& freq) {
  Table t;
  int used = 0;
  for (size_t s = 0; s < freq.size(); ++s)
    if (freq[s] > 0) {
      ++used;
      t.single = static_cast<int>(s);
    }
  if (used > 1) t.single = -1;
  if (used == 0) t.single = 0;
  t.len = t.single >= 0 ? std::vector<int>(freq.size(), 0) : code_lengths(freq);
  t.code = codes_of(t.len);
  return t;
}

void put_code(BitWriter& out, const Table& t, int symbol) {
  if (t.single < 0)
    out.put(t.code[static_cast<size_t>(symbol)], t.len[static_cast<size_t>(symbol)]);
}

size_t used_count(const std::vector<int>& len) {
  size_t n = len.size();
  while (n > 0 && len[n - 1] == 0) --n;
  return n;
}

// A length of the code-length or the position table: three bits, and past 6 one bit more
// per step and a closing zero.
void put_small_length(BitWriter& out, int l) {
  if (l < 7) {
    out.put(static_cast<uint32_t>(l), 3);
  } else {
    out.put(7, 3);
    for (int k = 7; k < l; ++k) out.put(1, 1);
    out.put(0, 1);
  }
}

// The literal table's lengths as code-length symbols: 3..18 for a length of 1..16, 0 for
// one zero, 1 and four bits for 3..18 zeros, 2 and nine bits for 20 or more.
struct LengthSymbol {
  int symbol;
  uint32_t extra;
  int extra_bits;
};

std::vector<LengthSymbol> length_symbols(const std::vector<int>& len) {
  std::vector<LengthSymbol> out;
  const size_t n = used_count(len);
  for (size_t i = 0; i < n;) {
    if (len[i] != 0) {
      out.push_back({len[i] + 2, 0, 0});
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < n && len[i + run] == 0) ++run;
    i += run;
    if (run <= 2) {
      for (size_t k = 0; k < run; ++k) out.push_back({0, 0, 0});
    } else if (run <= 18) {
      out.push_back({1, static_cast<uint32_t>(run - 3), 4});
    } else if (run == 19) {
      out.push_back({0, 0, 0});
      out.push_back({1, 15, 4});
    } else {
      out.push_back({2, static_cast<uint32_t>(run - 20), CBIT});
    }
  }
  return out;
}

struct Code {
  int symbol;       // a byte, or 256 + length - 3
  uint32_t offset;  // distance - 1, for a match
};

int position_class(uint32_t offset) {
  int p = 0;
  while (offset >> p) ++p;
  return p;  // 0 for 0, 1 for 1, k for 2^(k-1)..2^k-1
}

void write_block(BitWriter& out, const std::vector<Code>& codes) {
  std::vector<uint32_t> cfreq(NC, 0), pfreq(NP, 0);
  for (const Code& c : codes) {
    ++cfreq[static_cast<size_t>(c.symbol)];
    if (c.symbol >= 256) ++pfreq[static_cast<size_t>(position_class(c.offset))];
  }
  const Table ct = table_for(cfreq), pt = table_for(pfreq);
  out.put(static_cast<uint32_t>(codes.size()), 16);

  std::vector<LengthSymbol> lsyms;
  if (ct.single < 0) lsyms = length_symbols(ct.len);
  std::vector<uint32_t> tfreq(NT, 0);
  for (const LengthSymbol& s : lsyms) ++tfreq[static_cast<size_t>(s.symbol)];
  const Table tt = table_for(tfreq);
  if (tt.single >= 0) {
    out.put(0, TBIT);
    out.put(static_cast<uint32_t>(tt.single), TBIT);
  } else {
    const size_t n = used_count(tt.len);
    out.put(static_cast<uint32_t>(n), TBIT);
    for (size_t i = 0; i < n; ++i) {
      put_small_length(out, tt.len[i]);
      if (i == 2) out.put(0, 2);  // no zeros skipped after the third length
    }
  }

  if (ct.single >= 0) {
    out.put(0, CBIT);
    out.put(static_cast<uint32_t>(ct.single), CBIT);
  } else {
    out.put(static_cast<uint32_t>(used_count(ct.len)), CBIT);
    for (const LengthSymbol& s : lsyms) {
      put_code(out, tt, s.symbol);
      if (s.extra_bits > 0) out.put(s.extra, s.extra_bits);
    }
  }

  if (pt.single >= 0) {
    out.put(0, PBIT);
    out.put(static_cast<uint32_t>(pt.single), PBIT);
  } else {
    const size_t n = used_count(pt.len);
    out.put(static_cast<uint32_t>(n), PBIT);
    for (size_t i = 0; i < n; ++i) put_small_length(out, pt.len[i]);
  }

  for (const Code& c : codes) {
    put_code(out, ct, c.symbol);
    if (c.symbol < 256) continue;
    const int p = position_class(c.offset);
    put_code(out, pt, p);
    if (p > 1) out.put(c.offset - (1u << (p - 1)), p - 1);
  }
}

// Greedy matching: at each byte the longest earlier match within the window, found along a
// chain of the positions that start with the same three bytes.
std::vector<Code> parse(const std::string& data) {
  constexpr size_t HASH = 1 << 15;
  constexpr int CHAIN = 64;
  const size_t n = data.size();
  std::vector<int64_t> head(HASH, -1), prev(n, -1);
  auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  auto hash = [&](size_t i) {
    return (size_t{byte(i)} << 10 ^ size_t{byte(i + 1)} << 5 ^ size_t{byte(i + 2)}) & (HASH - 1);
  };
  auto insert = [&](size_t i) {
    if (i + MIN_MATCH > n) return;
    const size_t h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<int64_t>(i);
  };
  std::vector<Code> codes;
  for (size_t i = 0; i < n;) {
    size_t best = 0, best_at = 0;
    if (i + MIN_MATCH <= n) {
      const size_t limit = std::min<size_t>(MAX_MATCH, n - i);
      int64_t at = head[hash(i)];
      for (int k = 0; k < CHAIN && at >= 0 && i - static_cast<size_t>(at) <= WINDOW; ++k) {
        const size_t from = static_cast<size_t>(at);
        size_t l = 0;
        while (l < limit && data[from + l] == data[i + l]) ++l;
        if (l > best) {
          best = l;
          best_at = from;
        }
        at = prev[from];
      }
    }
    if (best >= MIN_MATCH) {
      codes.push_back(
          {256 + static_cast<int>(best) - MIN_MATCH, static_cast<uint32_t>(i - best_at - 1)});
      for (size_t k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      codes.push_back({byte(i), 0});
      insert(i);
      ++i;
    }
  }
  return codes;
}

}  // namespace

std::string lh5_compress(const std::string& data) {
  const std::vector<Code> codes = parse(data);
  BitWriter out;
  for (size_t at = 0; at < codes.size(); at += BLOCK_CODES) {
    const size_t end = std::min(codes.size(), at + BLOCK_CODES);
    write_block(out, std::vector<Code>(codes.begin() + static_cast<std::ptrdiff_t>(at),
                                       codes.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  return out.finish();
}
