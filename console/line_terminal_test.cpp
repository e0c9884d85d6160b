#include "console/line_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "console/keyboard.h"

namespace {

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

TEST(LineTerminal, AltKeysAreDroppedAndAnUnfinishedSequenceAtTheEndIsNoKey) {
  PipedInput input("\x1Bq2\x1B[1;2Q\x1B[1;");
  LineTerminalSession session;
  ASSERT_TRUE(session.open(nullptr));
  EXPECT_EQ(wait_key(), 0x0232);  // Alt+q is not the Q key
  EXPECT_EQ(wait_key(), 0x8300);  // SHIFT+F2
  EXPECT_EQ(read_shift_state(), SHIFT_KEY_BIT);
  EXPECT_EQ(wait_key(), KEY_ESC);  // the input has ended; its last bytes were no key
  session.close();
}

}  // namespace
