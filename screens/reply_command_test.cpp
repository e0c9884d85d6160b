#include "screens/reply_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/system_services.h"
#include "graphics/drawing.h"
#include "graphics/graphic_screen.h"
#include "logindex/message_access.h"
#include "screens/clip_file.h"
#include "screens/editor_jump.h"
#include "tests/screen_fixture.h"
#include "tests/small_disk.h"
#include "text/shell_quote.h"

namespace {

std::string dos_lines(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const std::string& l : utf8_lines) out += utf8_to_sjis(l) + "\r\n";
  return out;
}

// A reply command that records its arguments, the file it was given and that file's mode.
class ReplyCommands : public testing::Test {
 protected:
  void SetUp() override {
    // A directory whose name would run commands if it were not quoted.
    stem_dir_ = dir_.file("a b'c\";touch pwned; $(touch pwned)");
    std::filesystem::create_directory(stem_dir_);
    g_clipBase = stem_dir_ + "/tanlog";
    write_bytes(script(),
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '[%s]' \"$a\"; done > " +
                    shell_quote(dir_.file("args")) + "\n" + "cat \"$1\" > " +
                    shell_quote(dir_.file("seen")) + "\n" + "stat -c %a \"$1\" > " +
                    shell_quote(dir_.file("mode")) + "\n");
    chmod(script().c_str(), 0755);
    for (std::string& c : g_replyCommand) c.clear();
  }
  void TearDown() override {
    for (std::string& c : g_replyCommand) c.clear();
    g_clipBase = "tanlog";
  }

  std::string script() const { return dir_.file("reply command"); }
  std::string temp() const { return g_clipBase + ".tmp"; }
  bool ran() const { return std::filesystem::exists(dir_.file("args")); }
  void forget_run() const {
    for (const char* f : {"args", "seen", "mode"}) unlink(dir_.file(f).c_str());
  }
  void open_sample(const std::string& name, int kind) {
    f_.open_bytes(read_bytes(sample(name)), kind);
  }
  void reply(int scan, uint32_t i) {
    load_body(open_log_rules(), i);
    run_reply_command(scan, i);
  }

  ScreenFixture f_;
  ScratchDir dir_;
  std::string stem_dir_;
};

TEST_F(ReplyCommands, FullTitleLineAndBodyToTheCommandThenTheFileGoes) {
  f_.use_speech_log();  // the screens show the short NIFTY title while speech is present
  open_sample("nifty_new.log", LOG_NIFTY);
  g_replyCommand[0] = shell_quote(script());
  draw_main_screen();
  put_text_at(2, 10, "screen before");
  const std::string before = f_.console().screen_text();

  reply(SCAN_R, 0);
  ASSERT_TRUE(ran());
  EXPECT_EQ(read_bytes(dir_.file("args")), "[" + temp() + "][1]");
  // The full title line from its first column; the blank line before the next title is
  // left out.
  EXPECT_EQ(read_bytes(dir_.file("seen")),
            dos_lines({"00012/00000 PXA01234  山田　太郎    新しいエディタの使い心地",
                       "先週から新しいエディタを使い始めました。",
                       "画面の切り替えが速く、長いログを開いても待たされません。",
                       "設定ファイルを少し書き換えるだけで、キーの割り当ても変えられます。",
                       "皆さんはどんな設定で使っていますか。"}));
  EXPECT_EQ(read_bytes(dir_.file("mode")), "600\n");
  EXPECT_FALSE(std::filesystem::exists(temp()));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(stem_dir_ + "/pwned"));
  // The terminal was handed over once and the screen is as it was.
  EXPECT_EQ(f_.console().suspensions(), 1);
  EXPECT_EQ(f_.console().screen_text(), before);
}

// The reading screen draws its frame again afterwards (see reading_actions_test.cpp).
TEST_F(ReplyCommands, WithGraphicsTheCommandFindsAnEmptyGraphicScreenAndTheTextComesBack) {
  open_sample("abcnet.log", LOG_ABCNET);
  g_replyCommand[1] = shell_quote(script());
  g_graphics = 1;
  graphics_on();
  draw_main_screen();
  const std::string before = f_.console().screen_text();
  fill_box(300, 190, 340, 210, 7);
  reply(SCAN_R, 1);
  ASSERT_TRUE(ran());
  EXPECT_EQ(graphic_pixel(draw_page(), 320, 200), 0);
  EXPECT_EQ(graphic_pixel(draw_page(), 320, 1), 0);  // the title row's bevel is gone too
  EXPECT_EQ(f_.console().screen_text(), before);
  g_graphics = 0;
  reset_graphic_screen();
}

TEST_F(ReplyCommands, EachKeyGivesItsAction) {
  open_sample("abcnet.log", LOG_ABCNET);
  g_replyCommand[1] = shell_quote(script());
  const struct {
    int scan;
    char action;
  } keys[] = {{SCAN_E, '0'}, {SCAN_R, '1'}, {SCAN_W, '2'},
              {SCAN_M, '3'}, {SCAN_U, '4'}, {SCAN_D, '5'}};
  for (const auto& k : keys) {
    forget_run();
    reply(k.scan, 1);
    EXPECT_EQ(read_bytes(dir_.file("args")), "[" + temp() + "][" + k.action + "]");
  }
  // A second reply writes the same file afresh.
  const std::string first = read_bytes(dir_.file("seen"));
  reply(SCAN_R, 1);
  EXPECT_EQ(read_bytes(dir_.file("seen")), first);
  EXPECT_EQ(first.substr(0, 7), "00022  ");
  forget_run();
  reply(SCAN_Q, 1);
  EXPECT_FALSE(ran());
}

TEST_F(ReplyCommands, KindsWithoutACommandDoNothing) {
  const struct {
    const char* sample;
    int kind;
    int slot;  // the setting that is set (-1 none)
    bool runs;
  } cases[] = {
      {"sample.kzd", LOG_KZ, 0, false},        {"songs.ksi", LOG_LYRIC, 2, false},
      {"nifty_new.log", LOG_NIFTY, 1, false},  {"nifty_new.log", LOG_NIFTY, 0, true},
      {"abcnet.log", LOG_ABCNET, 1, true},     {"awatalk.log", LOG_AWATALK, 2, true},
      {"awatalk.log", LOG_AWATALK, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " with TNL_RES" + std::to_string(c.slot + 1));
    for (std::string& command : g_replyCommand) command.clear();
    if (c.slot >= 0) g_replyCommand[c.slot] = shell_quote(script());
    open_sample(c.sample, c.kind);
    forget_run();
    reply(SCAN_R, 0);
    EXPECT_EQ(ran(), c.runs);
    EXPECT_FALSE(std::filesystem::exists(temp()));
  }
}

// A file, link or directory found at STEM.tmp is left as it is: the command is handed a
// new file made beside it, which goes again afterwards.
TEST_F(ReplyCommands, NameTakenByAnythingGivesANewFileBesideIt) {
  open_sample("abcnet.log", LOG_ABCNET);
  g_replyCommand[1] = shell_quote(script());
  const std::string victim = dir_.file("victim");
  write_bytes(victim, "precious");
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link", [&] { ASSERT_EQ(symlink(victim.c_str(), temp().c_str()), 0); }},
      {"a dangling link",
       [&] { ASSERT_EQ(symlink(dir_.file("gone").c_str(), temp().c_str()), 0); }},
      {"a file", [&] { write_bytes(temp(), "another viewer's reply"); }},
      {"a directory", [&] { ASSERT_EQ(mkdir(temp().c_str(), 0700), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(temp());
    c.plant();
    const auto before = std::filesystem::symlink_status(temp()).type();
    forget_run();
    reply(SCAN_W, 0);
    ASSERT_TRUE(ran());
    const std::string args = read_bytes(dir_.file("args"));
    const std::string given = args.substr(1, args.find(']') - 1);
    EXPECT_NE(given, temp());
    EXPECT_EQ(given.substr(0, g_clipBase.size() + 1), g_clipBase + ".");
    EXPECT_EQ(given.substr(given.size() - 4), ".tmp");
    EXPECT_EQ(read_bytes(dir_.file("seen")).substr(0, 5), "00021");
    EXPECT_EQ(read_bytes(dir_.file("mode")), "600\n");
    EXPECT_FALSE(std::filesystem::exists(given));
    EXPECT_EQ(std::filesystem::symlink_status(temp()).type(), before);
    EXPECT_EQ(read_bytes(victim), "precious");
  }
  std::filesystem::remove_all(temp());
  // Nothing left beside the stem but the log's own files.
  for (const auto& e : std::filesystem::directory_iterator(stem_dir_))
    ADD_FAILURE() << "left behind: " << e.path();
}

// Two viewers with one stem reply at the same moment: each command reads its own message
// from start to end, and neither viewer's clean-up takes the other's file.
TEST_F(ReplyCommands, TwoViewersReplyingAtOnceEachHandOnTheirOwnMessage) {
  open_sample("abcnet.log", LOG_ABCNET);
  const std::string runs = dir_.file("runs");
  ASSERT_EQ(mkdir(runs.c_str(), 0700), 0);
  const std::string at = shell_quote(runs) + "/$$";
  // Each command looks at its file, waits until both commands run, then looks again.
  write_bytes(script(),
              "#!/bin/sh\n"
              "printf %s \"$1\" > " +
                  at +
                  ".name\n"
                  "cat \"$1\" > " +
                  at +
                  ".before\n"
                  "touch " +
                  at +
                  ".started\n"
                  "i=0\n"
                  "while [ $(ls " +
                  shell_quote(runs) +
                  " | grep -c started) -lt 2 ] && [ $i -lt 200 ]; do\n"
                  "  sleep 0.02; i=$((i + 1))\n"
                  "done\n"
                  "sleep 0.2\n"
                  "cat \"$1\" > " +
                  at + ".after 2>/dev/null\n");
  g_replyCommand[1] = shell_quote(script());
  const pid_t first = start_child([&] {
    reply(SCAN_R, 0);
    return 0;
  });
  const pid_t second = start_child([&] {
    reply(SCAN_R, 1);
    return 0;
  });
  ASSERT_EQ(finish_child(first), 0);
  ASSERT_EQ(finish_child(second), 0);

  std::vector<std::string> names, messages;
  for (const auto& e : std::filesystem::directory_iterator(runs)) {
    const std::string run = e.path().string();
    if (run.size() < 5 || run.substr(run.size() - 5) != ".name") continue;
    const std::string stem = run.substr(0, run.size() - 5);
    names.push_back(read_bytes(run));
    messages.push_back(read_bytes(stem + ".before"));
    EXPECT_EQ(read_bytes(stem + ".after"), messages.back()) << names.back();
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages[0].substr(0, 5), "00021");
  EXPECT_EQ(messages[1].substr(0, 5), "00022");
  for (const auto& e : std::filesystem::directory_iterator(stem_dir_))
    ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(ReplyCommands, FullDiskRunsNothingAndLeavesNoFile) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  open_sample("abcnet.log", LOG_ABCNET);
  g_replyCommand[1] = shell_quote(script());
  g_clipBase = disk.file("tanlog");
  disk.fill();
  reply(SCAN_R, 0);
  EXPECT_FALSE(ran());
  EXPECT_FALSE(std::filesystem::exists(temp()));
  EXPECT_EQ(f_.console().suspensions(), 0);
}

TEST_F(ReplyCommands, EditorCommandQuotesTheLogPath) {
  // The log under a name that would run commands if it were not quoted.
  const std::string log = stem_dir_ + "/log; touch pwned 'x'.log";
  write_bytes(log, read_bytes(sample("abcnet.log")));
  g_fileName = log;
  f_.open_bytes(read_bytes(log), LOG_ABCNET);
  prepare_editor_jump(2);
  EXPECT_EQ(g_commandLine, "vz " + shell_quote(log) + " -" + std::to_string(g_titleLineNumbers[2]));

  // A vz of our own along PATH records what it is given.
  const std::string bin = dir_.file("bin");
  std::filesystem::create_directory(bin);
  write_bytes(bin + "/vz", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " +
                               shell_quote(dir_.file("args")) + "\n");
  chmod((bin + "/vz").c_str(), 0755);
  ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
  EXPECT_EQ(run_command(g_commandLine), 0);
  EXPECT_EQ(read_bytes(dir_.file("args")),
            "[" + log + "][-" + std::to_string(g_titleLineNumbers[2]) + "]");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(stem_dir_ + "/pwned"));
}

}  // namespace
