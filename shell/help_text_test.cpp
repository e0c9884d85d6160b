/*
 * Runs the built tanlog program and checks what --help and --version print, comparing the end of
 * the help with the text that viewer_help_text() returns in this process.
 */
#include "shell/help_text.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

TEST(TanlogHelp, NamesSettingsDefinitionFileAndKeysOfEachScreen) {
  const RunResult r = run_program({TANLOG_BIN, "--help"});
  EXPECT_EQ(r.status, 0);
  // EXPECT does not stop the loop, so one run reports every missing word by name.
  for (const char* word :
       {"usage: tanlog", "KZ", "VQ_CLIP", "TMP", "TNL_HIST", "VQDEF", "TANLOG_SPEECH",
        "TANLOG_SPEECH_BROADCAST", "VQ.DEF", "~/.config/tanlog/", "TNL_RES1", "TNL_RES2",
        "TNL_RES3", "VQ_HIST", "TNL_VDM_STOP", "TNL_SPEAK_LIST", "TNL_SPEAK_KEYS", "TNL_TYPEAHEAD",
        "TNL_READ_MARKS", "TNL_READ_WHEN", "TNL_THREADS", "TNL_SPEECH_RATE", "TNL_SPEECH_PITCH",
        "TNL_SPEECH_VOLUME", "TNL_SPEECH_VOICE", "TNL_SPEECH_MODULE", "TNL_SPEECH_LANG",
        "TNL_SPEECH_READINGS", "TNL_CHAR_DETAIL", "INFO_COLOR", "INFO_DATA_COLOR", "LINE_COLOR",
        "FUNC_COMMAND", "TITLE_COLOR", "G-", "Keys of the file selection window",
        "Keys of the title list", "Keys of the reading screen", "SHIFT+P", "V then Z",
        "I  where you are", "SPACE  the next unread", "SHIFT+M the whole thread", "E R W M U D",
        "BACK_COLOR_R", "FILE_WIN_COL_",
        // The clip files and the reply file are named by their stem.
        "STEM.000 to STEM.999", "STEM.txt", "STEM.tmp", "STEM is DIR/tanlog",
        // Where the install puts the samples.
        TANLOG_DOC_DIR "/."})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  // Clip names are given by their stem, so the setting's name must not appear with an extension
  // after it.
  EXPECT_EQ(r.out.find("VQ_CLIP."), std::string::npos);
  // The viewer's part must come whole and last: in 5000 bytes of output, a text of 3000 has to be
  // found at 2000.
  EXPECT_EQ(r.out.find(viewer_help_text()), r.out.size() - std::string(viewer_help_text()).size());
}

TEST(TanlogHelp, VersionIsTheProjectVersion) {
  const RunResult r = run_program({TANLOG_BIN, "--version"});
  EXPECT_EQ(r.status, 0);
  // Compared whole, so any extra output fails too.
  EXPECT_EQ(r.out, std::string("tanlog ") + TANLOG_VERSION + "\n");
}

}  // namespace
