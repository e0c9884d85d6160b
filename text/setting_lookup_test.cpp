/*
 * Checks the key lookups and line reads on small texts that go through a real file into a real
 * block. LoadedText writes the bytes to a scratch file, loads them into a new block and hands out
 * the handle the lookups take. The tests pin byte positions as well as values, because callers
 * feed a returned position back in as the next start. A result of 0 means not found, and the value
 * must then keep its old contents.
 */
#include "text/setting_lookup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "text/memory_blocks.h"

namespace {

// A block holding `text` as loaded from a file; freed at the end of the scope.
class LoadedText {
 public:
  // `maximum` limits how many bytes are loaded while the block keeps its size, so a small value
  // leaves the end of the file out of the loaded text.
  explicit LoadedText(const std::string& text, size_t maximum = 51200) {
    write_bytes(dir_.file("def"), text);
    handle_ = alloc_block(51200);
    load_file_to_block(dir_.file("def"), maximum, handle_);
  }
  ~LoadedText() { free_block(handle_); }
  BlockHandle handle() const { return handle_; }

 private:
  ScratchDir dir_;
  BlockHandle handle_ = 0;
};

struct SettingCase {
  const char* what;
  // A std::string rather than a pointer, so that a case can hold a NUL; that case passes its
  // length, 11, as a bare literal would stop at the NUL.
  std::string text;
  const char* key;
  bool found;
  std::string value;
};

TEST(FindSetting, Cases) {
  const SettingCase cases[] = {
      {"TAB after the key is dropped", "INFO_COLOR\t7\r\n", "INFO_COLOR", true, "7"},
      {"a blank after the key stays", "INFO_COLOR 7\r\n", "INFO_COLOR", true, " 7"},
      {"leading blanks, ';' comment", "  LINE_COLOR\t4;comment\r\n", "LINE_COLOR", true, "4"},
      {"space before the comment stays", "TNL_RES1\tkelpa ;reply\r\n", "TNL_RES1", true, "kelpa "},
      {"TABs dropped wherever they stand", "K\ta\tb c\r\n", "K", true, "ab c"},
      {"first line wins", "KEY\t1\r\nKEY\t2\r\n", "KEY", true, "1"},
      {"later line found", "OTHER\t1\r\n\r\n\tKEY\t2\r\n", "KEY", true, "2"},
      {"\"G-\" alone", "X\t1\r\nG-\r\nY\t2\r\n", "G-", true, ""},
      {"\"G-\" at the end, no line end", "G-", "G-", true, ""},
      {"key is a prefix of the line", "TNL_RES10\tx\r\n", "TNL_RES1", true, "0x"},
      {"key only after other characters", "# LINE_COLOR\t4\r\nXLINE_COLOR 3\r\n", "LINE_COLOR",
       false, ""},
      {"case-sensitive", "line_color\t4\r\n", "LINE_COLOR", false, ""},
      {"empty text", "", "LINE_COLOR", false, ""},
      {"LF-only: the value ends at LF", "A\t1\nB\t2\n", "A", true, "1"},
      {"LF-only: a later line", "A\t1\nB\t2\n", "B", true, "2"},
      {"value at the end without line end", "A\t1\r\nB\t22", "B", true, "22"},
      {"a NUL ends the text", std::string("A\t1\r\n\0B\t2\r\n", 11), "B", false, ""},
      {"Shift-JIS value kept whole", "T\t\x83\x65\x83\x58\x83\x67\r\n", "T", true,
       "\x83\x65\x83\x58\x83\x67"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedText t(c.text);
    // No case has this as its value, so a failed lookup that still writes to `value` is noticed.
    std::string value = "unchanged";
    const size_t r = find_setting(t.handle(), 0, c.key, value);
    EXPECT_EQ(r != 0, c.found);
    EXPECT_EQ(value, c.found ? c.value : "unchanged");
  }
}

TEST(FindSetting, ResultIsPastTheCommentOrTheLine) {
  // The ';' is at 3, B's line begins at 7, C's at 12, and D at 16 is the last of 17 bytes.
  LoadedText t("A\t1;x\r\nB\t2\r\nC\t3\nD");
  std::string v;
  EXPECT_EQ(find_setting(t.handle(), 0, "A", v), 4u);   // just past the ';'
  EXPECT_EQ(find_setting(t.handle(), 0, "B", v), 12u);  // start of the next line
  EXPECT_EQ(find_setting(t.handle(), 0, "C", v), 16u);  // LF-only line
  EXPECT_EQ(find_setting(t.handle(), 12, "B", v), 0u);  // starting after it
  EXPECT_EQ(find_setting(t.handle(), 0, "D", v), 17u);  // end of the text
}

TEST(FindSetting, NeverLooksPastTheLoadedText) {
  // Five bytes cover just the first line with its CR LF, so B is in the file but not in the loaded
  // text.
  LoadedText t("A\t1\r\nB\t2\r\n", 5);
  std::string v;
  EXPECT_NE(find_setting(t.handle(), 0, "A", v), 0u);
  EXPECT_EQ(find_setting(t.handle(), 0, "B", v), 0u);
  EXPECT_EQ(find_setting(0, 0, "A", v), 0u);  // no block
}

TEST(FindSetting, BufferFormCutsWithoutOverrun) {
  // "ab" and a double-byte character: a 4-byte buffer holds "ab" only.
  LoadedText t("K\tab\x88\x9f\r\nL\t12345\r\n");
  // Larger than the size of 4 passed below, so buf[4] is the first byte past the allowed room and
  // must stay 'Z'.
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  ASSERT_NE(find_setting(t.handle(), 0, "K", buf, 4), 0u);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(buf[4], 'Z');
  ASSERT_NE(find_setting(t.handle(), 0, "L", buf, 4), 0u);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(buf[4], 'Z');
  ASSERT_NE(find_raw_setting(t.handle(), 0, "L", buf, 8), 0u);
  EXPECT_STREQ(buf, "\t12345");
}

TEST(FindRawSetting, KeepsEverythingAndReturnsTheNextLine) {
  LoadedText t("*A_BEG\tx;y\r\nline 1\r\n\tline 2;\nend");
  std::string v;
  size_t p = find_raw_setting(t.handle(), 0, "*A_BEG", v);
  EXPECT_EQ(v, "\tx;y");
  std::string line;
  // The position after the marker line is where reading goes on, and each returned position starts
  // the next read.
  p = read_block_line(t.handle(), p, line);
  EXPECT_EQ(line, "line 1");
  p = read_block_line(t.handle(), p, line);
  EXPECT_EQ(line, "\tline 2;");
  p = read_block_line(t.handle(), p, line);
  EXPECT_EQ(line, "end");
  EXPECT_EQ(p, block_text_length(t.handle()));
  EXPECT_EQ(find_raw_setting(t.handle(), 0, "*B_BEG", v), 0u);
  EXPECT_EQ(v, "\tx;y");
}

TEST(ReadBlockLine, LongLineIsCutAndSkipped) {
  const std::string long_line(200, 'x');
  LoadedText t(long_line + "\r\nnext\r\n");
  std::string line;
  size_t p = read_block_line(t.handle(), 0, line);
  EXPECT_EQ(line, std::string(127, 'x'));
  // The cut shortens the text handed back, not the step: 200 bytes plus CR LF put the next line at
  // 202.
  EXPECT_EQ(p, 202u);
  read_block_line(t.handle(), p, line);
  EXPECT_EQ(line, "next");

  char buf[128];
  p = read_block_line(t.handle(), 0, buf, sizeof buf);
  EXPECT_EQ(std::string(buf), std::string(127, 'x'));
  EXPECT_EQ(p, 202u);
}

TEST(ReadBlockLine, CutNeverSplitsACharacter) {
  // The pair fills bytes 126 and 127, which would make 128 bytes against a limit of 127, so it is
  // dropped whole.
  LoadedText t(std::string(126, 'x') + "\x88\x9f" + "yy\r\n");
  std::string line;
  read_block_line(t.handle(), 0, line);
  EXPECT_EQ(line, std::string(126, 'x'));
}

TEST(ReadBlockLine, EndOfText) {
  LoadedText t("a\r\nlast");
  std::string line = "old";
  EXPECT_EQ(read_block_line(t.handle(), 3, line), 7u);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(read_block_line(t.handle(), 7, line), 7u);
  EXPECT_EQ(line, "");
  // A position past the end is taken as the end, 7, so a reading loop cannot run beyond the text.
  EXPECT_EQ(read_block_line(t.handle(), 1000, line), 7u);

  // A CR with no LF after it: the rest of the text belongs to the last line.
  LoadedText cr("a\r\nlast\rrest");
  // The line stops at the CR at 7, but with no LF to move on to, the result is the end, 12.
  EXPECT_EQ(read_block_line(cr.handle(), 3, line), 12u);
  EXPECT_EQ(line, "last");
}

}  // namespace
