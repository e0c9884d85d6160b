// The kinds of log and the rule that decides a log's kind from its name: the one rule
// the viewer, the file selection's search and the batch modes open a log by.
#pragma once

#include <string>
#include <string_view>

// Kind of a log; 0 while no kind is decided.
enum LogKind : int {
  LOG_NONE = 0,
  LOG_KZ = 1,
  LOG_NIFTY = 2,
  LOG_ABCNET = 3,
  LOG_AWATALK = 4,
  LOG_LYRIC = 5,
};

// The rules a log is read by: its kind and, for a NIFTY log, whether its title lines have
// the old header layout. The title rules, the index and the searches take them as they
// are given, so that any log can be read beside the open one.
struct LogRules {
  int kind = LOG_NONE;
  int old_nifty = 0;
};

// The kind decided from the name of `path` (base name and extension lower-cased), by
// these tests in order, each match overwriting the one before: extension ".log" -> 2;
// base beginning "fgal", "feye", "fnec" or "fham" -> 2; "nif" -> 2; "abc" -> 3; "awa" -> 4;
// extension ".kzd" -> 1; ".ksi" -> 5; ".nif" -> 2. When nothing matches, `kind` is
// returned unchanged.
int decide_kind(std::string_view path, int kind);

// The name a log's kind is decided from: the member's name (the reference read back) for
// "ARCHIVE:MEMBER", and without a final ".gz".
std::string log_kind_name(std::string_view name);

// The rules of the log that goes by `name` (as opened: "ARCHIVE:MEMBER" for an archive's
// member): `option`, when a kind option gave one (its kind is not LOG_NONE); else the kind
// its name decides (decide_kind of log_kind_name), else `fallback_kind` (LOG_NONE: no
// kind), with the new NIFTY header layout.
LogRules log_rules_for(std::string_view name, const LogRules& option, int fallback_kind);
