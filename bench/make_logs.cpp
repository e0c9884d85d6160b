// Writes large logs of every kind for the benchmarks: Shift-JIS text, CR LF line ends,
// messages shaped like the real ones (title line, a dozen body lines, prompts and
// section lines between them). The output is the same on every run.
//
//   make_logs DIR [--scale F]
//
// writes DIR/nifty_big.log (about 500 MB and 600,000 messages at scale 1), and about
// 50 MB each of DIR/nifold_big.nif (old NIFTY layout), DIR/abcnet_big.log,
// DIR/awa_big.txt, DIR/big.kzd and DIR/big.ksi, DIR/tiny_titles.log (5 million NIFTY
// title lines of 41 bytes, nothing else) and DIR/tiny_titles_20m.log (the same, 20
// million). Each file's title count is printed.
#include <iconv.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts the whole string in one iconv call. The buffer always suffices: a character takes at
// least one byte in UTF-8 and at most two in CP932. Text that CP932 cannot express ends the
// program.
std::string to_sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open");
    std::exit(1);
  }
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* o = out.data();
  size_t o_left = out.size();
  if (iconv(cd, &in, &in_left, &o, &o_left) == static_cast<size_t>(-1)) {
    std::fprintf(stderr, "cannot convert: %s\n", utf8.c_str());
    std::exit(1);
  }
  iconv_close(cd);
  // o_left is the unused rest of the buffer, so the difference is the converted length.
  out.resize(out.size() - o_left);
  return out;
}

// xorshift64*: small, fast, the same everywhere.
struct Random {
  // The state must never be zero, since xorshift would then give zeros for ever. Each generator
  // starts its own Random from this seed, so one file's content does not depend on the others.
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
  }
  // From 0 to n - 1; n must not be 0.
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

// Mixes one-byte and two-byte characters, and "①", which needs CP932 rather than plain Shift-JIS.
const char* const WORDS_UTF8[] = {
    "ログ",       "を",           "読み",       "ました",   "。",
    "通信",       "ソフト",       "の",         "設定",     "について",
    "質問",       "です",         "、",         "画面",     "が",
    "切り替わる", "とき",         "に",         "音声",     "で",
    "タイトル",   "だけ",         "聞いて",     "います",   "会議室",
    "発言",       "ありがとう",   "ございます", "今日",     "は",
    "回線",       "混んで",       "いる",       "ようです", "ＰＣ",
    "９８",       "ＭＳ－ＤＯＳ", "エディタ",   "ファイル", "保存",
    "して",       "から",         "開く",       "と",       "速い",
    "便利",       "ABC",          "2400bps",    "OK",       "1996",
    " ",          "テスト",       "全角　空白", "ｶﾀｶﾅ",     "①",
};

// Converts the word list once, so that making a line only joins ready Shift-JIS pieces.
class Text {
 public:
  Text() {
    for (const char* w : WORDS_UTF8) words_.push_back(to_sjis(w));
  }
  // A line of Shift-JIS words of about `width` bytes, never more.
  std::string line(Random& r, size_t width) {
    std::string s;
    for (;;) {
      const std::string& w = words_[r.below(static_cast<unsigned>(words_.size()))];
      // The first word that does not fit ends the line, whole, so no double-byte character is cut.
      // The longest word has 12 bytes, so a line falls at most 11 bytes short of the width.
      if (s.size() + w.size() > width) break;
      s += w;
    }
    return s;
  }
  std::string sjis(const char* utf8) { return to_sjis(utf8); }

 private:
  std::vector<std::string> words_;
};

// Collects lines in memory and writes them about 1 MiB at a time. The last part reaches the file,
// and the totals are printed, only when the Writer is destroyed at the end of its generator.
class Writer {
 public:
  explicit Writer(const std::string& path) : path_(path) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) {
      std::perror(path.c_str());
      std::exit(1);
    }
    buf_.reserve(1 << 20);
  }
  ~Writer() {
    flush();
    std::fclose(f_);
    std::printf("%s\t%llu bytes\t%llu titles\n", path_.c_str(),
                static_cast<unsigned long long>(bytes_), static_cast<unsigned long long>(titles_));
  }
  void line(const std::string& s) {
    buf_ += s;
    buf_ += "\r\n";
    // Counts lines still in the buffer too, so the generators can compare bytes() with their
    // target at any moment.
    bytes_ += s.size() + 2;
    if (buf_.size() >= (1 << 20)) flush();
  }
  void title(const std::string& s) {
    ++titles_;
    line(s);
  }
  uint64_t bytes() const { return bytes_; }

 private:
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      std::perror(path_.c_str());
      std::exit(1);
    }
    buf_.clear();
  }
  std::string path_;
  FILE* f_;
  std::string buf_;
  uint64_t bytes_ = 0, titles_ = 0;
};

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Cuts the result at 511 bytes; the callers format only short fields and join longer text with +.
std::string fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Three letters and five digits, always 8 bytes, such as "ABC01234".
std::string member(Random& r) {
  std::string m;
  for (int i = 0; i < 3; ++i) m += static_cast<char>('A' + r.below(26));
  return m + fmt("%05u", r.below(100000));
}

std::string name_field(Text& t, Random& r) {
  static const char* const NAMES[] = {"山田　太郎", "佐藤　花子", "鈴木　一郎", "高橋　明美",
                                      "田中",       "伊藤　誠",   "渡辺　由美", "中村　健"};
  std::string n = t.sjis(NAMES[r.below(8)]);
  // The longest name has 10 bytes in Shift-JIS, so this only pads: "田中" gets 8 blanks after its 4
  // bytes.
  n.resize(12, ' ');
  return n;
}

void body(Writer& w, Text& t, Random& r, unsigned lines) {
  // Widths run from 56 to 77 bytes.
  for (unsigned i = 0; i < lines; ++i) w.line(t.line(r, 56 + r.below(22)));
}

// NIFTY forum log, new layout: about 870 bytes a message.
void nifty(const std::string& path, uint64_t target, bool old_layout) {
  Writer w(path);
  Text t;
  Random r;
  const std::string menu = t.sjis("電子会議 (1:発言　2:コメントを読む 3:一覧 4:検索 E:終了) : 2");
  const std::string more = t.sjis("続き（改行で表示　S:次の発言）");
  const std::string prompt = t.sjis("＞");
  const std::string go = t.sjis("＞go fsample");
  w.line(t.sjis("NIFTY-Serve への接続を確認しました。"));
  unsigned number = 1;
  while (w.bytes() < target) {
    // A new section starts before messages 1, 1001, 2001 and so on; message 1001 gives section
    // "(01):".
    if (number % 1000 == 1) {
      w.line(go);
      std::string section =
          "- FSAMPLE    (" + fmt("%02u", number / 1000 % 100) + "):" + t.line(r, 30);
      // The text before has at most 48 bytes, so the padding puts the date at byte offset 59 on
      // each section line.
      section.resize(59, ' ');
      w.line(section + "96/05/12 ---------");
      w.line(menu);
    }
    // About a third of the messages refer to 0. The others refer to one of the ten before them
    // (message 25 to one of 15-24); messages 2 to 10 have only the one just before as choice,
    // which keeps the number from falling below 1.
    const unsigned ref =
        r.below(3) == 0 ? 0 : (number > 1 ? number - 1 - r.below(number > 10 ? 10 : 1) : 0);
    std::string title;
    if (old_layout) {
      // Two digits, then the hundreds digit: message 1234 is written "342".
      title = fmt("%02u%c/%02u%c  (", number % 100, '0' + number / 100 % 10, ref % 100,
                  '0' + ref / 100 % 10) +
              member(r) + "  " + name_field(t, r) + t.line(r, 36);
    } else {
      // Five digits hold the number, so it starts again from 00000 at message 100000.
      title = fmt("%05u/%05u ", number % 100000, ref % 100000) + member(r) + "  " +
              name_field(t, r) + t.line(r, 36);
    }
    w.title(title);
    const unsigned lines = 8 + r.below(8);
    // The halves add up to the full count even when it is odd: 11 lines become 5 and 6, with the
    // prompt lines, in one message of eight, between them.
    body(w, t, r, lines / 2);
    if (r.below(8) == 0) {
      w.line(more);
      w.line(prompt);
    }
    body(w, t, r, lines - lines / 2);
    w.line("");
    ++number;
  }
}

// ABC-NET board log: board-list regions opened by '";' and closed by a 07h line.
void abcnet(const std::string& path, uint64_t target) {
  Writer w(path);
  Text t;
  Random r;
  const std::string header = "-NUM-  -R.DATE- -R.TIME- -SENDER-  -CONTENTS-";
  unsigned number = 1;
  while (w.bytes() < target) {
    w.line(t.sjis("ボード番号を入れてください : 2"));
    w.line("\";r " + fmt("%u", number) + "-");
    // The message number runs on across regions, so the second opens with "r 201-". The target is
    // checked here as well, but a region cut short still gets its closing line below.
    for (int m = 0; m < 200 && w.bytes() < target; ++m, ++number) {
      w.line(header);
      std::string sender = r.below(2) ? "SUZUKI" : "tanaka";
      sender.resize(8, ' ');
      // Both date separators occur, mixed even within one date. Days stop at 28, so each date
      // exists in its month.
      w.title(fmt("%05u  96%c%02u%c%02u %02u:%02u:%02u ", number % 100000, r.below(2) ? '/' : '-',
                  1 + r.below(12), r.below(2) ? '/' : '-', 1 + r.below(28), r.below(24),
                  r.below(60), r.below(60)) +
              sender + "  " + t.line(r, 40));
      body(w, t, r, 6 + r.below(8));
      w.line("");
    }
    w.line("\x07" + t.sjis("読み終わりました"));
    w.line(t.line(r, 60));
  }
}

// Awa-talk log: "Subject: " lines, INFO lines between the messages.
void awatalk(const std::string& path, uint64_t target) {
  Writer w(path);
  Text t;
  Random r;
  while (w.bytes() < target) {
    w.line("From: " + member(r));
    w.title("Subject: " + t.line(r, 50));
    body(w, t, r, 6 + r.below(8));
    w.line("INFO " + t.line(r, 40));
  }
}

// KZ log: a 240-byte title record ("~" at byte 80) before each body.
void kz(const std::string& path, uint64_t target) {
  Writer w(path);
  Text t;
  Random r;
  unsigned number = 1;
  while (w.bytes() < target) {
    std::string head = fmt("%06u ", number++) + t.line(r, 60);
    // The number and text take at most 67 bytes, so this only pads, and the "~" lands at offset
    // 80.
    head.resize(80, ' ');
    std::string field = t.line(r, 78);
    field.resize(78, ' ');
    std::string record = head + "~" + field;
    // 80 + 1 + 78 bytes make 159; padding to 238 leaves room for the CR LF that completes the 240.
    record.resize(238, ' ');
    w.title(record);
    body(w, t, r, 8 + r.below(10));
  }
}

// Lyric data: a "~" title line of at least 40 bytes, then the lyric.
void lyric(const std::string& path, uint64_t target) {
  Writer w(path);
  Text t;
  Random r;
  const std::string star = t.sjis("☆");
  while (w.bytes() < target) {
    std::string title = "~" + (r.below(4) == 0 ? star : std::string()) + t.line(r, 50);
    // Pads short titles to 45 bytes and never cuts: one of 41 bytes grows to 45, one of 50 stays.
    title.resize(title.size() < 45 ? 45 : title.size(), ' ');
    w.title(title);
    body(w, t, r, 10 + r.below(20));
    w.line("");
  }
}

// NIFTY title lines and nothing else: the cost per title.
void tiny_titles(const std::string& path, uint64_t titles) {
  Writer w(path);
  Random r;
  // Runs by title count, not by bytes. Both numbers wrap: title 12345678 starts with 45678 and
  // ends with 2345678.
  for (uint64_t n = 1; n <= titles; ++n)
    w.title(fmt("%05u/%05u ", static_cast<unsigned>(n % 100000), r.below(100000)) + member(r) +
            "  tiny title " + fmt("%07u", static_cast<unsigned>(n % 10000000)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_logs DIR [--scale F]\n");
    return 2;
  }
  const std::string dir = argv[1];
  double scale = 1.0;
  // The option counts only directly after DIR and with a value. A value that is no number reads as
  // 0 and falls back to 1 below.
  if (argc >= 4 && std::strcmp(argv[2], "--scale") == 0) scale = std::atof(argv[3]);
  if (scale <= 0) scale = 1.0;
  // Decimal megabytes: mb(50) at scale 0.1 is 5,000,000 bytes.
  const auto mb = [scale](double n) { return static_cast<uint64_t>(n * scale * 1000 * 1000); };
  // DIR must already exist, as Writer only opens files. Each call closes its file before the next
  // begins.
  nifty(dir + "/nifty_big.log", mb(500), false);
  nifty(dir + "/nifold_big.nif", mb(50), true);
  abcnet(dir + "/abcnet_big.log", mb(50));
  awatalk(dir + "/awa_big.txt", mb(50));
  kz(dir + "/big.kzd", mb(50));
  lyric(dir + "/big.ksi", mb(50));
  tiny_titles(dir + "/tiny_titles.log", static_cast<uint64_t>(5000000 * scale));
  tiny_titles(dir + "/tiny_titles_20m.log", static_cast<uint64_t>(20000000 * scale));
  return 0;
}
