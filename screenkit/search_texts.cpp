/*
 * Keeps a short list of recent search texts in memory and mirrors it in a line-based file. Loading
 * filters the file's lines; remembering a text updates memory first, then merges it into a fresh
 * read of the file under a lock.
 */
#include "screenkit/search_texts.h"

#include <algorithm>

#include "text/file_lock.h"
#include "text/state_file.h"
#include "text/text_stream.h"
#include "text/writable_file.h"

namespace {

bool usable_line(const std::string& line) {
  if (line.empty() || line.size() > SEARCH_TEXT_LINE_MAX) return false;
  return std::none_of(line.begin(), line.end(), [](char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 survives; refusing line feeds keeps one text from becoming
    // two lines.
    return b < 0x20 || b == 0x7F;
  });
}

// Reads the lines of `path`; a line longer than a read is taken whole, then judged.
std::vector<std::string> read_texts(const std::string& path) {
  std::vector<std::string> out;
  TextStream in;
  if (path.empty() || !in.open(path, StreamMode::Read)) return out;
  std::string line;
  char buf[512];
  while (out.size() < SEARCH_TEXTS_KEPT) {
    const size_t n = in.read_line(buf, sizeof buf);
    if (n == 0) break;
    const bool ended = buf[n - 1] == '\n';
    // Once past the limit the line stops growing, but stays long enough for usable_line to refuse
    // it.
    if (line.size() <= SEARCH_TEXT_LINE_MAX) line.append(buf, ended ? n - 1 : n);
    if (!ended) continue;
    if (usable_line(line) && std::find(out.begin(), out.end(), line) == out.end())
      out.push_back(line);
    line.clear();
  }
  if (!line.empty() && usable_line(line) && out.size() < SEARCH_TEXTS_KEPT) out.push_back(line);
  return out;
}

void put_in_front(std::vector<std::string>& texts, const std::string& utf8) {
  // `utf8` must not refer to an element of `texts`: the erase shifts elements before the insert
  // reads it.
  texts.erase(std::remove(texts.begin(), texts.end(), utf8), texts.end());
  texts.insert(texts.begin(), utf8);
  if (texts.size() > SEARCH_TEXTS_KEPT) texts.resize(SEARCH_TEXTS_KEPT);
}

}  // namespace

std::string search_texts_path(const std::string& history_path) {
  if (history_path.empty()) return "";
  const size_t slash = history_path.rfind('/');
  // "/a/b/hist" gives "/a/b/"; a bare "hist" gives "", hence a relative name.
  const std::string dir = slash == std::string::npos ? "" : history_path.substr(0, slash + 1);
  return dir + SEARCH_TEXTS_FILE_NAME;
}

SearchTexts load_search_texts(const std::string& path) {
  SearchTexts t;
  t.path = path;
  t.texts = read_texts(path);
  return t;
}

void remember_search_text(SearchTexts& texts, const std::string& utf8) {
  if (!usable_line(utf8)) return;
  put_in_front(texts.texts, utf8);
  std::string target;
  if (texts.path.empty() || !resolve_links(texts.path, &target)) return;
  const FileLock lock(target, STATE_FILE_LOCK_WAIT_MS);
  if (!lock.locked()) return;
  // Read only once the lock is held, or another run's newer text could be overwritten.
  std::vector<std::string> now = read_texts(target);
  put_in_front(now, utf8);
  std::string text;
  for (const std::string& t : now) text += t + "\n";
  if (replace_state_file(target, text)) texts.texts = now;
}
