// The folder search of the file selection window (/) without its screen: every log the
// window lists in each DIRECTORY (screens/file_selection.h: listed_logs, in its order)
// searched for WORD by search_folder_logs, as / searches them, one run a time (the
// process, the screen and the keys left out). bench/folders runs it in turns with
// `grep -c -F -r WORD DIRECTORY` and sets the two side by side.
//
//   folder_search_bench [--benchmark_...] WORD DIRECTORY...
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "screens/file_selection.h"
#include "screens/folder_search.h"
#include "text/sjis.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: folder_search_bench [--benchmark_...] WORD DIRECTORY...\n");
    return 2;
  }
  static SearchText text;
  if (make_search_text(utf8_to_sjis(argv[1]), &text) != SearchTextError::NONE) {
    std::fprintf(stderr, "folder_search_bench: '%s' cannot be searched for\n", argv[1]);
    return 2;
  }
  for (int k = 2; k < argc; ++k) {
    std::string dir = argv[k];
    if (dir.back() != '/') dir += '/';
    const std::vector<FolderLog> logs = listed_logs(dir);
    benchmark::RegisterBenchmark(
        ("folder_search:" + dir).c_str(),
        [logs](benchmark::State& state) {
          size_t hits = 0, failed = 0;
          for (auto _ : state) {
            hits =
                search_folder_logs(logs, LogOpenRequest{}, text, nullptr, nullptr, &failed).size();
          }
          state.counters["logs"] = static_cast<double>(logs.size());
          state.counters["hits"] = static_cast<double>(hits);
          state.counters["failed"] = static_cast<double>(failed);
        })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
