// tanlog --export mbox read by a real mail reader: mutt, read-only in a tmux pane, sorts
// the mailbox by its threads (References and In-Reply-To alone, no grouping by subject),
// and the tree it draws must be the threads --list --threads gives for the same log:
// each message's parent is the nearest row above it one level less deep.
#include <unistd.h>

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/sjis.h"

namespace {

constexpr const char* MUTT = "/usr/bin/mutt";

// A NIFTY log of `count` messages whose references make a random tree: a quarter start
// threads, the others answer one of the six messages before them.
std::string nifty_reply_tree(unsigned count, unsigned seed) {
  std::mt19937 random(seed);
  std::string log =
      "NIFTY-Serve " + SJ("テスト") + "\r\n- FSAMPLE    (03):" + SJ("テスト会議室") + "\r\n";
  for (unsigned i = 0; i < count; ++i) {
    unsigned reference = 0;
    if (i > 0 && random() % 4 != 0)
      reference = 100 + i - 1 - static_cast<unsigned>(random() % std::min(i, 6u));
    char head[32];
    std::snprintf(head, sizeof head, "%05u/%05u", 100 + i, reference);
    log += std::string(head) + " PXA01234  " + SJ("山田　太郎    ") + "Topic " + std::to_string(i) +
           "\r\nbody " + std::to_string(i) + "\r\n\r\n";
  }
  return log;
}

// An Awa-talk log threaded by subject: "Re: " and "Re^2: " answers among three subjects.
std::string awatalk_reply_subjects(unsigned count, unsigned seed) {
  std::mt19937 random(seed);
  const char* const prefixes[] = {"", "Re: ", "Re^2: ", "RE:"};
  std::string log = "INFO " + SJ("会議室に入りました") + "\r\n";
  for (unsigned i = 0; i < count; ++i) {
    log += std::string("Subject: ") + prefixes[random() % 4] + "Trip " +
           std::to_string(random() % 3) + "\r\nFrom: " + SJ("森 ひろし") + "\r\n\r\nline " +
           std::to_string(i) + "\r\n";
  }
  return log;
}

// The parents (-1 for none) of the messages, by index, as mutt's thread tree shows them:
// each index row is "<INDEX.NUMBER.STEM@...>|TREE->Subject" (index_format "%i|%s").
std::map<int, int> parents_drawn(const std::string& screen) {
  std::map<int, int> parents;
  std::vector<int> path;  // the message last seen at each depth
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("<", 0) != 0) continue;
    const int index = std::stoi(row.substr(1));
    const std::string drawn = row.substr(row.find('|') + 1);
    const size_t arrow = drawn.find("->");
    const size_t depth = arrow == std::string::npos ? 0 : (arrow + 1) / 2;
    path.resize(depth + 1);
    path[depth] = index;
    parents[index] = depth == 0 ? -1 : path[depth - 1];
  }
  return parents;
}

// The parents --list --threads gives (its fifth field), by index.
std::map<int, int> parents_listed(const std::string& list) {
  std::map<int, int> parents;
  std::istringstream rows(list);
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> fields;
    std::istringstream split(row);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    parents[std::stoi(fields[0])] = std::stoi(fields[4]);
  }
  return parents;
}

struct MailReaderCase {
  const char* name;
  const char* kind;  // the kind option
  std::string log;
  unsigned messages;
};

TEST(MboxInMailReader, ThreadsAsTheListGivesThem) {
  if (access(MUTT, X_OK) != 0 || !TmuxPane::available()) GTEST_SKIP() << "mutt or tmux missing";
  const MailReaderCase cases[] = {
      {"forum.log", "/nif", nifty_reply_tree(45, 5), 45},
      {"talk.txt", "/awa", awatalk_reply_subjects(40, 9), 40},
  };
  for (const MailReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string log = dir.file(c.name), mbox = dir.file("export.mbox");
    write_bytes(log, c.log);
    const std::vector<std::string> env = {"TNL_HIST=", "VQDEF=/nonexistent"};
    const RunResult list = run_program({TANLOG_BIN, c.kind, "--list", "--threads", log}, env);
    const RunResult exported = run_program({TANLOG_BIN, c.kind, "--export", "mbox", log}, env);
    ASSERT_EQ(list.status, 0) << list.err;
    ASSERT_EQ(exported.status, 0) << exported.err;
    write_bytes(mbox, exported.out);
    write_bytes(dir.file("muttrc"),
                "set folder=" + dir.path() + "\nset spoolfile=" + mbox +
                    "\nset sort=threads\nset strict_threads=yes\nset ascii_chars=yes\n"
                    "set hide_thread_subject=no\nset charset=utf-8\nset mark_old=no\n"
                    "set index_format=\"%i|%s\"\n");
    const TmuxPane pane(
        "env HOME=" + dir.path() + " " + MUTT + " -n -F " + dir.file("muttrc") + " -R -f " + mbox,
        120, static_cast<int>(c.messages) + 5);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("Msgs:" + std::to_string(c.messages))) << pane.screen();
    const std::map<int, int> listed = parents_listed(list.out);
    EXPECT_EQ(listed.size(), c.messages);
    EXPECT_EQ(parents_drawn(pane.screen()), listed) << pane.screen();
    bool some_reply = false;
    for (const auto& [index, parent] : listed) some_reply |= parent >= 0;
    EXPECT_TRUE(some_reply);
  }
}

}  // namespace
