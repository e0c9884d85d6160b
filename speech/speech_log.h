// The recording driver (TANLOG_SPEECH=log:PATH): a resident driver that writes down what
// it is asked instead of speaking it. Each call appends one UTF-8 line to PATH:
// "say<TAB>text" for a text and "mode<TAB>XX" (two hex digits) for a mode change.
// Nothing is ever waited for, and a path that cannot be written loses the line only.
#pragma once

#include <memory>
#include <string>

#include "speech/speech_driver.h"

std::unique_ptr<SpeechDriver> open_speech_log(const std::string& path);
