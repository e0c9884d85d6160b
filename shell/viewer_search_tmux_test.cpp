// Searching on a real terminal: tanlog in a tmux pane under each test TERM, a Japanese
// word typed into the search prompt as a terminal sends it (UTF-8), the bar put on the
// messages that hold it, N and SHIFT+N round the ends, L limiting the list and back, and
// what is found spoken (the log: driver).
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

constexpr int RESULT_ROW = TERMINAL_RESULT_ROW;

// Six messages; 日本語 stands in the body of 1 and 4 and in the title of 3.
std::string search_log() {
  std::string bytes;
  for (int n = 0; n < 6; ++n) {
    bytes +=
        utf8_to_sjis("Subject: 話題 " + std::to_string(n) + (n == 3 ? " 日本語の本" : "")) + "\r\n";
    bytes += utf8_to_sjis("最初の行 " + std::to_string(n)) + "\r\n";
    bytes += utf8_to_sjis(n == 1 || n == 4 ? "ここに日本語があります" : "なにもない行") + "\r\n";
  }
  return bytes;
}

class SearchOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(dir_.file("hist"));
    write_bytes(dir_.file("awa.txt"), search_log());
    write_bytes(dir_.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n");
  }
  std::string command() const {
    return "env TERM=" + std::string(GetParam()) +
           " TANLOG_SPEECH=log:" + shell_quote(speech_log()) +
           " VQDEF=" + shell_quote(dir_.file("VQ.DEF")) +
           " TNL_HIST=" + shell_quote(dir_.file("hist") + "/") + " XDG_CONFIG_HOME=/nonexistent " +
           shell_quote(TANLOG_BIN) + " /awa " + shell_quote(dir_.file("awa.txt")) +
           "; echo \"EXIT=$?\"; sleep 60";
  }
  std::string speech_log() const { return dir_.file("speech.log"); }
  bool said(const std::string& text) const { return speech_log_says(speech_log(), text); }
  bool result_shown(const TmuxPane& pane, const std::string& text) const {
    return wait_for_result_row(pane, text);
  }
  // Waits until the speech log holds `text`.
  bool heard(const TmuxPane& pane, const std::string& text) const {
    return pane.wait_for([&](const std::string&) { return said(text); });
  }
  // Types a search text into the prompt that `key` opens, and RETURN.
  void search(const TmuxPane& pane, const std::string& key, const std::string& label,
              const std::string& text) const {
    pane.type(key);
    ASSERT_TRUE(pane.wait_for([&](const std::string&) {
      return pane.row(RESULT_ROW).find(label) != std::string::npos;
    })) << pane.screen();
    pane.key(text);
    ASSERT_TRUE(pane.wait_for([&](const std::string&) {
      return pane.row(RESULT_ROW).find(label + " " + text) != std::string::npos;
    })) << pane.screen();
    pane.type("Enter");
  }
  ScratchDir dir_;
};

TEST_P(SearchOnTerminal, JapaneseTextFoundRoundTheEnds) {
  TmuxPane pane(command());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("話題 5")) << pane.screen();
  search(pane, "/", "検索:", "日本語");
  ASSERT_TRUE(heard(pane, "6件中2件目")) << pane.screen();
  EXPECT_TRUE(said("未読 Subject: 話題 1"));
  EXPECT_TRUE(said("ここに日本語があります"));
  pane.type("n");
  ASSERT_TRUE(heard(pane, "6件中4件目")) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(heard(pane, "6件中5件目")) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(result_shown(pane, "ログの終わりまで見つかりません")) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(result_shown(pane, "先頭から検索")) << pane.screen();
  EXPECT_TRUE(heard(pane, "先頭から検索 6件中2件目"));
  pane.type("N");
  ASSERT_TRUE(result_shown(pane, "ログの先頭まで見つかりません")) << pane.screen();
  pane.type("N");
  ASSERT_TRUE(heard(pane, "終わりから検索 6件中5件目")) << pane.screen();
  // RETURN opens the message the bar is on; N there finds its line, then the end, then
  // goes round into the first message that holds the text, which it opens.
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("最初の行 4")) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(heard(pane, "6件中5件目 2行中2行目")) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(result_shown(pane, "ログの終わりまで見つかりません")) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(heard(pane, "先頭から検索 6件中2件目 2行中2行目")) << pane.screen();
  ASSERT_TRUE(pane.wait_for_text("最初の行 1")) << pane.screen();
  // The text searched is kept beside the history, in UTF-8.
  pane.type("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_EQ(read_bytes(dir_.file("hist/tnl_srch.dat")), "日本語\r\n");
}

TEST_P(SearchOnTerminal, LimitedListAndBack) {
  TmuxPane pane(command());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("話題 5")) << pane.screen();
  search(pane, "L", "絞込:", "日本語");
  ASSERT_TRUE(result_shown(pane, "1件 (全6件)")) << pane.screen();
  EXPECT_NE(pane.row(5).find("話題 3 日本語の本"), std::string::npos) << pane.screen();
  EXPECT_EQ(pane.row(6).find("話題"), std::string::npos) << pane.screen();
  // The limited list opens its message as the full one does.
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("最初の行 3")) << pane.screen();
  pane.type("Escape");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) {
    return pane.row(5).find("話題 3") != std::string::npos;
  })) << pane.screen();
  pane.type("L");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) {
    return pane.row(RESULT_ROW).find("絞込:") != std::string::npos;
  })) << pane.screen();
  pane.type("Enter");
  ASSERT_TRUE(result_shown(pane, "全6件")) << pane.screen();
  EXPECT_NE(pane.row(5).find("話題 3"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(6).find("話題 4"), std::string::npos) << pane.screen();
}

// / in the file selection window searches every log it lists, each by its kind; the
// matches are listed (file, title) and RETURN opens the right log at the right message.
TEST_P(SearchOnTerminal, FolderSearchOpensTheLogAtTheMessage) {
  const std::string logs = dir_.file("logs");
  std::filesystem::create_directory(logs);
  write_bytes(logs + "/awa1.txt", search_log());
  // A NIFTY name holding an Awa-talk log: read as the NIFTY log its name makes it, as the
  // viewer would open it, no title is found there, so it has no match.
  write_bytes(logs + "/nifty.log", search_log());
  std::string other;
  for (int n = 0; n < 4; ++n)
    other += utf8_to_sjis("Subject: 別の話 " + std::to_string(n)) + "\r\n" +
             utf8_to_sjis(n == 2 ? "ここも日本語" : "ちがう行") + "\r\n";
  write_bytes(logs + "/awa2.txt", other);
  TmuxPane pane(
      "env TERM=" + std::string(GetParam()) + " TANLOG_SPEECH=log:" + shell_quote(speech_log()) +
      " VQDEF=" + shell_quote(dir_.file("VQ.DEF")) + " TNL_HIST= XDG_CONFIG_HOME=/nonexistent " +
      shell_quote(TANLOG_BIN) + " " + shell_quote(logs + "/") + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  search(pane, "/", "全ログ検索:", "日本語");
  // awa1.txt holds it in messages 1, 3 and 4, awa2.txt in message 2.
  ASSERT_TRUE(pane.wait_for_text("検索結果: 4件")) << pane.screen();
  EXPECT_NE(pane.row(5).find("awa1.txt"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(5).find("話題 1"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(8).find("awa2.txt"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(8).find("別の話 2"), std::string::npos) << pane.screen();
  ASSERT_TRUE(heard(pane, "4件中1件目")) << pane.screen();
  for (int k = 0; k < 3; ++k) pane.type("Down");
  ASSERT_TRUE(heard(pane, "4件中4件目")) << pane.screen();
  EXPECT_TRUE(said("awa2.txt"));
  pane.type("Enter");
  // The log opens on its title list with the bar on the message; RETURN reads it.
  ASSERT_TRUE(pane.wait_for_text("別の話 3")) << pane.screen();
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("ここも日本語")) << pane.screen();
  EXPECT_NE(pane.row(3).find("別の話 2"), std::string::npos) << pane.screen();
  // N goes on with the text searched in the file selection.
  pane.type("Escape");
  ASSERT_TRUE(pane.wait_for([&](const std::string& screen) {
    return screen.find("ここも日本語") == std::string::npos;
  })) << pane.screen();
  pane.type("n");
  ASSERT_TRUE(result_shown(pane, "ログの終わりまで見つかりません")) << pane.screen();
}

// Each log of the folder is searched as the viewer opens it, and RETURN on a match opens
// it so: a log whose name two pattern groups list by the kind its name gives (awanif.log,
// an Awa-talk log listed first among the NIFTY names), in UTF-8; a gzip log.
TEST_P(SearchOnTerminal, FolderSearchOpensEachLogAsTheViewerDoes) {
  const std::string logs = dir_.file("logs");
  std::filesystem::create_directory(logs);
  write_bytes(logs + "/awanif.log", sjis_to_utf8(search_log()));
  std::string other;
  for (int n = 0; n < 3; ++n)
    other += utf8_to_sjis("Subject: 圧縮の話 " + std::to_string(n)) + "\r\n" +
             utf8_to_sjis(n == 0 ? "圧縮にも日本語" : "ちがう行") + "\r\n";
  write_bytes(logs + "/plain", other);
  ASSERT_EQ(
      std::system(("gzip -c " + shell_quote(logs + "/plain") + " >" +
                   shell_quote(logs + "/awa3.txt.gz") + " && rm " + shell_quote(logs + "/plain"))
                      .c_str()),
      0);
  const std::string viewer = "env TERM=" + std::string(GetParam()) +
                             " TANLOG_SPEECH=log:" + shell_quote(speech_log()) +
                             " VQDEF=" + shell_quote(dir_.file("VQ.DEF")) +
                             " TNL_HIST= XDG_CONFIG_HOME=/nonexistent " + shell_quote(TANLOG_BIN);
  TmuxPane pane(viewer + " " + shell_quote(logs + "/") + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  search(pane, "/", "全ログ検索:", "日本語");
  // awanif.log (listed by *.log) holds it in messages 1, 3 and 4, awa3.txt.gz in 0.
  ASSERT_TRUE(pane.wait_for_text("検索結果: 4件")) << pane.screen();
  EXPECT_NE(pane.row(5).find("awanif.log"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(8).find("awa3.txt.gz"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(8).find("圧縮の話 0"), std::string::npos) << pane.screen();
  pane.type("Down");
  ASSERT_TRUE(heard(pane, "4件中2件目")) << pane.screen();
  pane.type("Enter");
  // The log opens as an Awa-talk log, on its title list at the message (its title holds
  // the text); RETURN reads it.
  ASSERT_TRUE(pane.wait_for_text("話題 5")) << pane.screen();
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("最初の行 3")) << pane.screen();
  EXPECT_NE(pane.row(3).find("話題 3"), std::string::npos) << pane.screen();
  pane.type("Escape");
  ASSERT_TRUE(pane.wait_for([&](const std::string& screen) {
    return screen.find("最初の行 3") == std::string::npos;
  })) << pane.screen();
  // F goes back to the file selection; the gzip log's match opens that log.
  pane.type("f");
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  search(pane, "/", "全ログ検索:", "日本語");
  ASSERT_TRUE(pane.wait_for_text("検索結果: 4件")) << pane.screen();
  for (int k = 0; k < 3; ++k) pane.type("Down");
  ASSERT_TRUE(heard(pane, "4件中4件目")) << pane.screen();
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("圧縮の話 2")) << pane.screen();
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("圧縮にも日本語")) << pane.screen();
  EXPECT_EQ(pane.screen().find("EXIT="), std::string::npos) << pane.screen();
}

// ESC while the logs are read stops the search: what was found so far is listed, or the
// result row says nothing was.
TEST_P(SearchOnTerminal, FolderSearchWithoutMatches) {
  const std::string logs = dir_.file("logs");
  std::filesystem::create_directory(logs);
  write_bytes(logs + "/awa1.txt", search_log());
  TmuxPane pane("env TERM=" + std::string(GetParam()) +
                " TANLOG_SPEECH=none VQDEF=" + shell_quote(dir_.file("VQ.DEF")) +
                " TNL_HIST= XDG_CONFIG_HOME=/nonexistent " + shell_quote(TANLOG_BIN) + " " +
                shell_quote(logs + "/") + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("awa1    .txt")) << pane.screen();
  search(pane, "/", "全ログ検索:", "ない言葉");
  ASSERT_TRUE(result_shown(pane, "見つかりません")) << pane.screen();
  // Back on the file list, which still opens its logs.
  pane.type("Enter");
  ASSERT_TRUE(pane.wait_for_text("話題 5")) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, SearchOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
