// What the dynamic loader maps for each kind of run, as LD_DEBUG=libs reports it: batch
// mode maps neither SDL2 (the window module) nor libspeechd nor MeCab, nor libarchive for
// a log that is no archive; the viewer on a terminal not SDL2. A library loaded later by
// dlopen is reported there too.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

bool mentions(const std::string& report, const char* library) {
  return report.find(library) != std::string::npos;
}

TEST(LoadedLibraries, BatchModesMapNeitherSdlNorLibspeechd) {
  const std::vector<std::vector<std::string>> runs = {
      {"--count"},          {"--list"},         {"--show", "0"},           {"--export", "jsonl"},
      {"--export", "mbox"}, {"--grep", "山田"}, {"--grep", "x", "--count"}};
  for (std::vector<std::string> argv : runs) {
    argv.insert(argv.begin(), TANLOG_BIN);
    argv.push_back(sample("nifty_new.log"));
    const RunResult r = run_program(argv, {"LD_DEBUG=libs", "TNL_HIST=", "VQDEF=/nonexistent"});
    SCOPED_TRACE(argv[1]);
    EXPECT_LE(r.status, 1) << r.err;  // a --grep that finds nothing ends with 1
    ASSERT_TRUE(mentions(r.err, "libc.so")) << "no report of the loader";
    EXPECT_FALSE(mentions(r.err, "libSDL2"));
    EXPECT_FALSE(mentions(r.err, "libspeechd"));
    EXPECT_FALSE(mentions(r.err, "libmecab"));
    EXPECT_FALSE(mentions(r.err, "libarchive"));
  }
}

TEST(LoadedLibraries, TheViewerOnATerminalDoesNotMapSdl) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string report = dir.file("loader");
  TmuxPane pane("TNL_HIST= VQDEF=/nonexistent LD_DEBUG=libs LD_DEBUG_OUTPUT=" +
                shell_quote(report) + " " + shell_quote(TANLOG_BIN) + " " +
                shell_quote(sample("nifty_new.log")) + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  // LD_DEBUG_OUTPUT names a file per process: REPORT.PID.
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().rfind("loader.", 0) == 0)
      all += read_bytes(entry.path().string());
  ASSERT_TRUE(mentions(all, "libncursesw")) << "no report of the loader";
  EXPECT_FALSE(mentions(all, "libSDL2"));
}

}  // namespace
