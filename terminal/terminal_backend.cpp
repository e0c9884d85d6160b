#include "terminal/terminal_backend.h"

#define NCURSES_NOMACROS
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_glyphs.h"
#include "console/key_sequences.h"
#include "console/screen_backend.h"
#include "console/terminal_keys.h"
#include "text/break_guard.h"
#include "text/file_name.h"

namespace {

// What SIGTERM, SIGHUP and the exit need to give the terminal back from inside a signal
// handler: the saved terminal modes and the escape sequences that leave the alternate
// screen, show the cursor and end the attributes, all prepared when the terminal is taken.
struct EmergencyRestore {
  volatile sig_atomic_t armed = 0;
  int key_fd = STDIN_FILENO;  // the terminal the keys come from
  termios modes{};
  char sequence[256] = {};
  size_t length = 0;
};
EmergencyRestore g_emergency;

void append_capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(s);
  if (g_emergency.length + n >= sizeof g_emergency.sequence) return;
  std::memcpy(g_emergency.sequence + g_emergency.length, s, n);
  g_emergency.length += n;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_terminal_in_handler() {
  if (!g_emergency.armed) return;
  g_emergency.armed = 0;
  ssize_t ignored = write(STDOUT_FILENO, g_emergency.sequence, g_emergency.length);
  (void)ignored;
  tcsetattr(g_emergency.key_fd, TCSADRAIN, &g_emergency.modes);
}

// Our own handler for SIGTERM and SIGHUP while no break guard runs the cleanups.
struct sigaction g_savedTerm, g_savedHup;
bool g_ownHandlers = false;

void on_termination_signal(int sig) {
  restore_terminal_in_handler();
  end_by_signal(sig);
}

void install_own_handlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_termination_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaction(SIGTERM, &sa, &g_savedTerm);
  sigaction(SIGHUP, &sa, &g_savedHup);
  g_ownHandlers = true;
}

void remove_own_handlers() {
  if (!g_ownHandlers) return;
  // Put the old handlers back only where ours is still in place (a break guard installed
  // later keeps its own).
  struct sigaction now;
  if (sigaction(SIGTERM, nullptr, &now) == 0 && now.sa_handler == on_termination_signal)
    sigaction(SIGTERM, &g_savedTerm, nullptr);
  if (sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == on_termination_signal)
    sigaction(SIGHUP, &g_savedHup, nullptr);
  g_ownHandlers = false;
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// ncursesw needs a UTF-8 character type to draw Japanese text.
void set_locale_for_terminal() {
  std::setlocale(LC_ALL, "");
  if (!locale_is_utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Numbers are formatted the same way whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
}

TerminalBackend* g_openTerminal = nullptr;
bool g_atexitRegistered = false;
void close_terminal_at_exit();

// Colour indexes 0-7 of the grid to the terminal's colours.
constexpr short COLOUR_OF_INDEX[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_RED,    COLOR_MAGENTA,
                                      COLOR_GREEN, COLOR_CYAN, COLOR_YELLOW, COLOR_WHITE};

// At most this much of TERM is shown in an error line.
constexpr size_t TERM_SHOWN_MAX = 40;

}  // namespace

std::string shown_term_value(const char* term) {
  const std::string_view value = term ? term : "";
  return shown_name(value.substr(0, TERM_SHOWN_MAX));
}

namespace {

// The keys come from standard input when it is a terminal, else from the process's
// terminal (standard input may carry the log). Null when there is no terminal to read.
FILE* open_key_input() {
  if (isatty(STDIN_FILENO)) return stdin;
  FILE* tty = std::fopen("/dev/tty", "re");
  if (tty && !isatty(fileno(tty))) {
    std::fclose(tty);
    return nullptr;
  }
  return tty;
}

// True when the terminal the description names can move its cursor to a place.
bool can_place_cursor() {
  const char* cup = tigetstr(const_cast<char*>("cup"));
  return cup && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
}

// A poll this soon after the last look at the input answers from what was read then.
constexpr int POLL_INTERVAL_MS = 2;
// Bytes read in one look at most; the rest wait in the terminal's input.
constexpr size_t MAX_BYTES_PER_LOOK = 512;

// The key sequences the terminal description gives (the keys ncurses would decode),
// those that begin with ESC, with their keys.
DescribedKeys described_terminal_keys() {
  DescribedKeys out;
  for (int code = KEY_MIN; code < KEY_MAX + 1024; ++code) {
    KeyEvent key{};
    if (!translate_terminal_key(code, true, keyname(code), &key)) continue;
    for (int n = 0;; ++n) {
      char* bound = keybound(code, n);
      if (!bound) break;
      std::string bytes(bound);
      std::free(bound);
      if (bytes.size() >= 2 && bytes[0] == '\x1B') out.push_back(DescribedKey{bytes, key});
    }
  }
  // The longest sequence that matches wins.
  std::stable_sort(out.begin(), out.end(), [](const DescribedKey& a, const DescribedKey& b) {
    return a.bytes.size() > b.bytes.size();
  });
  return out;
}

}  // namespace

class TerminalBackend final : public ScreenBackend {
 public:
  ~TerminalBackend() override { close(); }

  bool open(std::string* error);
  void close();

  int rows() const override { return rows_; }
  void present() override;
  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override;
  int poll_interval_ms() const override { return POLL_INTERVAL_MS; }
  void discard_input() override {
    flushinp();
    reader_.clear();
  }
  void ring_bell() override { ::beep(); }
  void suspend() override;
  void resume() override;

 private:
  void draw_row(int row);
  void invalidate() { shown_valid_ = false; }
  void full_redraw();

  bool fail(std::string* error, const std::string& why);

  SCREEN* screen_ = nullptr;
  FILE* keys_ = nullptr;  // where the keys are read: stdin or the opened /dev/tty
  termios key_modes_{};   // the modes the key terminal had when opened
  bool suspended_ = false;
  int rows_ = MIN_TEXT_ROWS;
  bool colours_ = false;
  // What the terminal shows: the cells of each row and whether the row was shown.
  std::vector<TextCell> shown_;
  std::vector<bool> row_shown_;
  bool shown_valid_ = false;
  int cursor_visibility_ = -1;
  DescribedKeys described_;
  KeyByteReader reader_;
};

// Gives back what open() took so far and sets the error line.
bool TerminalBackend::fail(std::string* error, const std::string& why) {
  *error = why;
  if (screen_) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    tcsetattr(fileno(keys_), TCSADRAIN, &key_modes_);
  }
  if (keys_ && keys_ != stdin) std::fclose(keys_);
  keys_ = nullptr;
  return false;
}

bool TerminalBackend::open(std::string* error) {
  if (!isatty(STDOUT_FILENO)) return fail(error, "standard output must be a terminal");
  keys_ = open_key_input();
  if (!keys_) return fail(error, "there is no terminal to read keys from");
  set_locale_for_terminal();
  tcgetattr(fileno(keys_), &key_modes_);
  const std::string term = shown_term_value(std::getenv("TERM"));
  screen_ = newterm(nullptr, stdout, keys_);
  if (!screen_) return fail(error, "cannot use the terminal (TERM=" + term + ")");
  set_term(screen_);
  // Every screen is drawn by placing the cursor; a terminal that cannot would show
  // nothing in its place and misread every key.
  if (!can_place_cursor())
    return fail(error, "the terminal cannot place the cursor (TERM=" + term + ")");
  if (COLS < TEXT_COLUMNS || LINES < MIN_TEXT_ROWS)
    return fail(error, "the terminal is " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                           "; at least 80 columns and 25 lines are needed");
  rows_ = LINES;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys are decoded here, from the bytes (console/key_sequences.h): ncurses would read a
  // sequence its terminal description does not know as ESC and letters.
  keypad(stdscr, FALSE);
  described_ = described_terminal_keys();
  meta(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    colours_ = true;
    bool bright = COLORS >= 16;
    for (short i = 0; i < 8; ++i) {
      short fg = COLOUR_OF_INDEX[i];
      if (bright && i != 0) fg = static_cast<short>(fg + 8);
      init_pair(static_cast<short>(i + 1), fg, COLOR_BLACK);
    }
  }

  g_emergency.key_fd = fileno(keys_);
  g_emergency.modes = key_modes_;
  g_emergency.length = 0;
  append_capability("sgr0");
  append_capability("cnorm");
  append_capability("rmkx");
  append_capability("rmcup");
  g_emergency.armed = 1;
  add_termination_cleanup(restore_terminal_in_handler);
  if (!break_guard_installed()) install_own_handlers();
  g_openTerminal = this;
  if (!g_atexitRegistered) {
    std::atexit(close_terminal_at_exit);
    g_atexitRegistered = true;
  }
  shown_.assign(static_cast<size_t>(rows_) * TEXT_COLUMNS, TextCell{BLANK_CODE, PLAIN_ATTR});
  row_shown_.assign(static_cast<size_t>(rows_), false);
  invalidate();
  return true;
}

void TerminalBackend::close() {
  if (!screen_) return;
  if (!suspended_) endwin();
  delscreen(screen_);
  screen_ = nullptr;
  if (keys_ && keys_ != stdin) std::fclose(keys_);
  keys_ = nullptr;
  g_emergency.armed = 0;
  remove_termination_cleanup(restore_terminal_in_handler);
  remove_own_handlers();
  if (g_openTerminal == this) g_openTerminal = nullptr;
}

void TerminalBackend::draw_row(int row) {
  const TextCell* cells = text_cell(1, row + 1);
  bool visible = row < shown_text_rows();
  if (!visible) {
    cchar_t blank;
    wchar_t text[2] = {L' ', 0};
    setcchar(&blank, text, A_NORMAL, 0, nullptr);
    for (int c = 0; c < TEXT_COLUMNS; ++c) mvadd_wch(row, c, &blank);
    return;
  }
  for_each_row_glyph(cells, [row, this](const RowGlyph& g) {
    wchar_t text[2] = {static_cast<wchar_t>(g.ch), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (!(g.attr & ATTR_VISIBLE)) {
      text[0] = L' ';
    } else {
      if (g.attr & ATTR_BLINK) attrs |= A_BLINK;
      if (g.attr & ATTR_REVERSE) attrs |= A_REVERSE;
      if (g.attr & ATTR_UNDERLINE) attrs |= A_UNDERLINE;
      if (colours_) pair = static_cast<short>((g.attr >> ATTR_COLOUR_SHIFT) + 1);
    }
    // The character must take as many terminal columns as it has cells; one that the
    // terminal draws narrower is followed by a blank, one it cannot draw is a placeholder.
    int width = wcwidth(text[0]);
    if (width < 1 || width > g.cells) {
      text[0] = g.cells == 2 ? static_cast<wchar_t>(PLACEHOLDER_WIDE) : L'?';
      width = wcwidth(text[0]);
      if (width < 1 || width > g.cells) {
        text[0] = L'?';
        width = 1;
      }
    }
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvadd_wch(row, g.column, &cc);
    if (width < g.cells) {
      wchar_t space[2] = {L' ', 0};
      setcchar(&cc, space, attrs, pair, nullptr);
      mvadd_wch(row, g.column + 1, &cc);
    }
  });
}

void TerminalBackend::present() {
  if (!screen_ || suspended_) return;
  int draw_rows = rows_ < LINES ? rows_ : LINES;
  const TextCell* grid = text_cells();
  for (int r = 0; r < draw_rows; ++r) {
    bool visible = r < shown_text_rows();
    size_t base = static_cast<size_t>(r) * TEXT_COLUMNS;
    bool same = shown_valid_ && row_shown_[static_cast<size_t>(r)] == visible;
    for (int c = 0; same && c < TEXT_COLUMNS; ++c) {
      const TextCell& a = grid[base + static_cast<size_t>(c)];
      const TextCell& b = shown_[base + static_cast<size_t>(c)];
      same = a.code == b.code && a.attr == b.attr;
    }
    if (same) continue;
    draw_row(r);
    std::copy(grid + base, grid + base + TEXT_COLUMNS, shown_.begin() + static_cast<long>(base));
    row_shown_[static_cast<size_t>(r)] = visible;
  }
  shown_valid_ = true;
  int cell = text_cursor_cell();
  int cy = cell / TEXT_COLUMNS, cx = cell % TEXT_COLUMNS;
  if (cy >= LINES) cy = LINES - 1;
  if (cx >= COLS) cx = COLS - 1;
  move(cy, cx);
  int visibility = text_cursor_shown() ? 1 : 0;
  if (visibility != cursor_visibility_) {
    curs_set(visibility);
    cursor_visibility_ = visibility;
  }
  refresh();
}

void TerminalBackend::full_redraw() {
  erase();
  clearok(curscr, TRUE);
  invalidate();
  present();
}

void TerminalBackend::read_keys(int timeout_ms, std::vector<KeyEvent>& keys) {
  if (!screen_ || suspended_) return;
  // Waits for the first byte, then takes what has come; a resize ends the wait like a key
  // would, so the caller sees the new screen soon.
  const KeyByteReader::Fetch fetch = [this](int wait_ms, std::string& into) {
    timeout(wait_ms);
    for (size_t n = 0; n < MAX_BYTES_PER_LOOK; ++n) {
      const int c = getch();
      if (c == ERR) break;
      timeout(0);
      if (c == KEY_RESIZE) {
        full_redraw();
        break;
      }
      if (c >= 0 && c <= 0xFF) into += static_cast<char>(c);
    }
    return true;
  };
  reader_.read(timeout_ms, fetch, keys, &described_);
}

void TerminalBackend::suspend() {
  if (!screen_ || suspended_) return;
  endwin();
  suspended_ = true;
}

void TerminalBackend::resume() {
  if (!screen_ || !suspended_) return;
  suspended_ = false;
  refresh();
  cursor_visibility_ = -1;
  full_redraw();
}

namespace {

void close_terminal_at_exit() {
  if (g_openTerminal) {
    install_screen_backend(nullptr);
    g_openTerminal->close();
  }
}

}  // namespace

TerminalSession::TerminalSession() = default;

TerminalSession::~TerminalSession() { close(); }

bool TerminalSession::open(std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (backend_) return true;
  if (g_openTerminal) {
    *error = "the terminal is in use already";
    return false;
  }
  auto backend = std::make_unique<TerminalBackend>();
  if (!backend->open(error)) return false;
  backend_ = std::move(backend);
  install_screen_backend(backend_.get());
  return true;
}

void TerminalSession::close() {
  if (!backend_) return;
  if (installed_screen_backend() == backend_.get()) install_screen_backend(nullptr);
  backend_->close();
  backend_.reset();
}
