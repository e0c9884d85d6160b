#include "shell/batch_output.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <string>

namespace {

constexpr uint64_t POWERS_OF_TEN[20] = {1u,
                                        10u,
                                        100u,
                                        1000u,
                                        10000u,
                                        100000u,
                                        1000000u,
                                        10000000u,
                                        100000000u,
                                        1000000000u,
                                        10000000000u,
                                        100000000000u,
                                        1000000000000u,
                                        10000000000000u,
                                        100000000000000u,
                                        1000000000000000u,
                                        10000000000000000u,
                                        100000000000000000u,
                                        1000000000000000000u,
                                        10000000000000000000u};

}  // namespace

unsigned decimal_length(uint64_t n) {
  // log10 from the bit width (1233 / 4096 is just above log10 2), then one comparison.
  // n | 1 counts 0 as 1; as no power of ten above 1 is odd, nothing else changes.
  const uint64_t m = n | 1;
  const auto t = static_cast<unsigned>(std::bit_width(m)) * 1233 >> 12;
  return t + 1 - (m < POWERS_OF_TEN[t] ? 1 : 0);
}

char* write_wide_decimal(char* o, uint64_t n) {
  // The digits above the last eight first, then the eight.
  o = write_decimal(o, n / 100000000);
  store_digits(o, eight_digits(static_cast<uint32_t>(n % 100000000)), 0);
  return o + 8;
}

BatchOutput::BatchOutput(int fd, bool raw) : fd_(fd), raw_(raw), buf_(new char[BLOCK + ROW_ROOM]) {}

void BatchOutput::line(std::string_view sjis) {
  if (sjis.size() > TEXT_MAX) {
    // Blanked and converted whole, then taken a row's room at a time.
    std::string blanked(sjis);
    if (!raw_) blank_controls(blanked.data(), blanked.size(), false);
    const std::string whole = raw_ ? blanked : sjis_to_utf8(blanked);
    for (size_t k = 0; k < whole.size(); k += ROW_ROOM) {
      const size_t n = std::min(ROW_ROOM, whole.size() - k);
      char* o = begin_row();
      std::memcpy(o, whole.data() + k, n);
      end_row(o + n);
    }
    sjis = std::string_view();
  }
  char copy[TEXT_MAX];
  if (!sjis.empty()) std::memcpy(copy, sjis.data(), sjis.size());
  if (!raw_) blank_controls(copy, sjis.size(), false);
  char* o = text(begin_row(), std::string_view(copy, sjis.size()));
  *o++ = '\n';
  end_row(o);
}

bool BatchOutput::finish() {
  write_out();
  if (failed_) errno = error_;
  return !failed_;
}

void BatchOutput::write_out() {
  const char* p = buf_.get();
  size_t left = used_;
  used_ = 0;
  while (left > 0 && !failed_) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}
