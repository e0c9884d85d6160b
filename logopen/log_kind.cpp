/*
 * Settles the rules for reading a log from a kind option or, failing that, from its name.
 * log_rules_for has log_kind_name reduce the name to the part that counts, then decide_kind tests
 * that part against fixed prefixes and extensions.
 */
#include "logopen/log_kind.h"

#include <string>

#include "text/archive_input.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/member_name.h"
#include "text/sjis.h"

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a shorter name such as "fga" fails against "fgal".
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

int decide_kind(std::string_view path, int kind) {
  SplitName s = split_file_name(path);
  sjis_to_lower(s.base);
  sjis_to_lower(s.ext);
  const std::string_view base = s.base, ext = s.ext;
  // No test returns early, so their order is the precedence: "awa0101.nif" becomes LOG_AWATALK by
  // its base, then LOG_NIFTY by its extension.
  if (ext == ".log") kind = LOG_NIFTY;
  for (const char* p : {"fgal", "feye", "fnec", "fham"})
    if (starts_with(base, p)) kind = LOG_NIFTY;
  if (starts_with(base, "nif")) kind = LOG_NIFTY;
  if (starts_with(base, "abc")) kind = LOG_ABCNET;
  if (starts_with(base, "awa")) kind = LOG_AWATALK;
  if (ext == ".kzd") kind = LOG_KZ;
  if (ext == ".ksi") kind = LOG_LYRIC;
  if (ext == ".nif") kind = LOG_NIFTY;
  return kind;
}

LogRules log_rules_for(std::string_view name, const LogRules& option, int fallback_kind) {
  if (option.kind != LOG_NONE) return option;
  return LogRules{.kind = decide_kind(log_kind_name(name), fallback_kind), .old_nifty = 0};
}

std::string log_kind_name(std::string_view name) {
  std::string archive, member;
  if (split_member_name(std::string(name), archive, member))
    return std::string(name_without_gzip(parse_member_reference(member).name));
  return std::string(name_without_gzip(name));
}
