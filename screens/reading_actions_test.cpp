// The reading screen's action keys: P and SHIFT+P (clips), V then Z (the editor), and the
// reply keys E R W M U D.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "graphics/graphic_screen.h"
#include "screens/clip_file.h"
#include "screens/reading_screen.h"
#include "screens/title_list.h"
#include "tests/screen_fixture.h"
#include "text/shell_quote.h"

namespace {

constexpr KeyCode KEY_P = 0x1970, KEY_SHIFT_P = 0x1950, KEY_V = 0x2C76, KEY_Z = 0x297A,
                  KEY_R = 0x1372, KEY_SHIFT_R = 0x1352, KEY_D = 0x1F64, KEY_X = 0x2A78;

// Clips and the reply file go to the fixture's directory as clip.*.
class ReadingActions : public testing::Test {
 protected:
  // The fixture puts every setting back at its end.
  ReadingActions() {
    g_clipBase = f_.dir().file("clip");
    g_vdmStop = 1;
  }
  std::string clip(const std::string& ext) const { return f_.dir().file("clip" + ext); }

  ScreenFixture f_;
};

TEST_F(ReadingActions, PAndF9ClipShiftPAppends) {
  f_.console().add_keys({KEY_P, KEY_F9, KEY_SHIFT_P, KEY_SHIFT_P, KEY_ESC});
  f_.open_awatalk({{"one", {"first line", "second line"}}});
  g_fileName = f_.dir().file("test.log");
  draw_main_screen();
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f_.console().bells(), 4);
  const std::string header = g_fileName + "(1)\r\n\r\nSubject: one\r\n\r\n";
  EXPECT_EQ(read_bytes(clip(".000")), header + "first line\r\nsecond line\r\n");
  EXPECT_EQ(read_bytes(clip(".001")), read_bytes(clip(".000")));
  EXPECT_EQ(read_bytes(clip(".txt")),
            "Subject: one\r\n\r\nfirst line\r\nsecond line\r\n"
            "Subject: one\r\n\r\nfirst line\r\nsecond line\r\n");
  // The clip field is back in its normal look, after f9 as after P.
  EXPECT_FALSE(panel_pressed(PANEL_CLIP));
  EXPECT_EQ(f_.row(25).substr(63, 6), " cliP ");
  EXPECT_EQ(attr_at(64, 25), attr_at(71, 25));  // drawn like the Quit field beside it
}

TEST_F(ReadingActions, ClipThatCannotBeWrittenIsSilent) {
  g_clipBase = f_.dir().file("no/such/dir/clip");
  f_.console().add_keys({KEY_P, KEY_SHIFT_P, KEY_ESC});
  f_.open_numbered(1, 3);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f_.console().bells(), 0);
}

TEST_F(ReadingActions, PIsIgnoredWhileReadingAloud) {
  f_.use_speech_log();
  g_vdmStop = 0;
  g_autoReading = 1;
  f_.console().add_keys({KEY_P, KEY_UP, KEY_ESC});
  f_.open_numbered(1, 5);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_FALSE(std::filesystem::exists(clip(".000")));
}

TEST_F(ReadingActions, VThenOtherKeysThenZAsksForTheEditor) {
  f_.console().add_keys({KEY_V, KEY_DOWN, KEY_X, KEY_Z});
  f_.open_numbered(3, 5);
  g_fileName = f_.dir().file("test.log");
  EXPECT_EQ(run_reading_screen(1, 1), KEY_ESC);
  EXPECT_EQ(g_commandRequest, EDITOR_REQUESTED);
  EXPECT_EQ(g_commandLine,
            "vz " + shell_quote(g_fileName) + " -" + std::to_string(g_titleLineNumbers[1]));
}

TEST_F(ReadingActions, ZWithoutVAsksForNothing) {
  f_.console().add_keys({KEY_Z, KEY_X, KEY_ESC});
  f_.open_numbered(1, 3);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_commandRequest, 0);
  EXPECT_EQ(g_commandLine, "");
  f_.console().add_keys({KEY_V, KEY_X, KEY_ESC});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_commandRequest, EDITOR_SEQUENCE_BEGUN);
}

TEST_F(ReadingActions, VInOneMessageZInALaterOneOpensTheLater) {
  // V, then right past the end of the body into the next message, then Z.
  f_.console().add_keys({KEY_RETURN, KEY_V, KEY_RIGHT, KEY_Z, KEY_ESC});
  f_.open_numbered(3, 3);
  g_fileName = f_.dir().file("test.log");
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(g_commandRequest, EDITOR_REQUESTED);
  EXPECT_EQ(g_savedTitle, 1u);
  EXPECT_EQ(g_commandLine,
            "vz " + shell_quote(g_fileName) + " -" + std::to_string(g_titleLineNumbers[1]));
}

TEST_F(ReadingActions, ReplyKeysActByScanCodeAndTheScreenComesBack) {
  const std::string record = f_.dir().file("args");
  const std::string script = f_.dir().file("reply.sh");
  write_bytes(script, "#!/bin/sh\nprintf '[%s]' \"$@\" >> " + shell_quote(record) + "\n");
  chmod(script.c_str(), 0755);
  g_replyCommand[2] = shell_quote(script);
  f_.console().add_keys({KEY_R, KEY_SHIFT_R, KEY_DOWN, KEY_D, KEY_ESC});
  SnapshotConsole snap(f_.console());
  f_.open_numbered(1, 5);
  draw_main_screen();
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  const std::string temp = clip(".tmp");
  EXPECT_EQ(read_bytes(record), "[" + temp + "][1][" + temp + "][1][" + temp + "][5]");
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(f_.console().suspensions(), 3);
  // The screen after each reply is the screen before it.
  const auto& shots = snap.snapshots();
  ASSERT_GE(shots.size(), 5u);
  EXPECT_EQ(without_clock(shots[1]), without_clock(shots[0]));
  EXPECT_EQ(without_clock(shots[2]), without_clock(shots[0]));
}

TEST_F(ReadingActions, WithGraphicsTheFrameIsDrawnAgainAfterAReply) {
  const std::string script = f_.dir().file("reply.sh");
  write_bytes(script, "#!/bin/sh\nexit 0\n");
  chmod(script.c_str(), 0755);
  g_replyCommand[2] = shell_quote(script);
  f_.console().add_keys({KEY_R, KEY_ESC});
  SnapshotConsole snap(f_.console());
  f_.open_numbered(1, 5);
  g_graphics = 1;
  graphics_on();
  draw_main_screen();
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f_.console().suspensions(), 1);
  EXPECT_EQ(graphic_pixel(draw_page(), 320, 200), 4);  // the reading area's background
  EXPECT_NE(graphic_pixel(draw_page(), 320, 51), 4);   // the sunken bevel's top edge
  EXPECT_EQ(graphic_pixel(draw_page(), 320, 1), 2);    // the title row's raised bevel
  // The text is the text before the reply.
  const auto& shots = snap.snapshots();
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(without_clock(shots[1]), without_clock(shots[0]));
  g_graphics = 0;
  reset_graphic_screen();
}

}  // namespace
