/*
 * Settles the viewer's start-up settings and keeps them as globals that start with built-in
 * values. load_settings fixes the number of text lines first, because that decides whether
 * graphics stay on, and then runs read_settings. That takes the temporary directory and clip stem
 * from the environment, loads the first usable definition file into a memory block and passes the
 * block to apply_definitions, which looks up each key and writes the globals. With no usable file
 * the result is -1 and the other globals keep the values they had.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "console/system_services.h"
#include "console/text_screen.h"
#include "text/file_name.h"
#include "text/memory_blocks.h"
#include "text/setting_lookup.h"

// POSIX leaves the declaration of environ to the program; get_env_value walks this array.
extern char** environ;

namespace {

// The built-in values, which stay where no definition file says otherwise.
constexpr const char* DEFAULT_CLIP_BASE = "tanlog";
// Colours are codes as setting_colour returns them: a digit, plus 40 for "+" or 80 for "_", so 45
// is what "5+" in a definition file gives.
constexpr int DEFAULT_INFO_COLOUR = 7;
constexpr int DEFAULT_INFO_DATA_COLOUR = 5;
constexpr int DEFAULT_LINE_COLOUR = 4;
constexpr int DEFAULT_FUNC_COLOUR = 45;
constexpr int DEFAULT_TITLE_COLOUR = 45;
constexpr int DEFAULT_PALETTE[PALETTE_ENTRIES][3] = {
    {6, 6, 6}, {2, 2, 2}, {10, 10, 10}, {0, 14, 14}, {6, 6, 6},
};

}  // namespace

int g_linesForced = 0;

std::string g_tempDir;
std::string g_clipBase = DEFAULT_CLIP_BASE;

int g_infoColour = DEFAULT_INFO_COLOUR;
int g_infoDataColour = DEFAULT_INFO_DATA_COLOUR;
int g_lineColour = DEFAULT_LINE_COLOUR;
int g_funcColour = DEFAULT_FUNC_COLOUR;
int g_titleColour = DEFAULT_TITLE_COLOUR;

int g_vdmStop = 0;
int g_speakList = 0;
int g_speakKeys = 0;
int g_readMarks = 1;
ReadWhen g_readWhen = ReadWhen::OPEN;
int g_typeAhead = 0;
int g_threadOrder = 0;
SpeechVoice g_speechVoice;

std::string g_replyCommand[REPLY_COMMANDS];
std::string g_historyPath;
LogEncoding g_logEncoding = LogEncoding::AUTO;

// An array cannot be initialised from another array, so the defaults are spelled out element by
// element; a change of PALETTE_ENTRIES must be followed here, in DEFAULT_PALETTE and in
// LEVEL_KEYS.
int g_palette[PALETTE_ENTRIES][3] = {
    {DEFAULT_PALETTE[0][0], DEFAULT_PALETTE[0][1], DEFAULT_PALETTE[0][2]},
    {DEFAULT_PALETTE[1][0], DEFAULT_PALETTE[1][1], DEFAULT_PALETTE[1][2]},
    {DEFAULT_PALETTE[2][0], DEFAULT_PALETTE[2][1], DEFAULT_PALETTE[2][2]},
    {DEFAULT_PALETTE[3][0], DEFAULT_PALETTE[3][1], DEFAULT_PALETTE[3][2]},
    {DEFAULT_PALETTE[4][0], DEFAULT_PALETTE[4][1], DEFAULT_PALETTE[4][2]},
};

// Puts back every global defined above. A new one needs its line here too, or it carries its value
// over from an earlier load. g_graphics and g_screenLines are not touched, although load_settings
// changes them.
void reset_settings() {
  g_linesForced = 0;
  g_tempDir.clear();
  g_clipBase = DEFAULT_CLIP_BASE;
  g_infoColour = DEFAULT_INFO_COLOUR;
  g_infoDataColour = DEFAULT_INFO_DATA_COLOUR;
  g_lineColour = DEFAULT_LINE_COLOUR;
  g_funcColour = DEFAULT_FUNC_COLOUR;
  g_titleColour = DEFAULT_TITLE_COLOUR;
  g_vdmStop = 0;
  g_speakList = 0;
  g_speakKeys = 0;
  g_readMarks = 1;
  g_readWhen = ReadWhen::OPEN;
  g_typeAhead = 0;
  g_threadOrder = 0;
  g_speechVoice = SpeechVoice{};
  for (std::string& command : g_replyCommand) command.clear();
  g_historyPath.clear();
  g_logEncoding = LogEncoding::AUTO;
  for (int i = 0; i < PALETTE_ENTRIES; ++i)
    for (int j = 0; j < 3; ++j) g_palette[i][j] = DEFAULT_PALETTE[i][j];
}

namespace {

// Serves both as the size of the block and as the limit given to load_file_to_block; the limit
// must never exceed the block.
constexpr size_t DEFINITION_MAX = 51200;
constexpr const char* HISTORY_FILE_NAME = "tnl_hist.dat";
// A colour or flag value is read into a buffer of this size; only its first two bytes
// count, so a longer value is simply cut.
constexpr size_t FLAG_VALUE_SIZE = 168;

struct ColourKey {
  const char* key;
  int* global;
};

// Leads from a key to one cell of g_palette: FILE_WIN_COL_G, for example, sets g_palette[4][1].
struct LevelKey {
  const char* key;
  int entry;
  int component;
};

const LevelKey LEVEL_KEYS[] = {
    {"BACK_COLOR_R", 0, 0},   {"BACK_COLOR_G", 0, 1},   {"BACK_COLOR_B", 0, 2},
    {"BLINE_COLOR_R", 1, 0},  {"BLINE_COLOR_G", 1, 1},  {"BLINE_COLOR_B", 1, 2},
    {"WLINE_COLOR_R", 2, 0},  {"WLINE_COLOR_G", 2, 1},  {"WLINE_COLOR_B", 2, 2},
    {"LOGO_COLOR_R", 3, 0},   {"LOGO_COLOR_G", 3, 1},   {"LOGO_COLOR_B", 3, 2},
    {"FILE_WIN_COL_R", 4, 0}, {"FILE_WIN_COL_G", 4, 1}, {"FILE_WIN_COL_B", 4, 2},
};

// An empty directory stays empty: with a slash added, the current directory's "VQ.DEF" would
// become "/VQ.DEF" in the root.
std::string with_separator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// File names can differ by case alone, so both spellings are offered; the capital one comes first
// and wins where both exist.
void add_directory(std::vector<std::string>& out, const std::string& dir) {
  out.push_back(with_separator(dir) + "VQ.DEF");
  out.push_back(with_separator(dir) + "vq.def");
}

// The clip stem: directory part of `value` followed by its base name, or by "tanlog"
// when it has none; the extension is dropped.
std::string clip_stem(const std::string& value) {
  SplitName parts = split_file_name(value);
  return parts.dir + (parts.base.empty() ? std::string("tanlog") : parts.base);
}

// The value of `key` without the blanks around it; false when the key is absent.
bool find_trimmed(BlockHandle block, const char* key, std::string& value) {
  // An absent key leaves `value` as it was, while a key holding only blanks returns true with an
  // empty text. Only spaces are trimmed, not tabs.
  std::string raw;
  if (!find_setting(block, 0, key, raw)) return false;
  const size_t first = raw.find_first_not_of(' ');
  const size_t last = raw.find_last_not_of(' ');
  value = first == std::string::npos ? std::string() : raw.substr(first, last - first + 1);
  return true;
}

// A speech level: an optional sign and decimal digits, kept within -100 to 100; nothing
// for anything else.
std::optional<int> speech_level(BlockHandle block, const char* key) {
  std::string value;
  if (!find_trimmed(block, key, value)) return std::nullopt;
  size_t i = value.empty() || (value[0] != '-' && value[0] != '+') ? 0 : 1;
  // Catches both an empty value and a sign with no digits after it.
  if (i >= value.size()) return std::nullopt;
  long level = 0;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    // Stops adding digits once the level is past 100, so a long number cannot overflow, yet the
    // loop still checks that the rest are digits. "99999" stops at 999 and is clamped to 100;
    // "-250" becomes -100; "12a" gives nothing.
    if (level <= 100) level = level * 10 + (value[i] - '0');
  }
  if (value[0] == '-') level = -level;
  return static_cast<int>(std::clamp(level, -100L, 100L));
}

// A switch in the colour form: 1 is on, anything else (or nothing) off.
int setting_switch(BlockHandle block, const char* key) {
  // An absent key gives -1 and so counts as off: unlike the colours, a switch read this way does
  // not keep its earlier value.
  return setting_colour(block, key) == 1 ? 1 : 0;
}

// A word of a setting's choices and what it chooses.
template <typename T>
struct SettingWord {
  const char* word;
  T value;
};

// A setting that is one of `words`, in any case; anything else, or nothing, leaves
// `fallback`.
template <typename T>
T setting_choice(BlockHandle block, const char* key, std::initializer_list<SettingWord<T>> words,
                 T fallback) {
  std::string value;
  if (!find_trimmed(block, key, value)) return fallback;
  for (const SettingWord<T>& w : words)
    if (setting_word_is(value, w.word)) return w.value;
  // The default word needs no entry in `words`: "open" for TNL_READ_WHEN matches nothing and
  // arrives here.
  return fallback;
}

void apply_speech_definitions(BlockHandle block) {
  g_speakList = setting_switch(block, "TNL_SPEAK_LIST");
  g_speakKeys = setting_switch(block, "TNL_SPEAK_KEYS");
  std::string value;
  // On unless switched off: a 0, as the other switches are written.
  g_readMarks = find_trimmed(block, "TNL_READ_MARKS", value) && value == "0" ? 0 : 1;
  // open (the default), end or key.
  g_readWhen = setting_choice(block, "TNL_READ_WHEN",
                              {{"end", ReadWhen::END}, {"key", ReadWhen::KEY}}, ReadWhen::OPEN);
  // Starts from a fresh voice so that keys missing from this file leave nothing of an earlier one.
  g_speechVoice = SpeechVoice{};
  g_speechVoice.rate = speech_level(block, "TNL_SPEECH_RATE");
  g_speechVoice.pitch = speech_level(block, "TNL_SPEECH_PITCH");
  g_speechVoice.volume = speech_level(block, "TNL_SPEECH_VOLUME");
  find_trimmed(block, "TNL_SPEECH_VOICE", g_speechVoice.voice);
  find_trimmed(block, "TNL_SPEECH_MODULE", g_speechVoice.module);
  find_trimmed(block, "TNL_SPEECH_LANG", g_speechVoice.language);
  if (g_speechVoice.language.empty()) g_speechVoice.language = "ja";
  // text, message (the default) or important.
  g_speechVoice.priority =
      setting_choice(block, "TNL_SPEECH_PRIORITY",
                     {{"text", SpeechPriority::TEXT}, {"important", SpeechPriority::IMPORTANT}},
                     SpeechPriority::MESSAGE);
  if (find_trimmed(block, "TNL_SPEECH_READINGS", value))
    g_speechVoice.readings = readings_mode_from(value);
  // Described unless switched off: a 0, as the other switches are written.
  if (find_trimmed(block, "TNL_CHAR_DETAIL", value)) g_speechVoice.char_detail = value != "0";
}

}  // namespace

int read_settings() {
  g_tempDir.clear();
  get_env_value("TMP", g_tempDir);

  // get_env_value leaves its target alone when the name is missing, so without VQ_CLIP the stem is
  // made from TMP.
  std::string clip = g_tempDir;
  get_env_value("VQ_CLIP", clip);
  g_clipBase = clip_stem(clip);

  BlockHandle block = alloc_block(DEFINITION_MAX);
  if (block == 0) return -1;

  bool loaded = false;
  for (const std::string& path : definition_file_candidates()) {
    // Only a positive result ends the search; otherwise the next candidate is tried. Files are not
    // merged: the first one loaded supplies all the definitions.
    if (load_file_to_block(path, DEFINITION_MAX, block) > 0) {
      loaded = true;
      break;
    }
  }
  if (!loaded) {
    free_block(block);
    return -1;
  }
  apply_definitions(block);
  free_block(block);
  return 0;
}

// The order is the precedence: the file named by VQDEF, the program's directory, the current
// directory, the PATH directories, then the user's configuration directory. Nothing is checked for
// existence here, and a directory may appear twice.
std::vector<std::string> definition_file_candidates() {
  std::vector<std::string> out;
  std::string value;
  if (get_env_value("VQDEF", value) && !value.empty()) out.push_back(value);

  std::string program_dir = get_program_dir();
  if (!program_dir.empty()) add_directory(out, program_dir);

  add_directory(out, "");  // the current directory

  std::string path;
  if (get_env_value("PATH", path)) {
    size_t start = 0;
    for (;;) {
      size_t end = path.find(':', start);
      // Without a further colon the rest of the text is the last directory. "/bin::/usr" gives
      // "/bin", an empty piece that is skipped, and "/usr".
      std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
      if (!dir.empty()) add_directory(out, dir);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  std::string config;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, and HOME is used
  // instead.
  if (get_env_value("XDG_CONFIG_HOME", config) && !config.empty() && config[0] == '/') {
    add_directory(out, with_separator(config) + "tanlog");
  } else {
    std::string home;
    if (get_env_value("HOME", home) && !home.empty())
      add_directory(out, with_separator(home) + ".config/tanlog");
  }
  return out;
}

void apply_definitions(BlockHandle block) {
  std::string value;
  // The presence of the key is enough, whatever its value. Graphics can only be switched off here,
  // so a definition file cannot undo load_settings turning them off for a tall screen.
  if (find_setting(block, 0, "G-", value)) g_graphics = 0;

  const ColourKey colour_keys[] = {
      {"INFO_COLOR", &g_infoColour},   {"INFO_DATA_COLOR", &g_infoDataColour},
      {"LINE_COLOR", &g_lineColour},   {"FUNC_COMMAND", &g_funcColour},
      {"TITLE_COLOR", &g_titleColour}, {"TNL_VDM_STOP", &g_vdmStop},
  };
  for (const ColourKey& c : colour_keys) {
    int code = setting_colour(block, c.key);
    // A negative code means the key is absent or does not start with a digit; the global then
    // keeps its value.
    if (code >= 0) *c.global = code;
  }
  // The switch is read in the colour form, so "1+" arrives as 41 and "3" as 3; both count as off.
  if (g_vdmStop != 0 && g_vdmStop != 1) g_vdmStop = 0;
  apply_speech_definitions(block);
  g_typeAhead = setting_switch(block, "TNL_TYPEAHEAD");
  g_threadOrder = setting_switch(block, "TNL_THREADS");

  g_logEncoding = LogEncoding::AUTO;
  if (find_trimmed(block, "TNL_ENCODING", value) && !parse_log_encoding(value, g_logEncoding))
    g_logEncoding = LogEncoding::AUTO;

  g_historyPath.clear();
  const char* reply_keys[REPLY_COMMANDS] = {"TNL_RES1", "TNL_RES2", "TNL_RES3"};
  for (int i = 0; i < REPLY_COMMANDS; ++i) find_setting(block, 0, reply_keys[i], g_replyCommand[i]);
  find_setting(block, 0, "VQ_HIST", g_historyPath);
  // The environment overrides the file's VQ_HIST. A TNL_HIST that is set but empty clears the
  // path, and then no file name is added.
  get_env_value("TNL_HIST", g_historyPath);
  if (!g_historyPath.empty()) g_historyPath += HISTORY_FILE_NAME;

  if (g_graphics == 1) {
    for (const LevelKey& l : LEVEL_KEYS)
      setting_level(block, l.key, g_palette[l.entry][l.component]);
  }
}

int load_settings() {
  show_cursor(0);

  // The viewer needs at least 25 lines; a taller screen (a terminal's height) has no room
  // for the graphic layer.
  g_screenLines = get_text_lines();
  if (g_screenLines < 25) {
    enter_25_line_mode();
    g_linesForced = 1;
    g_screenLines = 25;
  } else if (g_screenLines > 25) {
    g_graphics = 0;
  }

  show_function_key_line(0);
  return read_settings();
}

// Returns 1 and fills `dest` from the first matching entry, or returns 0 with `dest` unchanged,
// which callers use to keep a fallback.
int get_env_value(const char* name, std::string& dest) {
  const size_t n = std::strlen(name);
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* e = *entry;
    if (std::strncmp(e, name, n) != 0) continue;
    const char* p = e + n;
    // Rejects longer names that merely begin with `name`: a search for TMP passes over TMPDIR,
    // where a "D" follows.
    if (*p != '=' && *p != ' ' && *p != '\t') continue;
    while (*p == '=' || *p == ' ' || *p == '\t') ++p;
    dest = p;
    return 1;
  }
  return 0;
}

// Gives 0-9, 40-49 or 80-89, or -1 for no usable value: "5" is 5, "5+" 45 and "5_" 85. Any other
// second character is ignored, so "10" reads as 1.
int setting_colour(BlockHandle block, const char* key) {
  char value[FLAG_VALUE_SIZE] = "";
  if (!find_setting(block, 0, key, value, sizeof value)) return -1;
  if (value[0] < '0' || value[0] > '9') return -1;
  int code = value[0] - '0';
  if (value[1] == '+')
    code += 40;
  else if (value[1] == '_')
    code += 80;
  return code;
}

// Reads one hexadecimal digit, 0 to 15, in either case: level 14 is written "E", while "14" reads
// as 1. `level` is written only on success, so a bad or missing value keeps the palette's present
// one.
int setting_level(BlockHandle block, const char* key, int& level) {
  char value[FLAG_VALUE_SIZE] = "";
  if (!find_setting(block, 0, key, value, sizeof value)) return -1;
  char c = value[0];
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else
    return -1;
  level = v;
  return v;
}
