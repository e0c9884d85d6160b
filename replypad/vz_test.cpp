// vz, the editor launcher, run for real with a fake editor that records its arguments.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "replypad/editor_encoding.h"
#include "replypad/editor_launch.h"
#include "tests/test_support.h"
#include "text/shell_quote.h"

namespace {

// The fake editor writes its arguments to "args" and exits with 7. A test can therefore check both
// what vz passed on and whether the editor's status came back through it.
class Vz : public testing::Test {
 protected:
  void SetUp() override {
    // Brackets around each argument show where it begins and ends, so a name split at its space
    // would be seen as two.
    write_bytes(editor(), "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " +
                              shell_quote(dir_.file("args")) + "\nexit 7\n");
    chmod(editor().c_str(), 0755);
  }
  std::string editor() const { return dir_.file("my editor"); }
  // vz with `args`, VISUAL and EDITOR as given ("" unsets), run in the scratch directory.
  RunResult vz(const std::vector<std::string>& args, const std::string& visual,
               const std::string& editor_value, const std::string& path = "/usr/bin:/bin") {
    // VISUAL and EDITOR are unset first, so that the settings of whoever runs the tests cannot
    // choose the editor.
    std::string command = "cd " + shell_quote(dir_.path()) + " && unset VISUAL EDITOR; ";
    if (!visual.empty()) command += "VISUAL=" + shell_quote(visual) + " ";
    if (!editor_value.empty()) command += "EDITOR=" + shell_quote(editor_value) + " ";
    // exec puts vz in the shell's place, so the status collected is that of vz itself. PATH is set
    // for vz alone and decides which editors it can find by name.
    command += "PATH=" + shell_quote(path) + " exec " + shell_quote(VZ_BIN);
    for (const std::string& a : args) command += " " + shell_quote(a);
    return run_program({"/bin/sh", "-c", command});
  }
  std::string recorded() const { return read_bytes(dir_.file("args")); }

  ScratchDir dir_;
};

TEST_F(Vz, EditorGetsLineThenFileAndItsStatusComesBack) {
  // The name holds a space, both kinds of quote, ";" and "$(...)". If a shell ever read it
  // unquoted, a touch command could leave a file "pwned", which is looked for after the loop.
  const std::string name = "a b'c\";touch pwned $(touch pwned)";
  // The editor's path contains a space, and VISUAL and EDITOR may carry options such as "--wait";
  // quoting keeps the path one word.
  const std::string quoted_editor = shell_quote(editor());
  struct Case {
    std::vector<std::string> args;
    std::string visual, editor;
    std::string expected;
  } cases[] = {
      {{name, "-1234"}, quoted_editor, "", "[+1234][" + name + "]"},
      {{"-12", name}, "", quoted_editor, "[+12][" + name + "]"},
      {{name}, "", quoted_editor + " --wait", "[--wait][" + name + "]"},
      {{"-x.txt"}, quoted_editor, "", ""},  // not a line: refused below
      {{"-5", "--", "-x.txt"}, quoted_editor, "", "[+5][./-x.txt]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Without this, a run that started no editor could pass on the record of the case before it.
    unlink(dir_.file("args").c_str());
    const RunResult r = vz(c.args, c.visual, c.editor);
    if (c.expected.empty()) {
      EXPECT_EQ(r.status, VZ_USAGE);
      EXPECT_NE(r.err.find("vz: unknown option '-x.txt'"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(recorded(), c.expected);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
}

TEST_F(Vz, VisualComesBeforeEditorAndViLast) {
  // This vi writes its own name without brackets, so the record tells which of the two scripts
  // ran.
  write_bytes(dir_.file("vi"), "#!/bin/sh\nprintf vi > " + shell_quote(dir_.file("args")) + "\n");
  chmod(dir_.file("vi").c_str(), 0755);
  // EDITOR names a program that does not exist: had it been preferred, nothing would have been
  // recorded.
  RunResult r = vz({"f"}, shell_quote(editor()), "/nonexistent/editor");
  EXPECT_EQ(recorded(), "[f]");
  // PATH is the scratch directory alone, so the vi found is the one written above and not an
  // installed one.
  r = vz({"f"}, "", "", dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(), "vi");
}

TEST_F(Vz, NoEditorIs127WithOneLine) {
  // One editor is given by its full path, the other by a bare name with an option, which has to be
  // searched for along PATH.
  for (const std::string& missing :
       {std::string("/nonexistent/editor"), std::string("no-such-editor -x")}) {
    const RunResult r = vz({"f", "-3"}, "", missing);
    EXPECT_EQ(r.status, VZ_NO_EDITOR);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("vz: cannot run the editor", 0), 0u) << r.err;
  }
  // Without VISUAL and EDITOR, vi along PATH.
  const RunResult r = vz({"f"}, "", "", dir_.file("empty"));
  EXPECT_EQ(r.status, VZ_NO_EDITOR);
  EXPECT_EQ(r.err, "vz: cannot run the editor 'vi': not found\n");
}

// A suffix after "." or "-" or a number keeps a name in its family, as in "vim.tiny" and
// "emacs28", while further letters do not, as in "vimtutor" and "emacsen". Plain "vi" is Other by
// name; only its link target can make it Vim.
TEST(EditorFamily, ByTheProgramName) {
  const struct {
    const char* name;
    EditorFamily family;
  } cases[] = {
      {"vim", EditorFamily::Vim},           {"vim.basic", EditorFamily::Vim},
      {"vim.tiny", EditorFamily::Vim},      {"nvim", EditorFamily::Vim},
      {"gvim", EditorFamily::Vim},          {"view", EditorFamily::Vim},
      {"emacs", EditorFamily::Emacs},       {"emacs-nox", EditorFamily::Emacs},
      {"emacs-gtk", EditorFamily::Emacs},   {"emacs28", EditorFamily::Emacs},
      {"vi", EditorFamily::Other},          {"vimtutor", EditorFamily::Other},
      {"emacsclient", EditorFamily::Other}, {"emacsen", EditorFamily::Other},
      {"nano", EditorFamily::Other},        {"", EditorFamily::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(family_of_program_name(c.name), c.family) << c.name;
}

// Stand-ins named like the editors, and links to them, get what tells each the file is
// CP932, before the line and the file (and, for Emacs, after it); others get nothing more.
TEST_F(Vz, KnownEditorsAreToldTheFileIsCp932) {
  for (const char* name : {"vim", "nvim", "emacs-nox", "nano"}) {
    write_bytes(dir_.file(name), read_bytes(editor()));
    chmod(dir_.file(name).c_str(), 0755);
  }
  std::filesystem::create_symlink("vim", dir_.file("vi"));
  std::filesystem::create_symlink("emacs-nox", dir_.file("emacs"));
  // Vim runs a -c command after loading the first file, so the edit command reads that file again
  // in the given encoding.
  const std::string vim = "[-c][edit ++enc=cp932][+12][./-x.log]";
  // Emacs handles these arguments in order: the coding system is set before the file is visited
  // and set back to nil afterwards, so that files opened later in the session are not forced to
  // CP932.
  const std::string emacs =
      "[--eval][(setq coding-system-for-read 'cp932)][+12][./-x.log]"
      "[--eval][(setq coding-system-for-read nil)]";
  const struct {
    std::string visual;
    std::string expected;
  } cases[] = {
      {shell_quote(dir_.file("vim")), vim},
      {"nvim -R", "[-R]" + vim},  // found along PATH, options kept in front
      {"vi", vim},                // a link to vim
      {"emacs -nw", "[-nw]" + emacs},
      {"nano", "[+12][./-x.log]"},
      {shell_quote(editor()), "[+12][./-x.log]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visual);
    unlink(dir_.file("args").c_str());
    const RunResult r = vz({"-12", "--", "-x.log"}, c.visual, "", dir_.path() + ":/usr/bin:/bin");
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(recorded(), c.expected);
  }
}

// The encoding told is the file's own: a log kept in UTF-8, EUC-JP or ISO-2022-JP opens
// as such, a Shift-JIS one (and a missing or empty file) as CP932.
TEST_F(Vz, EditorsAreToldTheEncodingOfTheFile) {
  write_bytes(dir_.file("vim"), read_bytes(editor()));
  chmod(dir_.file("vim").c_str(), 0755);
  // The ISO-2022-JP sample consists of 7-bit bytes only, so its escape sequences are what sets it
  // apart from plain ASCII. The empty file gives no evidence at all and falls back to cp932.
  const struct {
    const char* what;
    std::string bytes;
    const char* vim_name;
  } cases[] = {
      {"Shift-JIS", "\x82\xa0\x82\xa2\x82\xa4\r\n", "cp932"},
      {"UTF-8", "\xe3\x81\x82\xe3\x81\x84\r\n", "utf-8"},
      {"EUC-JP", "\xa4\xa2\xa4\xa4\xa4\xa6\xa1\xa2\r\n", "euc-jp"},
      {"ISO-2022-JP", "\x1b$B$\"$$\x1b(B\r\n", "iso-2022-jp"},
      {"empty", "", "cp932"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(dir_.file("log.txt"), c.bytes);
    unlink(dir_.file("args").c_str());
    // The line number follows the file here, yet the editor must still get "+3" in front of the
    // name.
    const RunResult r = vz({"log.txt", "-3"}, "vim", "", dir_.path() + ":/usr/bin:/bin");
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(recorded(), std::string("[-c][edit ++enc=") + c.vim_name + "][+3][log.txt]");
  }
}

TEST_F(Vz, CommandLineMistakesAndOptions) {
  EXPECT_EQ(vz({}, "", "").status, VZ_USAGE);
  EXPECT_EQ(vz({"a", "b"}, "", "").status, VZ_USAGE);
  RunResult r = vz({"--version"}, "", "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("vz ") + TANLOG_VERSION + "\n");
  r = vz({"--help"}, "", "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: vz FILE [-LINE]"), std::string::npos);
  // Text that cannot be written is a failure.
  for (const char* option : {"--help", "--version"}) {
    // Writing to /dev/full fails for lack of space, so status 1 shows that vz notices when its
    // output is lost.
    r = run_program(
        {"/bin/sh", "-c", "exec " + shell_quote(VZ_BIN) + " " + option + " >/dev/full"});
    EXPECT_EQ(r.status, 1) << option;
  }
}

}  // namespace
