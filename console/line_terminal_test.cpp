#include "console/line_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"

namespace {

struct Case {
  const char* bytes;
  size_t length;
  KeyCode code;
  ShiftState shift;
};

TEST(LineTerminal, DecodesKeySequences) {
  const Case cases[] = {
      {"a", 1, 0x1D61, 0},
      {"1x", 1, 0x0131, 0},
      {"Q", 1, 0x1051, SHIFT_KEY_BIT},
      {"\r", 1, KEY_RETURN, 0},
      {"\x7F", 1, KEY_BACKSPACE, 0},
      {"\x03", 1, 0x2B03, CTRL_KEY_BIT},
      {"\x1B[A", 3, KEY_UP, 0},
      {"\x1BOB", 3, KEY_DOWN, 0},
      {"\x1B[1;5C", 6, KEY_RIGHT, CTRL_KEY_BIT},
      {"\x1B[1;2D", 6, KEY_LEFT, SHIFT_KEY_BIT},
      {"\x1B[H", 3, KEY_HOME, 0},
      {"\x1B[F", 3, KEY_HELP, 0},
      {"\x1B[5~", 4, KEY_ROLL_DOWN, 0},
      {"\x1B[6~", 4, KEY_ROLL_UP, 0},
      {"\x1B[2~", 4, KEY_INS, 0},
      {"\x1B[3~", 4, KEY_DEL, 0},
      {"\x1BOP", 3, KEY_F1, 0},
      {"\x1B[15~", 5, KEY_F5, 0},
      {"\x1B[21~", 5, KEY_F10, 0},
      {"\x1B[23~", 5, KEY_HELP, 0},
      {"\x1B[1;2R", 6, 0x8400, SHIFT_KEY_BIT},
      {"\x1B[19;2~", 7, 0x8900, SHIFT_KEY_BIT},  // SHIFT+F8
      {"\x1B[Z", 3, KEY_TAB, SHIFT_KEY_BIT},
      {"\x1Bx", 1, KEY_ESC, 0},  // ALT+x: ESC, then x
  };
  for (const Case& c : cases) {
    KeyEvent k{};
    bool has = false;
    std::string_view bytes(c.bytes);
    EXPECT_EQ(decode_key_bytes(bytes, false, &k, &has), c.length) << bytes.substr(1);
    EXPECT_TRUE(has) << bytes.substr(1);
    EXPECT_EQ(k.code, c.code) << bytes.substr(1);
    EXPECT_EQ(k.shift, c.shift) << bytes.substr(1);
  }
}

TEST(LineTerminal, IncompleteAndUnknownSequences) {
  KeyEvent k{};
  bool has = true;
  EXPECT_EQ(decode_key_bytes("\x1B", false, &k, &has), 0u);     // more may follow
  EXPECT_EQ(decode_key_bytes("\x1B[1;", false, &k, &has), 0u);
  EXPECT_EQ(decode_key_bytes("\x1B", true, &k, &has), 1u);      // a lone ESC
  EXPECT_TRUE(has);
  EXPECT_EQ(k.code, KEY_ESC);
  EXPECT_EQ(decode_key_bytes("\x1B[99~", false, &k, &has), 5u);  // no key here: skipped
  EXPECT_FALSE(has);
  EXPECT_EQ(decode_key_bytes("\xE3\x81\x82z", false, &k, &has), 3u);  // あ
  EXPECT_FALSE(has);
  EXPECT_EQ(decode_key_bytes("\xE3\x81", false, &k, &has), 0u);
  EXPECT_EQ(decode_key_bytes("\xE3\x81", true, &k, &has), 2u);
  EXPECT_FALSE(has);
  EXPECT_EQ(decode_key_bytes("\x1B[999999999999A", false, &k, &has), 15u);
  EXPECT_TRUE(has);
}

// Standard input replaced by a pipe for the lifetime of the object.
class PipedInput {
 public:
  explicit PipedInput(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  ~PipedInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(LineTerminal, KeysFromStandardInputThenEscAtItsEnd) {
  PipedInput input("2\x1B[B");
  LineTerminalSession session;
  ASSERT_TRUE(session.open(nullptr));
  EXPECT_EQ(installed_screen_backend(), &session);
  EXPECT_EQ(wait_key(), 0x0232);
  EXPECT_EQ(wait_key(), KEY_DOWN);
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(wait_key(), KEY_ESC);  // the input has ended
  session.close();
  EXPECT_EQ(installed_screen_backend(), nullptr);
}

}  // namespace
