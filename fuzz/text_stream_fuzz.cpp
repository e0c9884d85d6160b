// The text stream against a model of its contract: a file in memory, the read position,
// the bound of the last seek and the 1Ah that ends the text. Every step the input asks
// for (seeks in and out of the buffer, bounded seeks, line reads of any size, raw reads,
// in-place reading) must give exactly what the model gives, with tell() where the model
// says, CR LF turned into LF also across the reads of the file and never across a bound.
//
// Input: byte 0 chooses whether the stream first reads every line to the end (as the
// title scan does, which meets the 1Ah), bytes 1-2 a run of filler (up to 130 KiB, so
// the file spans several read buffers) and byte 3 where it goes; bytes 4-5 the length of
// the file's own bytes, which follow; the rest is the steps.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/text_stream.h"

namespace {

// The reader the contract describes, over the whole file at once.
struct Model {
  std::string file;
  uint64_t end_marker = UINT64_MAX;  // the first 1Ah of the file
  uint64_t pos = 0;
  uint64_t bound = UINT64_MAX;

  // Where line reads from pos stop: the bound, the 1Ah, the end of the file.
  uint64_t stop() const {
    uint64_t e = file.size();
    if (end_marker < e) e = end_marker;
    if (bound < e) e = bound;
    return e;
  }
  std::string read_line(size_t size) {
    std::string out;
    if (size == 0) return out;
    const uint64_t e = stop();
    while (out.size() < size - 1 && pos < e) {
      const char c = file[pos];
      if (c == '\n' || (c == '\r' && pos + 1 < e && file[pos + 1] == '\n')) {
        pos += c == '\r' ? 2 : 1;
        out += '\n';
        break;
      }
      out += c;
      ++pos;
    }
    return out;
  }
  std::string read_raw(size_t n) {
    if (pos >= file.size()) return "";
    const std::string out = file.substr(static_cast<size_t>(pos), n);
    pos += out.size();
    return out;
  }
};

struct Input {
  const uint8_t* p;
  size_t n;
  unsigned byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  unsigned bytes(int k) {
    unsigned v = 0;
    for (int i = 0; i < k; ++i) v = v << 8 | byte();
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const bool scan_first = in.byte() & 1;
  const size_t filler = in.bytes(2) * 2;
  const unsigned filler_at = in.byte();
  const size_t own = std::min<size_t>(in.bytes(2), in.n);
  Model m;
  m.file.assign(reinterpret_cast<const char*>(in.p), own);
  in.p += own;
  in.n -= own;
  if (filler > 0) {
    // Lines of filler, some long, so that line ends fall on every side of a buffer's end.
    std::string run;
    for (size_t k = 0; run.size() < filler; ++k) run += std::string(k * 37 % 1500, 'x') + "\r\n";
    run.resize(filler);
    m.file.insert(m.file.size() * filler_at / 255, run);
  }
  if (const size_t z = m.file.find('\x1A'); z != std::string::npos) m.end_marker = z;

  MemoryFile file(reinterpret_cast<const uint8_t*>(m.file.data()), m.file.size());
  TextStream s;
  fuzz_check(s.open_descriptor(file.reopen()));
  std::vector<char> buf(TextStream::BUFFER_SIZE * 2 + 1);

  // Without the scan the 1Ah has perhaps not been met: the steps then stay before it,
  // where it ends every read all the same.
  const uint64_t reach =
      scan_first ? m.file.size() + 16 : std::min<uint64_t>(m.end_marker, m.file.size());
  if (scan_first) {
    while (s.read_line(buf.data(), 511) > 0) {}
    while (!m.read_line(511).empty()) {}
    fuzz_check(s.tell() == m.pos);
  }

  for (int steps = 0; in.n > 0 && steps < 2000; ++steps) {
    const unsigned op = in.byte();
    const bool variant = (op / 8) % 2;
    switch (op % 8) {
      case 0:
      case 1: {  // a seek: anywhere, or near the position (often inside the buffer)
        uint64_t offset = in.bytes(3);
        if (variant) {
          const int64_t delta = static_cast<int16_t>(offset & 0xFFFF);
          offset =
              static_cast<int64_t>(m.pos) + delta < 0 ? 0 : m.pos + static_cast<uint64_t>(delta);
        }
        offset = reach == 0 ? 0 : offset % (reach + 1);
        if (op % 8 == 0) {
          fuzz_check(s.seek(offset));
          m.bound = UINT64_MAX;
        } else {
          // The bound: a few bytes before the offset to a few hundred after it.
          const uint64_t end = offset + in.byte() * 3 - std::min<uint64_t>(offset, 8);
          fuzz_check(s.seek(offset, end));
          m.bound = end;
        }
        m.pos = offset;
        break;
      }
      case 2:
      case 3: {  // line reads: one of any size, or a run of the usual size
        const size_t line_size = variant ? 511 : 1 + in.byte() * 3;
        const unsigned count = op % 8 == 3 ? 1 + in.byte() % 64 : 1;
        for (unsigned k = 0; k < count; ++k) {
          const size_t got = s.read_line(buf.data(), line_size);
          const std::string want = m.read_line(line_size);
          fuzz_check(got == want.size());
          fuzz_check(buf[got] == '\0');
          fuzz_check(std::memcmp(buf.data(), want.data(), got) == 0);
        }
        break;
      }
      case 4: {  // a raw read, staying before a 1Ah not met
        size_t n = in.bytes(2) * 2;
        if (!scan_first && m.pos + n > reach) n = static_cast<size_t>(reach - m.pos);
        const size_t got = s.read_raw(buf.data(), n);
        const std::string want = m.read_raw(n);
        fuzz_check(got == want.size());
        fuzz_check(std::memcmp(buf.data(), want.data(), got) == 0);
        break;
      }
      default: {  // in-place reading: read ahead, look, take a part
        s.read_ahead();
        const size_t w = s.window_size();
        const uint64_t left = m.stop() > m.pos ? m.stop() - m.pos : 0;
        fuzz_check(w <= left);
        fuzz_check(left == 0 || w > 0);
        fuzz_check(w == 0 || std::memcmp(s.window(), m.file.data() + m.pos, w) == 0);
        const size_t take = w * in.byte() / 255;
        s.take(take);
        m.pos += take;
        break;
      }
    }
    fuzz_check(s.tell() == m.pos);
    fuzz_check(!s.error());
  }
  return 0;
}
