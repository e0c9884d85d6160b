// kelpa end to end: the real program, copied into a directory of its own so that its
// definition and ID files sit beside it, run with a fake editor that records what it was
// given.
#include "replypad/kelpa.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "tests/small_disk.h"
#include "tests/test_support.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

// UTF-8 text as a Shift-JIS file with CR LF line ends.
std::string dos_text(const std::string& utf8) {
  std::string out;
  for (char c : utf8_to_sjis(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// An ABC-NET title line in the wide list form: number, date, time, sender from column 26,
// title from column 44.
const std::string TITLE_LINE = "00030  96/05/13 21:05:55 SUZUKI            搬入の集合時間";
const std::string MESSAGE = TITLE_LINE + "\n朝九時に集合です。\n遅れる方は連絡を。\n";

class Kelpa : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(KELPA_BIN, program());
    write_bytes(editor(),
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                    shell_quote(dir_.file("editor.args")) +
                    "\n"
                    "exit ${FAKE_EDITOR_STATUS:-0}\n");
    chmod(editor().c_str(), 0755);
    write_bytes(message_file(), dos_text(MESSAGE));
  }

  std::string program() const { return dir_.file("kelpa"); }
  std::string editor() const { return dir_.file("editor.sh"); }
  std::string message_file() const { return dir_.file("message.tmp"); }
  std::string pad() const { return dir_.file("kelpa.pad"); }

  // The definition file beside the program: the pad and the editor, then `rest`.
  void define(const std::string& rest, const std::string& pad_name = "") {
    write_bytes(dir_.file("kelpa.def"),
                dos_text("@PAD_NAME\t" + (pad_name.empty() ? pad() : pad_name) + "\n@EDITOR\t" +
                         editor() + " %s ; the fake editor\n" + rest));
  }

  // Runs kelpa in the scratch directory with `args` (already quoted) and `input` on its
  // standard input, through `wrapper` (a command and its arguments) when given.
  RunResult kelpa(const std::string& args, const std::string& input = "",
                  const std::vector<std::string>& env = {}, const std::string& wrapper = "") {
    unlink(dir_.file("editor.args").c_str());
    write_bytes(dir_.file("input"), input);
    std::vector<std::string> all_env = {"XDG_CONFIG_HOME=" + dir_.file("no-config"),
                                        "HOME=" + dir_.path()};
    all_env.insert(all_env.end(), env.begin(), env.end());
    return run_program({"/bin/sh", "-c",
                        "cd " + shell_quote(dir_.path()) + " && exec " + wrapper +
                            shell_quote(program()) + " " + args + " < input"},
                       all_env);
  }

  // Runs kelpa on each message file (with action 1) at the same time and returns each
  // run's exit status.
  std::vector<int> kelpa_together(const std::vector<std::string>& messages) {
    std::string script = "cd " + shell_quote(dir_.path()) + " || exit 1; ";
    for (size_t k = 0; k < messages.size(); ++k)
      script += "{ " + shell_quote(program()) + " " + shell_quote(messages[k]) +
                " 1 </dev/null; echo $? > status." + std::to_string(k) + "; } & ";
    script += "wait";
    run_program({"/bin/sh", "-c", script},
                {"XDG_CONFIG_HOME=" + dir_.file("no-config"), "HOME=" + dir_.path()});
    std::vector<int> statuses;
    for (size_t k = 0; k < messages.size(); ++k)
      statuses.push_back(std::atoi(read_bytes(dir_.file("status." + std::to_string(k))).c_str()));
    return statuses;
  }

  // The entry kelpa makes for a message file, from a run of its own on an empty pad.
  std::string entry_for(const std::string& message, const std::string& pad_name) {
    unlink(pad_name.c_str());
    EXPECT_EQ(kelpa(shell_quote(message) + " 1").status, 0);
    const std::string entry = read_bytes(pad_name);
    unlink(pad_name.c_str());
    return entry;
  }

  // A message of `lines` lines of 70 bytes, all of the letter `fill`.
  std::string long_message(char fill, int lines) {
    const std::string path = dir_.file(std::string("message-") + fill + ".tmp");
    std::string text = TITLE_LINE + "\n";
    for (int k = 0; k < lines; ++k) text += std::string(70, fill) + "\n";
    write_bytes(path, dos_text(text));
    return path;
  }

  // What the editor was given, one argument per line; nullopt when it did not run.
  std::optional<std::string> editor_args() const {
    const std::string path = dir_.file("editor.args");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return read_bytes(path);
  }

  ScratchDir dir_;
};

constexpr const char* QUOTING_TEMPLATE =
    "@INYO_CHAR\t> \n"
    "*1_BEG reply with the message quoted\n"
    "Re: %ti\n"
    "$<\n"
    "\n"
    "*1_END\n";

TEST_F(Kelpa, EntryWithQuotedMessageThenTheEditor) {
  define(QUOTING_TEMPLATE);
  const RunResult r = kelpa(shell_quote(message_file()) + " 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(pad()), dos_text("Re: 搬入の集合時間\n> " + TITLE_LINE +
                                        "\n> 朝九時に集合です。\n> 遅れる方は連絡を。\n\n"));
  EXPECT_EQ(editor_args(), pad() + "\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Kelpa, TemplateCases) {
  struct Case {
    const char* what;
    std::string definition;                 // after @PAD_NAME and @EDITOR
    std::optional<std::string> ids;         // the ID file, when there is one
    std::optional<std::string> pad_before;  // bytes
    std::string entry;                      // what is added (UTF-8, LF)
  };
  const std::string ids = "SUZUKI2\t別の人\nSUZUKI\t\t鈴木さん  ; comment\n";
  const Case cases[] = {
      {"placeholders in any case, %title, lone percent signs",
       "*1_BEG\n%NO|%Ti|%hN|%ID|%title|100% done\n50%\na%xyb\n%\n50%|%xy\n*1_END\n", ids,
       std::nullopt,
       "00030|搬入の集合時間|鈴木さん|SUZUKI|搬入の集合時間tle|100 done\n50\nab\n\n50xy\n"},
      {"a missing ID file leaves the sender ID as the handle", "*1_BEG\n%hn san\n*1_END\n",
       std::nullopt, std::nullopt, "SUZUKI san\n"},
      {"an ID only a longer ID begins with is not listed", "*1_BEG\n%hn\n*1_END\n",
       std::string("SUZUKI2\tother\n"), std::nullopt, "SUZUKI\n"},
      {"two quote lines and an empty quote string", "*1_BEG\n$<\n--\n$<\n*1_END\n", std::nullopt,
       std::nullopt, MESSAGE + "--\n" + MESSAGE},
      {"\"$< \" is a text line, an indented end mark ends nothing",
       "*1_BEG\n$< \n *1_END\n*1_END \n*1_END\n", std::nullopt, std::nullopt,
       "$< \n *1_END\n*1_END \n"},
      {"fields by @MSG_NO, @ID and @TITLE_DAT",
       "@MSG_NO\t3-6\n@ID\t\t26-3\n@TITLE_DAT\t44-4\n*1_BEG\n[%no][%id][%ti]\n*1_END\n",
       std::nullopt, std::nullopt, "[030  9][SUZ][搬入]\n"},
      {"columns that split double-byte characters leave them out whole",
       "@TITLE_DAT\t45-5\n*1_BEG\n[%ti]\n*1_END\n", std::nullopt, std::nullopt, "[入の]\n"},
      {"the title line elsewhere: @TITLE_LINE 2",
       "@TITLE_LINE\t2\n@MSG_NO\t1-4\n*1_BEG\n%no\n*1_END\n", std::nullopt, std::nullopt, "朝九\n"},
      {"a pad ending in 1Ah loses the mark, the entry follows the old text",
       "*1_BEG\nnew %no\n*1_END\n", std::nullopt, dos_text("old entry\n") + "\x1A", "new 00030\n"},
      {"only one mark is removed", "*1_BEG\nnew\n*1_END\n", std::nullopt,
       std::string("old\x1A\x1A"), "new\n"},
      {"tabs and ';' in a template line stay", "*1_BEG\na\tb ; c\n*1_END\n", std::nullopt,
       std::nullopt, "a\tb ; c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    define(c.definition);
    unlink(dir_.file("kelpa.id").c_str());
    if (c.ids) write_bytes(dir_.file("kelpa.id"), dos_text(*c.ids));
    unlink(pad().c_str());
    if (c.pad_before) write_bytes(pad(), *c.pad_before);
    const RunResult r = kelpa(shell_quote(message_file()) + " 1");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string before = c.pad_before.value_or("");
    if (!before.empty() && before.back() == '\x1A') before.pop_back();
    EXPECT_EQ(read_bytes(pad()), before + dos_text(c.entry));
    EXPECT_EQ(editor_args(), pad() + "\n");
  }
}

TEST_F(Kelpa, SilentEndsTouchNothing) {
  const std::string old_pad = dos_text("kept\n") + "\x1A";
  struct Case {
    const char* what;
    std::optional<std::string> definition;
    std::string args;
    std::string input;
  };
  const std::string message = shell_quote(message_file());
  const Case cases[] = {
      {"no argument", QUOTING_TEMPLATE, "", ""},
      {"no definition file", std::nullopt, message + " 1", ""},
      {"an empty definition file", "", message + " 1", ""},
      {"no block for the action", QUOTING_TEMPLATE, message + " 2", ""},
      {"an empty block", "*2_BEG\n*2_END\n", message + " 2", ""},
      {"a missing message file", QUOTING_TEMPLATE, shell_quote(dir_.file("gone.tmp")) + " 1", ""},
      {"a message file shorter than @TITLE_LINE",
       std::string("@TITLE_LINE\t9\n") + QUOTING_TEMPLATE, message + " 1", ""},
      {"@TITLE_LINE 0 is never reached", std::string("@TITLE_LINE\t0\n") + QUOTING_TEMPLATE,
       message + " 1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(dir_.file("kelpa.def").c_str());
    if (c.definition) {
      if (c.definition->empty()) {
        write_bytes(dir_.file("kelpa.def"), "");
      } else {
        define(*c.definition);
      }
    }
    write_bytes(pad(), old_pad);
    const RunResult r = kelpa(c.args, c.input);
    EXPECT_EQ(r.status, KELPA_EARLY_END);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_bytes(pad()), old_pad);
    EXPECT_EQ(editor_args(), std::nullopt);
  }
}

// A pad in a shared sticky directory: a link or FIFO another user planted at its name is
// never written through or waited on (kelpa ends as on any failure); the user's own link
// is followed.
// Giving up at the prompt is no failure: the status is 0, so that the viewer reports
// nothing, and the pad and the editor stay untouched as on any early end.
TEST_F(Kelpa, AKeyWithoutATemplateAtThePromptCancels) {
  const std::string old_pad = dos_text("kept\n") + "\x1A";
  const std::string message = shell_quote(message_file());
  struct Case {
    const char* what;
    std::string args;
    std::string input;
  };
  const Case cases[] = {
      {"ESC at the prompt", message, "\x1B"},
      {"a letter without a block", message, "q"},
      {"the input ends at the prompt", message + " x", ""},
  };
  define(QUOTING_TEMPLATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(pad(), old_pad);
    const RunResult r = kelpa(c.args, c.input);
    EXPECT_EQ(r.status, KELPA_CANCELLED);
    EXPECT_EQ(read_bytes(pad()), old_pad);
    EXPECT_EQ(editor_args(), std::nullopt);
  }
}

TEST_F(Kelpa, PadNamePlantedInASharedDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  const std::string pad_name = shared.file("kelpa.pad");
  define(QUOTING_TEMPLATE, pad_name);
  ScratchDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  const std::string kept = dos_text("precious\n") + "\x1A";  // the mark would be cut
  struct Case {
    const char* what;
    int planter;  // the user who makes the name, -1 the tests' own
    std::function<bool()> plant;
    bool written;
  };
  const auto link = [&] { return symlink(victim.c_str(), pad_name.c_str()) == 0; };
  const Case cases[] = {
      {"a link planted by another user", OTHER_USER_UID, link, false},
      {"a FIFO planted by another user", OTHER_USER_UID,
       [&] { return mkfifo(pad_name.c_str(), 0666) == 0; }, false},
      {"the user's own link", -1, link, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(pad_name.c_str());
    write_bytes(victim, kept);
    // Dated in the past, so that any change to it, even one taken back, shows.
    const timespec past[2] = {{.tv_sec = 1000000000, .tv_nsec = 0},
                              {.tv_sec = 1000000000, .tv_nsec = 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, victim.c_str(), past, 0), 0);
    ASSERT_EQ(run_in_child([&] { return c.plant() ? 0 : 1; }, c.planter), 0);
    // A kelpa that waited on the FIFO would be ended by the timeout (status 124).
    const RunResult r = kelpa(shell_quote(message_file()) + " 1", "", {}, "timeout 10 ");
    EXPECT_EQ(r.status, c.written ? 0 : KELPA_EARLY_END);
    EXPECT_EQ(editor_args().has_value(), c.written);
    if (c.written) {
      EXPECT_EQ(read_bytes(victim), dos_text("precious\nRe: 搬入の集合時間\n> " + TITLE_LINE +
                                             "\n> 朝九時に集合です。\n> 遅れる方は連絡を。\n\n"));
    } else {
      EXPECT_EQ(read_bytes(victim), kept);
      struct stat st;
      ASSERT_EQ(stat(victim.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec);
    }
  }
}

TEST_F(Kelpa, ActionZeroOpensThePadAsItIs) {
  define(QUOTING_TEMPLATE);
  const std::string old_pad = dos_text("kept\n") + "\x1A";
  write_bytes(pad(), old_pad);
  // The message file is not read: it need not exist.
  const RunResult r = kelpa(shell_quote(dir_.file("gone.tmp")) + " 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_bytes(pad()), old_pad);
  EXPECT_EQ(editor_args(), pad() + "\n");
}

TEST_F(Kelpa, PromptTakesOneKeyAndALetterChoosesItsCapitalBlock) {
  define("@INPUT\n返信の種類 (A/B): \n*A_BEG\nanswer A\n*A_END\n*a_BEG\nwrong\n*a_END\n");
  const RunResult r = kelpa(shell_quote(message_file()), "ab");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\r返信の種類 (A/B): a\n");
  EXPECT_EQ(read_bytes(pad()), dos_text("answer A\n"));
}

TEST_F(Kelpa, EditorStatusIsTheExitStatus) {
  define(QUOTING_TEMPLATE);
  EXPECT_EQ(kelpa(shell_quote(message_file()) + " 1", "", {"FAKE_EDITOR_STATUS=3"}).status, 3);
  EXPECT_EQ(kelpa(shell_quote(message_file()) + " 0", "", {"FAKE_EDITOR_STATUS=5"}).status, 5);
}

TEST_F(Kelpa, PadNameIsOneArgumentOfTheEditorWhateverItHolds) {
  // A name with blanks, quotes and shell syntax runs nothing else (";" would begin a
  // comment in the definition file); a space after the key belongs to the name.
  const std::string name = "it's a \"pad\" $(touch pwned) `touch pwned` & touch pwned |x";
  define(QUOTING_TEMPLATE, name);
  const RunResult r = kelpa(shell_quote(message_file()) + " 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(editor_args(), name + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
  EXPECT_TRUE(std::filesystem::exists(dir_.file(name)));

  write_bytes(dir_.file("kelpa.def"),
              dos_text("@PAD_NAME spaced.pad\n@EDITOR\t" + editor() + " %s\n" + QUOTING_TEMPLATE));
  EXPECT_EQ(kelpa(shell_quote(message_file()) + " 1").status, 0);
  EXPECT_EQ(editor_args(), " spaced.pad\n");
  EXPECT_TRUE(std::filesystem::exists(dir_.file(" spaced.pad")));
}

TEST_F(Kelpa, PadNamedLikeAnOptionReachesTheEditorAsAFile) {
  std::filesystem::copy_file(VZ_BIN, dir_.file("vz"));
  const std::string path = "PATH=" + dir_.path() + ":/usr/bin:/bin";
  const std::string names[] = {"-dash.pad", "+plus.pad", "--", "-5"};
  for (const std::string& name : names) {
    // Straight to the editor, and through vz, which takes "-5" for a line.
    const std::string editor_commands[] = {shell_quote(editor()) + " %s", "vz %s"};
    for (const std::string& editor_command : editor_commands) {
      SCOPED_TRACE(name + " with " + editor_command);
      write_bytes(dir_.file("kelpa.def"), dos_text("@PAD_NAME\t" + name + "\n@EDITOR\t" +
                                                   editor_command + "\n" + QUOTING_TEMPLATE));
      unlink(dir_.file(name).c_str());
      const RunResult r =
          kelpa(shell_quote(message_file()) + " 1", "", {path, "VISUAL=" + editor()});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(editor_args(), "./" + name + "\n");
      EXPECT_EQ(read_bytes(dir_.file(name)).rfind(dos_text("Re: 搬入の集合時間\n"), 0), 0u);
    }
  }
}

TEST_F(Kelpa, DefaultPadInTheCurrentDirectory) {
  write_bytes(dir_.file("kelpa.def"),
              dos_text("@EDITOR\t" + editor() + " %s\n" + QUOTING_TEMPLATE));
  EXPECT_EQ(kelpa(shell_quote(message_file()) + " 1").status, 0);
  EXPECT_EQ(editor_args(), "kelpa.pad\n");
  EXPECT_NE(read_bytes(pad()).find(dos_text("Re: 搬入の集合時間")), std::string::npos);
}

TEST_F(Kelpa, DefinitionAndIdFilesFromTheConfigDirectory) {
  const std::string config = dir_.file("config/tanlog");
  std::filesystem::create_directories(config);
  write_bytes(config + "/kelpa.def", dos_text("@PAD_NAME\t" + pad() + "\n@EDITOR\t" + editor() +
                                              " %s\n*1_BEG\nconfig %hn\n*1_END\n"));
  write_bytes(config + "/kelpa.ID", dos_text("SUZUKI\tSuzuki\n"));
  const std::string message = shell_quote(message_file()) + " 1";
  EXPECT_EQ(kelpa(message, "", {"XDG_CONFIG_HOME=" + dir_.file("config")}).status, 0);
  EXPECT_EQ(read_bytes(pad()), dos_text("config Suzuki\n"));

  // Beside the program comes first; ".DEF" before ".def".
  unlink(pad().c_str());
  write_bytes(dir_.file("kelpa.DEF"), dos_text("@PAD_NAME\t" + pad() + "\n@EDITOR\t" + editor() +
                                               " %s\n*1_BEG\nbeside\n*1_END\n"));
  define("*1_BEG\nlower case\n*1_END\n");
  EXPECT_EQ(kelpa(message, "", {"XDG_CONFIG_HOME=" + dir_.file("config")}).status, 0);
  EXPECT_EQ(read_bytes(pad()), dos_text("beside\n"));
}

TEST_F(Kelpa, FullDiskMidEntryLeavesThePadAsItWas) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  // A message longer than what is left in the pad's last block.
  std::string long_message = TITLE_LINE + "\n";
  for (int k = 0; k < 100; ++k) long_message += std::string(70, 'm') + "\n";
  write_bytes(message_file(), dos_text(long_message));
  const std::string full_pad = disk.file("kelpa.pad");
  const std::string old_pad = dos_text("kept entry\n") + "\x1A";
  write_bytes(full_pad, old_pad);
  define(QUOTING_TEMPLATE, full_pad);
  disk.fill();

  RunResult r = kelpa(shell_quote(message_file()) + " 1");
  EXPECT_EQ(r.status, KELPA_EARLY_END);
  EXPECT_EQ(read_bytes(full_pad), old_pad);
  EXPECT_EQ(editor_args(), std::nullopt);

  // A pad created for the entry goes again.
  const std::string new_pad = disk.file("new.pad");
  define(QUOTING_TEMPLATE, new_pad);
  r = kelpa(shell_quote(message_file()) + " 1");
  EXPECT_EQ(r.status, KELPA_EARLY_END);
  EXPECT_FALSE(std::filesystem::exists(new_pad));
  EXPECT_EQ(editor_args(), std::nullopt);
}

// One run fails on a full disk and puts the pad back while two others append to it: the
// pad holds whole entries only, and every entry whose run ended well is there.
TEST_F(Kelpa, RunsOnOnePadTakeTurnsWhenOneMeetsAFullDisk) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  const std::string pad_name = disk.file("kelpa.pad");
  define(QUOTING_TEMPLATE, pad_name);
  const std::string too_long = long_message('x', 1000);  // more than the whole disk
  const std::string first = long_message('a', 2);
  const std::string second = long_message('b', 2);
  const std::string first_entry = entry_for(first, pad_name);
  const std::string second_entry = entry_for(second, pad_name);
  // Room for the short entries, none for the long one.
  write_bytes(disk.file("reserve"), std::string(16 * 1024, 'r'));
  disk.fill();
  unlink(disk.file("reserve").c_str());

  const std::string kept = dos_text("kept entry\n");
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    write_bytes(pad_name, kept + "\x1A");
    const std::vector<int> status = kelpa_together({too_long, first, second});
    EXPECT_EQ(status, (std::vector<int>{KELPA_EARLY_END, 0, 0}));
    const std::string pad_text = read_bytes(pad_name);
    EXPECT_TRUE(pad_text == kept + first_entry + second_entry ||
                pad_text == kept + second_entry + first_entry)
        << pad_text.size() << " bytes: " << pad_text.substr(0, 200);
    if (HasFailure()) break;
  }
}

// Entries longer than one write of the stream (64 KiB), appended at the same time, follow
// one another whole.
TEST_F(Kelpa, LongEntriesAppendedAtOnceNeverInterleave) {
  define(QUOTING_TEMPLATE);
  std::vector<std::string> messages;
  std::vector<std::string> entries;
  for (char fill : {'a', 'b', 'c', 'd'}) {
    messages.push_back(long_message(fill, 3000));  // about 220 KiB each
    entries.push_back(entry_for(messages.back(), pad()));
  }
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    unlink(pad().c_str());
    EXPECT_EQ(kelpa_together(messages), (std::vector<int>{0, 0, 0, 0}));
    // Each entry is found whole, in some order, and nothing else.
    std::string rest = read_bytes(pad());
    while (!rest.empty()) {
      size_t which = 0;
      while (which < entries.size() && rest.rfind(entries[which], 0) != 0) ++which;
      ASSERT_LT(which, entries.size())
          << "mixed entries at byte " << read_bytes(pad()).size() - rest.size();
      rest.erase(0, entries[which].size());
    }
    EXPECT_EQ(read_bytes(pad()).size(),
              entries[0].size() + entries[1].size() + entries[2].size() + entries[3].size());
  }
}

// Starts kelpa on `message` with action 1 in the scratch directory, as a process of its
// own that a signal can reach: its pid.
pid_t start_kelpa(const std::string& program, const std::string& dir, const std::string& message) {
  return start_child([&] {
    const int input = open("/dev/null", O_RDONLY);
    if (chdir(dir.c_str()) != 0 || input < 0 || dup2(input, 0) < 0) return 126;
    setenv("XDG_CONFIG_HOME", (dir + "/no-config").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    execl(program.c_str(), program.c_str(), message.c_str(), "1", static_cast<char*>(nullptr));
    return 127;
  });
}

// kelpa ended by a signal at any moment while it appends a long entry: the pad holds its
// old entries and the whole new entry or none of it. A signal it can hold leaves it so at
// once; after SIGKILL the next run (here one that only opens the pad) takes a half entry
// back before anything else.
TEST_F(Kelpa, ASignalAtAnyMomentLeavesTheWholeEntryOrNone) {
  define(QUOTING_TEMPLATE);
  const std::string message = long_message('s', 6000);  // an entry of about 440 KB
  const std::string entry = entry_for(message, pad());
  const std::string kept = dos_text("kept entry\n");
  // The signals are spread over the time a whole run takes.
  const auto begun = std::chrono::steady_clock::now();
  constexpr int TIMED_RUNS = 5;
  for (int k = 0; k < TIMED_RUNS; ++k) ASSERT_EQ(kelpa(shell_quote(message) + " 1").status, 0);
  const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - begun)
                          .count() /
                      TIMED_RUNS;
  std::mt19937 random(12345);
  std::uniform_int_distribution<long> delay_us(0, run_us + run_us / 4);
  for (const int sig : {SIGKILL, SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    for (int trial = 0; trial < 60; ++trial) {
      SCOPED_TRACE(std::string(strsignal(sig)) + ", trial " + std::to_string(trial));
      write_bytes(pad(), kept + "\x1A");
      const pid_t pid = start_kelpa(program(), dir_.path(), message);
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      kill(pid, sig);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      if (sig == SIGKILL) {
        EXPECT_EQ(kelpa(shell_quote(dir_.file("gone.tmp")) + " 0").status, 0);
      }
      const std::string pad_text = read_bytes(pad());
      EXPECT_TRUE(pad_text == kept + "\x1A" || pad_text == kept + entry)
          << pad_text.size() << " bytes, " << kept.size() + entry.size() << " when whole";
      if (HasFailure()) return;
    }
  }
}

// The pad is readable to everyone; a user who may only read it can lock it (flock and
// fcntl read locks need no write access) but cannot hold up kelpa, whose lock is on a
// file only the user may open.
TEST_F(Kelpa, AReaderOfThePadCannotHoldItUp) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  define(QUOTING_TEMPLATE);
  const std::string kept = dos_text("kept entry\n");
  write_bytes(pad(), kept);
  ASSERT_EQ(chmod(pad().c_str(), 0644), 0);
  ASSERT_EQ(kelpa(shell_quote(message_file()) + " 1").status, 0);  // the lock file is there
  const std::string entry = read_bytes(pad()).substr(kept.size());
  write_bytes(pad(), kept);

  const std::string pad_name = pad();
  const WaitingChild holder(
      [&] {
        const int fd = open(pad_name.c_str(), O_RDONLY);
        struct flock range = {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        // The lock file itself is closed to this user.
        return fd >= 0 && flock(fd, LOCK_EX) == 0 && fcntl(fd, F_SETLK, &range) == 0 &&
               open((pad_name + ".lock").c_str(), O_RDONLY) < 0;
      },
      OTHER_USER_UID);
  ASSERT_TRUE(holder.running()) << "the other user could not lock the pad";
  const auto begun = std::chrono::steady_clock::now();
  const RunResult r = kelpa(shell_quote(message_file()) + " 1", "", {}, "timeout 20 ");
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(read_bytes(pad()), kept + entry);
}

// In a shared sticky directory another user can take the lock file's name first (and
// hold a lock on what they put there): kelpa refuses it at once with a line that says
// so, and neither the pad nor a file a link leads to is touched.
TEST_F(Kelpa, ALockFilePlantedByAnotherUserIsRefusedAloud) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  const std::string pad_name = shared.file("kelpa.pad");
  const std::string lock_name = pad_name + ".lock";
  define(QUOTING_TEMPLATE, pad_name);
  ScratchDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  const std::string kept = dos_text("kept entry\n") + "\x1A";
  struct Case {
    const char* what;
    std::function<bool()> plant;  // run as the other user
  };
  const Case cases[] = {
      {"a file anyone may write, locked",
       [&] {
         const int fd = open(lock_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
         return fd >= 0 && fchmod(fd, 0666) == 0 && flock(fd, LOCK_EX) == 0;
       }},
      {"a file only its owner may read",
       [&] {
         const int fd = open(lock_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
         return fd >= 0 && flock(fd, LOCK_EX) == 0;
       }},
      {"a FIFO", [&] { return mkfifo(lock_name.c_str(), 0666) == 0; }},
      {"a link", [&] { return symlink(victim.c_str(), lock_name.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(lock_name.c_str());
    write_bytes(victim, "precious");
    write_bytes(pad_name, kept);
    // A lock it took stays held while kelpa runs.
    const WaitingChild planter(c.plant, OTHER_USER_UID);
    ASSERT_TRUE(planter.running()) << "could not plant";
    const RunResult r = kelpa(shell_quote(message_file()) + " 1", "", {}, "timeout 20 ");
    EXPECT_EQ(r.status, KELPA_EARLY_END);
    EXPECT_EQ(r.err, "kelpa: the pad's lock file " + lock_name +
                         " is not the user's own file: nothing was added\n");
    EXPECT_EQ(read_bytes(pad_name), kept);
    EXPECT_EQ(read_bytes(victim), "precious");
    EXPECT_EQ(editor_args(), std::nullopt);
  }
}

TEST_F(Kelpa, OddMessageFilesAreQuotedAsTheyStand) {
  define("*1_BEG\n[%no][%id][%ti]\n$<\n*1_END\n");
  std::string binary;
  for (int b = 0; b < 256; ++b)
    if (b != '\n' && b != '\r' && b != 0x1A) binary += static_cast<char>(b);
  const struct {
    const char* what;
    std::string bytes;
    std::string entry;
  } cases[] = {
      {"binary bytes and a lone first byte at the end", binary + "\r\nend\x82\r\n",
       "[" + binary.substr(0, 5) + "][" + binary.substr(25, 8) + "][" + binary.substr(43, 20) +
           "]\r\n" + binary + "\r\nend\x82\r\n"},
      {"a line of 20000 bytes stays one line", std::string(20000, 'x') + "\r\nb",
       "[xxxxx][xxxxxxxx][xxxxxxxxxxxxxxxxxxxx]\r\n" + std::string(20000, 'x') + "\r\nb\r\n"},
      {"nothing behind an end-of-file byte", "t\r\nbody\r\n\x1Ahidden\r\n",
       "[t][][]\r\nt\r\nbody\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(message_file(), c.bytes);
    unlink(pad().c_str());
    const RunResult r = kelpa(shell_quote(message_file()) + " 1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes(pad()), c.entry);
  }
}

TEST_F(Kelpa, SampleDefinitionFilesOnAnAbcNetMessage) {
  write_bytes(dir_.file("kelpa.def"), read_bytes(sample("kelpa.def")));
  write_bytes(dir_.file("kelpa.id"), read_bytes(sample("kelpa.id")));
  // The sample's editor is vz, found beside kelpa.
  write_bytes(dir_.file("vz"), read_bytes(editor()));
  chmod(dir_.file("vz").c_str(), 0755);
  const std::string title = "00021  96/05/10 22:15:03 SUZUKI    春の写真展のお知らせ";
  write_bytes(
      message_file(),
      dos_text(title +
               "\n今年も駅前の公民館で写真展を開きます。\n会期は五月二十日から一週間です。\n"));
  RunResult r = kelpa(shell_quote(message_file()) + " 1", "", {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(editor_args(), "kelpa.pad\n");
  std::string line;
  for (int k = 0; k < 40; ++k) line += "─";
  EXPECT_EQ(
      read_bytes(pad()),
      dos_text(
          line +
          "\nRe: 春の写真展のお知らせ\nすずき さん (SUZUKI) の No.00021 へのお返事です。\n\n> " +
          title +
          "\n> 今年も駅前の公民館で写真展を開きます。\n> "
          "会期は五月二十日から一週間です。\n\nすずき さん、\n"));

  // The prompt of the sample, and D's one-line memo.
  r = kelpa(shell_quote(message_file()), "5", {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\r返信の種類 (1:返信 2:新規 3:メール 4:コメント 5:メモ  ESC:やめる) : 5\n");
  const std::string pad_text = read_bytes(pad());
  EXPECT_EQ(
      pad_text.substr(pad_text.size() -
                      dos_text("メモ: No.00021 「春の写真展のお知らせ」 すずき (SUZUKI)\n").size()),
      dos_text("メモ: No.00021 「春の写真展のお知らせ」 すずき (SUZUKI)\n"));
}

TEST(KelpaOptions, HelpAndVersion) {
  RunResult r = run_program({KELPA_BIN, "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("kelpa ") + TANLOG_VERSION + "\n");
  r = run_program({KELPA_BIN, "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: kelpa FILE [ACTION]"), std::string::npos);
  // Text that cannot be written is a failure.
  for (const char* option : {"--help", "--version"}) {
    r = run_program(
        {"/bin/sh", "-c", "exec " + shell_quote(KELPA_BIN) + " " + option + " >/dev/full"});
    EXPECT_EQ(r.status, 1) << option;
  }
}

TEST_F(Kelpa, PromptThatCannotBeWrittenChoosesNothing) {
  define("@INPUT\nAction: \n" + std::string(QUOTING_TEMPLATE));
  write_bytes(pad(), "kept\r\n");
  const RunResult r = kelpa(shell_quote(message_file()) + " >/dev/full", "1");
  EXPECT_EQ(r.status, KELPA_EARLY_END);
  EXPECT_EQ(read_bytes(pad()), "kept\r\n");
  EXPECT_EQ(editor_args(), std::nullopt);
}

}  // namespace
