// V, then Z, in a message: the viewer leaves the log, runs the editor command and opens
// the log again at that message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/viewer.h"
#include "tests/screen_fixture.h"
#include "text/shell_quote.h"

namespace {

constexpr KeyCode KEY_V = 0x2C76, KEY_Z = 0x297A;

std::vector<KeyCode> after_scan(std::vector<KeyCode> keys) {
  keys.insert(keys.begin(), HEADLESS_NO_KEY);
  return keys;
}

// Screens of the title list with `title` on row 5, in order.
int lists_starting_at(const SnapshotConsole& snap, const std::string& title) {
  int n = 0;
  for (const std::string& s : snap.snapshots())
    if (snapshot_row(s, 5).rfind("│" + title, 0) == 0 &&
        snapshot_row(s, 3).find("FileName:") != std::string::npos)
      ++n;
  return n;
}

TEST(EditorReturn, BackAtTheMessageWithAndWithoutHistory) {
  for (const bool history : {false, true}) {
    SCOPED_TRACE(history ? "with a history" : "without a history");
    // Title 2 is read, V Z asks for the editor; back in the list ESC ends.
    ScreenFixture f(
        after_scan({KEY_DOWN, KEY_DOWN, KEY_RETURN, KEY_V, KEY_Z, HEADLESS_NO_KEY, KEY_ESC}));
    SnapshotConsole snap(f.console());
    const std::string def = f.dir().file("VQ.DEF");
    write_bytes(def, "; test settings\r\n");
    ScopedEnv vqdef("VQDEF", def.c_str());
    ScopedEnv hist("TNL_HIST", history ? (f.dir().path() + "/").c_str() : nullptr);
    // A vz of our own, before the one beside the program.
    const std::string bin = f.dir().file("bin");
    mkdir(bin.c_str(), 0700);
    const std::string record = f.dir().file("vz.args");
    write_bytes(bin + "/vz", "#!/bin/sh\nprintf '[%s]' \"$@\" >> " + shell_quote(record) + "\n");
    chmod((bin + "/vz").c_str(), 0755);
    ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());

    std::string log_bytes;
    for (int n = 0; n < 5; ++n)
      log_bytes += "Subject: title " + std::to_string(n) + "\r\nline a\r\nline b\r\n";
    const std::string log = f.dir().file("awa log's; name.txt");
    write_bytes(log, log_bytes);

    EXPECT_EQ(run_viewer_session({log}).error, 0);
    EXPECT_EQ(read_bytes(record), "[" + log + "][-7]");
    EXPECT_EQ(g_savedTitle, 2u);
    // Read, and kept so where there is a history place for the marks.
    EXPECT_EQ(lists_starting_at(snap, history ? "  Subject: title 2" : "* Subject: title 2"), 1);
    EXPECT_EQ(f.console().suspensions(), 1);
  }
}

}  // namespace
