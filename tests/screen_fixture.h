// Test support for the viewer's screens: a headless console with the viewer's state as
// at the start of a run, and small logs written, opened and indexed in one step.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/headless_backend.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screenkit/auto_reading.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "screenkit/screen_frame.h"
#include "screens/command_request.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "tests/test_support.h"
#include "text/sjis.h"

// One message of a test log: its title and its text lines (UTF-8).
struct TestMessage {
  std::string title;
  std::vector<std::string> lines;
};

// The viewer's screen state as after start-up, on a headless console of `rows` rows
// driven by `keys`. Speech goes to `speech_choice` (a TANLOG_SPEECH value), chosen afresh.
class ScreenFixture {
 public:
  explicit ScreenFixture(const std::vector<KeyCode>& keys = {}, int rows = MIN_TEXT_ROWS,
                         const std::string& speech_choice = "none")
      : console_(keys, rows), speech_env_("TANLOG_SPEECH", speech_choice.c_str()) {
    speech_reset();
    alloc_title_index();
    reset_log_state();
    reset_message_marks(0);  // every log opened starts unread
    reset_display_mode();
    reset_settings();
    reset_panel();
    reset_auto_reading();
    reset_result_row();
    clear_command_request();
    // A text-mode Awa-talk log on a screen of the console's height.
    g_kind = LOG_AWATALK;
    g_fileName = "test.log";
    // Clips and the reply file of a screen under test go to the scratch directory.
    g_clipBase = dir_.file("tanlog");
    g_graphics = 0;
    g_screenLines = get_text_lines();
    save_crt_mode();
    record_screen_state();
    show_cursor(0);
  }
  ~ScreenFixture() {
    reset_log_state();
    g_titleCount = 0;
    reset_message_marks(0);
    speech_reset();
    reset_display_mode();
    reset_settings();
    reset_panel();
    reset_auto_reading();
    reset_result_row();
    clear_command_request();
  }
  ScreenFixture(const ScreenFixture&) = delete;
  ScreenFixture& operator=(const ScreenFixture&) = delete;

  // Speech from now on goes to a recording driver; returns the file it writes.
  std::string use_speech_log() {
    const std::string path = dir_.file("speech.log");
    setenv("TANLOG_SPEECH", ("log:" + path).c_str(), 1);
    speech_reset();
    vdm_present();
    return path;
  }

  HeadlessConsole& console() { return console_; }
  std::string row(int r) const { return console_.row_text(r); }
  const ScratchDir& dir() const { return dir_; }

  // Writes an Awa-talk log of the messages (each "Subject: title", then its lines), opens
  // it as g_logFile and builds the title index. The body of a message is its lines.
  void open_awatalk(const std::vector<TestMessage>& messages) {
    std::string bytes;
    for (const TestMessage& m : messages) {
      bytes += "Subject: " + utf8_to_sjis(m.title) + "\r\n";
      for (const std::string& l : m.lines) bytes += utf8_to_sjis(l) + "\r\n";
    }
    open_bytes(bytes, LOG_AWATALK);
  }

  // A log of `count` messages titled "title N" (N from 0), each of `lines` lines "line K".
  void open_numbered(int count, int lines) {
    std::vector<TestMessage> messages;
    for (int n = 0; n < count; ++n) {
      TestMessage m{"title " + std::to_string(n), {}};
      for (int k = 0; k < lines; ++k) m.lines.push_back("line " + std::to_string(k));
      messages.push_back(m);
    }
    open_awatalk(messages);
  }

  void open_bytes(const std::string& bytes, int kind) {
    const std::string path = dir_.file("test.log");
    write_bytes(path, bytes);
    g_logFile.close();
    g_logFile.open(path, StreamMode::Read);
    g_kind = kind;
    TitleScanHooks hooks;
    scan_title_index(open_log_rules(), hooks);
  }

 private:
  ScratchDir dir_;
  HeadlessConsole console_;
  ScopedEnv speech_env_;  // TANLOG_SPEECH as it was comes back after the fixture
};

// Keys for a fixture: `key` `n` times, and several runs of keys joined in order.
inline std::vector<KeyCode> repeat(KeyCode key, int n) {
  return std::vector<KeyCode>(static_cast<size_t>(n), key);
}
inline std::vector<KeyCode> keys(std::initializer_list<std::vector<KeyCode>> parts) {
  std::vector<KeyCode> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Attribute of the cell at (column, row).
inline TextAttr attr_at(int column, int row) {
  const TextCell* c = text_cell(column, row);
  return c ? c->attr : 0;
}
inline uint16_t code_at(int column, int row) {
  const TextCell* c = text_cell(column, row);
  return c ? c->code : 0;
}

// The texts a log: speech driver recorded, one per entry ("say" lines only, UTF-8).
inline std::vector<std::string> spoken_texts(const std::string& log_path) {
  std::vector<std::string> out;
  const std::string all = read_bytes(log_path);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    if (line.rfind("say\t", 0) == 0) out.push_back(line.substr(4));
    start = end + 1;
  }
  return out;
}

// A backend in front of the fixture's headless console, for a test that looks at (or
// acts on) each wait for a key: everything is passed on to the console, and a subclass
// overrides read_keys, calling ConsoleInFront::read_keys for the console's keys.
// Installing it gives a fresh grid: create it before drawing. The cursor is hidden, as
// the viewer keeps it.
class ConsoleInFront : public ScreenBackend {
 public:
  explicit ConsoleInFront(HeadlessConsole& inner) : inner_(inner) {
    install_screen_backend(this);
    show_cursor(0);
  }
  ~ConsoleInFront() override {
    if (installed_screen_backend() == this) install_screen_backend(&inner_);
  }
  ConsoleInFront(const ConsoleInFront&) = delete;
  ConsoleInFront& operator=(const ConsoleInFront&) = delete;

  int rows() const override { return inner_.rows(); }
  void present() override { inner_.present(); }
  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override {
    inner_.read_keys(timeout_ms, keys);
  }
  int poll_interval_ms() const override { return 0; }
  void discard_input() override {}
  void ring_bell() override { inner_.ring_bell(); }
  void suspend() override { inner_.suspend(); }
  void resume() override {}

 protected:
  HeadlessConsole& inner_;
};

// Records the screen each time the program looks for a key, so a test sees what a screen
// showed while it waited.
class SnapshotConsole final : public ConsoleInFront {
 public:
  using ConsoleInFront::ConsoleInFront;

  // The screen (rows as UTF-8, one per line) at each look for keys, oldest first.
  const std::vector<std::string>& snapshots() const { return snapshots_; }
  // The cursor (cell number, shown) at each look.
  const std::vector<std::pair<int, bool>>& cursors() const { return cursors_; }

  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override {
    snapshots_.push_back(inner_.screen_text());
    cursors_.emplace_back(text_cursor_cell(), text_cursor_shown());
    ConsoleInFront::read_keys(timeout_ms, keys);
  }

 private:
  std::vector<std::string> snapshots_;
  std::vector<std::pair<int, bool>> cursors_;
};

// Row `row` (from 1) of a screen snapshot.
inline std::string snapshot_row(const std::string& screen, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return screen.substr(start, screen.find('\n', start) - start);
}
