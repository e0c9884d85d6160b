// --grep over several files: the logs are searched side by side, a log on each thread of
// a pool (text/ordered_jobs.h, as many threads as a split scan that searches has), each
// by logindex/whole_log_search.h through streams of its own, and what each found is
// written in the order the files were named, with its notes and errors on standard error
// in their place: the output is the one the files give searched one after the other.
//
// A few logs are searched on the calling thread instead, the usual way, when their turn
// comes (`here`): a regular file of the split scan's least size or more (which that scan
// reads on threads of its own), standard input, a pipe or a FIFO (read once, as they
// come), and a log whose rows outgrow GREP_ROWS_HELD bytes (searched again, its rows
// written as they are found): what the logs searched ahead hold is bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/batch_output.h"
#include "shell/grep_mode.h"
#include "text/search_text.h"

constexpr size_t GREP_ROWS_HELD = 1024 * 1024;

// What the search of one log came to.
struct GrepFileResult {
  bool readable = false;
  uint64_t messages = 0;  // messages that hold the text
};

struct GrepFilesResult {
  bool matched = false;  // a line matched
  bool trouble = false;  // a log could not be searched
};

// Searches the files of `r` (two or more) for `text`, writing to `out`; `here` searches
// one file on this thread the usual way, its rows and notes written as it goes. Ends once
// out failed.
GrepFilesResult grep_files(const GrepRequest& r, const SearchText& text, BatchOutput& out,
                           const std::function<GrepFileResult(const std::string& file)>& here);
