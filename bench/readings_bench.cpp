// The reading stage's cost, side by side with the text spoken as it is (converted to UTF-8
// and nothing more): an 80-column body line (target: under 1 ms), a body of 500 such lines
// (under 50 ms), a title, and a character described. The lines are the bundled samples'
// own, every kind, cut to 80 columns as the reading screen shows them. Before the timings it
// prints how much the process grew by loading the stage and reading every sample line and
// character (resident memory, VmRSS), beside the size of the dictionary files MeCab maps:
// the growth is to stay within that size.
//
//   bench/readings
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "readings/speech_readings.h"
#include "speech/speech_driver.h"
#include "text/sjis.h"

namespace {

// Every line of the samples with a double-byte character, cut to 80 bytes, as Shift-JIS.
std::vector<std::string> sample_lines() {
  std::vector<std::string> lines;
  for (const char* name : {"nifty_new.log", "abcnet.log", "awatalk.log", "sample.kzd", "songs.ksi",
                           "oldnif/nifold.log"}) {
    std::ifstream in(std::string(SAMPLES_DIR) + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool wide = false;
      for (const char c : line) wide = wide || static_cast<unsigned char>(c) >= 0x80;
      if (!wide) continue;
      cut_to_width(line.data(), 80);
      line.resize(std::char_traits<char>::length(line.c_str()));
      lines.push_back(line);
    }
  }
  return lines;
}

const std::vector<std::string>& lines() {
  static const std::vector<std::string> l = sample_lines();
  return l;
}

// The longest sample line: the 80 columns a body line has at most.
const std::string& long_line() {
  static const std::string line = [] {
    std::string best;
    for (const std::string& l : lines())
      if (l.size() > best.size()) best = l;
    return best;
  }();
  return line;
}

void BM_LineAsIs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(speech_text_utf8(long_line()));
}
BENCHMARK(BM_LineAsIs)->Unit(benchmark::kMicrosecond);

void BM_LineRead(benchmark::State& state) {
  prepare_readings();
  for (auto _ : state) benchmark::DoNotOptimize(reading_of_text(speech_text_utf8(long_line())));
}
BENCHMARK(BM_LineRead)->Unit(benchmark::kMicrosecond);

void body(benchmark::State& state, bool read) {
  prepare_readings();
  for (auto _ : state) {
    for (size_t i = 0; i < 500; ++i) {
      const std::string utf8 = speech_text_utf8(lines()[i % lines().size()]);
      benchmark::DoNotOptimize(read ? reading_of_text(utf8) : utf8);
    }
  }
}
void BM_Body500AsIs(benchmark::State& state) { body(state, false); }
void BM_Body500Read(benchmark::State& state) { body(state, true); }
BENCHMARK(BM_Body500AsIs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Body500Read)->Unit(benchmark::kMillisecond);

void BM_CharDescribed(benchmark::State& state) {
  const char* chars[] = {"山", "日", "あ", "ア", "ｱ", "A", "＠", " "};
  benchmark::DoNotOptimize(reading_of_char("山", true));  // the dictionary, loaded once
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(reading_of_char(chars[i++ % 8], true));
}
BENCHMARK(BM_CharDescribed)->Unit(benchmark::kMicrosecond);

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

long dictionary_kib() {
  long bytes = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/var/lib/mecab/dic/ipadic-utf8", ec))
    if (e.is_regular_file()) bytes += static_cast<long>(e.file_size());
  return bytes / 1024;
}

// The stage loaded and every sample line read and every character of them described.
void print_memory() {
  const long before = resident_kib();
  prepare_readings();
  for (const std::string& l : lines()) {
    const std::string utf8 = speech_text_utf8(l);
    benchmark::DoNotOptimize(reading_of_text(utf8));
    for (size_t i = 0; i < utf8.size();) {
      size_t n = 1;
      while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
      benchmark::DoNotOptimize(reading_of_char(utf8.substr(i, n), true));
      i += n;
    }
  }
  std::printf("memory: grew %ld KiB, dictionary files %ld KiB\n", resident_kib() - before,
              dictionary_kib());
}

}  // namespace

int main(int argc, char** argv) {
  print_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
