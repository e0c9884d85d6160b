/*
 * Records speech calls as lines in a file: say() and set_mode() each append one and ignore whether
 * it was written, while mode() answers from memory.
 */
#include "speech/speech_log.h"

#include <cstdio>

#include "speech/speech_line_file.h"

namespace {

class SpeechLog : public SpeechDriver {
 public:
  explicit SpeechLog(std::string path) : path_(std::move(path)) {}

  // The interrupt flag is not recorded, so interrupting and queued texts look the same in the
  // file.
  void say(std::string_view sjis, bool) override {
    append_line_nonblocking(path_, "say\t" + speech_text_utf8(sjis));
  }
  void silence() override {}
  SpeechWait wait_spoken(SpeechKeyWatch, int) override { return SpeechWait::SPOKEN; }
  uint8_t mode() const override { return mode_; }
  void set_mode(uint8_t mode) override {
    mode_ = mode;
    char line[16];
    std::snprintf(line, sizeof line, "mode\t%02X", mode);
    append_line_nonblocking(path_, line);
  }

 private:
  std::string path_;
  uint8_t mode_ = SPEECH_DRIVER_FIRST_MODE;
};

}  // namespace

std::unique_ptr<SpeechDriver> open_speech_log(const std::string& path) {
  return std::make_unique<SpeechLog>(path);
}
