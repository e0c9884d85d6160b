// The conversion of logs in UTF-8, EUC-JP and ISO-2022-JP to Shift-JIS as it was done
// through the system's iconv, two stages a character (the source to UTF-32LE, UTF-32LE
// to CP932), kept as the model the table-driven conversion (text/log_transcoder.h) is
// compared with byte for byte: the same contract as LogTranscoder, the same output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/log_encoding.h"

class IconvTranscoder {
 public:
  explicit IconvTranscoder(LogEncoding from);  // UTF8, EUCJP or JIS
  ~IconvTranscoder();
  IconvTranscoder(const IconvTranscoder&) = delete;
  IconvTranscoder& operator=(const IconvTranscoder&) = delete;

  bool ready() const;
  void convert(std::string_view in, bool last, std::string& out);
  uint64_t replaced() const { return replaced_; }

 private:
  void decode(std::string_view in, bool last, std::string& out);
  void encode(std::string& out);
  void jis_to_euc(std::string_view in, bool last, std::string& out);
  size_t jis_step(std::string_view s, size_t i, bool last, std::string& euc, std::string& out);
  size_t jis_escape(std::string_view s, size_t i, bool last, std::string& euc);
  size_t jis_pair(std::string_view s, size_t i, bool last, std::string& euc, std::string& out);
  void decode_x0213(std::string_view pair, std::string& out);
  void replace_one(std::string& out);

  LogEncoding from_;
  void* decoder_;  // iconv_t: the source (EUC-JP for ISO-2022-JP) to UTF-32LE
  void* encoder_;  // iconv_t: UTF-32LE to CP932
  void* x0213_;    // iconv_t: EUC-JISX0213 to UTF-32LE, for JIS X 0213 text, opened when met
  bool started_ = false;
  std::string carry_;      // a cut character from the end of the last piece
  std::string jis_carry_;  // the same before the ISO-2022-JP step
  int jis_set_ = 0;        // the character set ISO-2022-JP designated last
  std::string wide_;       // decoded UTF-32LE not yet encoded
  uint64_t replaced_ = 0;
};

// `text` converted whole by IconvTranscoder; `replaced` receives its count of 〓.
std::string iconv_convert(LogEncoding from, std::string_view text, uint64_t* replaced = nullptr);
