/*
 * Runs espeak-ng on texts and searches its phoneme output for three marks that show it left
 * Japanese. A batch of texts is judged in a single run first, and the texts are run singly after a
 * failure or a mark.
 */
#include "tests/stock_voice.h"

#include <unistd.h>

#include "tests/test_support.h"

namespace {

constexpr const char* ESPEAK = "/usr/bin/espeak-ng";

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

bool stock_voice_available() { return access(ESPEAK, X_OK) == 0; }

std::string stock_voice_phonemes(const std::string& text) {
  return run_program({ESPEAK, "-v", "ja", "-x", "-q", text}).out;
}

bool heard_in_japanese(const std::string& phonemes) {
  return phonemes.find("tS'aIni:z") == std::string::npos &&
         phonemes.find("dZ'ap@ni:z") == std::string::npos &&
         phonemes.find("(en)") == std::string::npos;
}

std::string not_heard_in_japanese(const std::vector<std::string>& texts) {
  ScratchDir dir;
  std::string all;
  // Line breaks inside a text become spaces, and a blank line separates it from the next, so that
  // neighbours do not run together.
  for (const std::string& t : texts) all += one_line(t) + "\n\n";
  write_bytes(dir.file("texts"), all);
  const RunResult r = run_program({ESPEAK, "-v", "ja", "-x", "-q", "-f", dir.file("texts")});
  if (r.status == 0 && heard_in_japanese(r.out)) return "";
  std::string out = r.status == 0 ? "" : "espeak-ng failed: " + r.err + "\n";
  for (const std::string& t : texts) {
    const std::string phonemes = stock_voice_phonemes(t);
    if (!heard_in_japanese(phonemes)) out += t + "  ->  " + phonemes + "\n";
  }
  return out;
}
