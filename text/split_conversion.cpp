#include "text/split_conversion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "text/log_transcoder.h"
#include "text/read_whole.h"
#include "text/spool_file.h"
#include "text/thread_start.h"

namespace {

constexpr size_t READ_PIECE = 1024 * 1024;       // a part is read in pieces of this size
constexpr size_t WRITE_AFTER = 4 * 1024 * 1024;  // text a part holds before it is written out
constexpr size_t SEARCH_PIECE = 4096;            // read at a time looking for a part's end
constexpr size_t DESIGNATION_MAX = 3;            // bytes of the longest designation after ESC
// How often the caller's thread asks the hooks while the parts are converted.
constexpr auto HOOK_PERIOD = std::chrono::milliseconds(25);

// The first byte of each part: 0, then for each next part the place just after the first
// byte splits_after takes at least part_size bytes past the part before's first byte.
// False on a read error.
bool part_starts(int fd, uint64_t size, uint64_t part_size, std::vector<uint64_t>& starts) {
  starts.assign(1, 0);
  char piece[SEARCH_PIECE];
  uint64_t at = part_size - 1;  // where the byte to end the part is looked for from
  while (at < size) {
    const WholeRead r = read_whole_at(fd, piece, sizeof piece, at);
    if (r.failed) return false;
    if (r.size == 0) break;
    const auto* p = reinterpret_cast<const unsigned char*>(piece);
    const auto* found =
        std::find_if(p, p + r.size, [](unsigned char b) { return splits_after(b); });
    if (found == p + r.size) {
      at += r.size;
      continue;
    }
    const uint64_t start = at + static_cast<uint64_t>(found - p) + 1;
    if (start >= size) break;
    starts.push_back(start);
    at = start + part_size - 1;
  }
  return true;
}

class PartConversion {
 public:
  PartConversion(int from, int to, uint64_t base, LogEncoding encoding,
                 std::vector<uint64_t> starts)
      : from_(from),
        to_(to),
        encoding_(encoding),
        starts_(std::move(starts)),
        parts_(starts_.size()),
        places_(starts_.size() + 1) {
    places_[0] = base;
  }

  // Starts up to `threads` threads; false when none could be started.
  bool start(unsigned threads) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (unsigned t = 0; t < threads; ++t) {
      try {
        threads_.push_back(start_thread(&PartConversion::run, this));
      } catch (const std::system_error&) {
        break;  // fewer threads convert the parts
      }
    }
    running_ = threads_.size();
    return !threads_.empty();
  }

  // Asks the hooks until the threads are done, joins them and tells how it ended.
  InputOpen finish(const InputCopyHooks& hooks, uint64_t& replaced) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        const auto next_ask = std::chrono::steady_clock::now() + HOOK_PERIOD;
        if (changed_.wait_until(lock, next_ask, [&] { return running_ == 0; })) break;
        lock.unlock();
        if (hooks.abandon && hooks.abandon(hooks.context)) fail(InputOpen::ABANDONED);
        if (hooks.progress) hooks.progress(hooks.context, made_.load());
        lock.lock();
      }
    }
    for (std::thread& t : threads_) t.join();
    replaced = replaced_.load();
    if (failure_ == InputOpen::OPENED && hooks.progress)
      hooks.progress(hooks.context, made_.load());
    return failure_;
  }

 private:
  struct Part {
    bool sized = false;  // converted whole: the part after it has its place
    uint64_t size = 0;
    bool set_known = false;  // ISO-2022-JP: the set at the part's start is known
    JisSet set = JIS_ASCII;
  };
  // What a thread converts with, kept from one part to the next.
  struct Buffers {
    std::unique_ptr<char[]> in{new char[READ_PIECE + DESIGNATION_MAX]};
    std::unique_ptr<char[]> out{new char[WRITE_AFTER + LogTranscoder::room(READ_PIECE)]};
  };

  void run() {
    Buffers b;
    for (;;) {
      const size_t k = next_.fetch_add(1);
      if (k >= starts_.size() || stopping_.load()) break;
      const InputOpen done = convert_part(k, b);
      if (done != InputOpen::OPENED) fail(done);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    changed_.notify_all();
  }

  void fail(InputOpen why) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_ == InputOpen::OPENED) failure_ = why;
    stopping_.store(true);
    changed_.notify_all();
  }

  InputOpen convert_part(size_t k, Buffers& b) {
    TranscodeStart start{.log_start = k == 0};
    if (encoding_ == LogEncoding::JIS && !jis_start(k, b, start.jis_set))
      return stopping_.load() ? InputOpen::OPENED : InputOpen::CANNOT_OPEN;
    LogTranscoder transcoder(encoding_, start);
    const bool last_part = k + 1 == starts_.size();
    uint64_t at = starts_[k];
    uint64_t put = 0;  // the part's text written so far
    char* o = b.out.get();
    for (bool more = true; more;) {
      if (stopping_.load()) return InputOpen::OPENED;
      const size_t want =
          last_part ? READ_PIECE
                    : static_cast<size_t>(std::min<uint64_t>(READ_PIECE, starts_[k + 1] - at));
      const WholeRead r = read_whole_at(from_, b.in.get(), want, at);
      if (r.failed) return InputOpen::CANNOT_OPEN;
      at += r.size;
      more = r.size > 0;
      o = transcoder.convert(std::string_view(b.in.get(), r.size), !more, o);
      if (more && o - b.out.get() >= static_cast<ptrdiff_t>(WRITE_AFTER)) {
        const InputOpen w = write_out(k, b, o, put);
        if (w != InputOpen::OPENED) return w;
      }
    }
    replaced_.fetch_add(transcoder.replaced());
    uint64_t place = 0;
    if (!size_part(k, put + static_cast<uint64_t>(o - b.out.get()), place))
      return InputOpen::OPENED;
    const size_t n = static_cast<size_t>(o - b.out.get());
    const InputOpen w = input_open_of(write_spool_at(to_, b.out.get(), n, place + put));
    made_.fetch_add(n);
    return w;
  }

  // Writes what part k holds at its place (waited for), and empties the buffer.
  InputOpen write_out(size_t k, Buffers& b, char*& o, uint64_t& put) {
    uint64_t place = 0;
    if (!wait_for_place(k, place)) return InputOpen::OPENED;
    const size_t n = static_cast<size_t>(o - b.out.get());
    const InputOpen w = input_open_of(write_spool_at(to_, b.out.get(), n, place + put));
    put += n;
    made_.fetch_add(n);
    o = b.out.get();
    return w;
  }

  // Waits until the parts before k are converted; false when the conversion stops.
  bool wait_for_place(size_t k, uint64_t& place) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return placed_ >= k || stopping_.load(); });
    place = places_[k];
    return placed_ >= k && !stopping_.load();
  }

  // Records part k's size, which places the parts after it whose earlier parts are all
  // sized, and waits for part k's own place.
  bool size_part(size_t k, uint64_t size, uint64_t& place) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      parts_[k].sized = true;
      parts_[k].size = size;
      while (placed_ < parts_.size() && parts_[placed_].sized) {
        places_[placed_ + 1] = places_[placed_] + parts_[placed_].size;
        ++placed_;
      }
      changed_.notify_all();
    }
    return wait_for_place(k, place);
  }

  // The ISO-2022-JP set at part k's start: designated last in the part before, else the
  // set at that part's start. False on a read error or when the conversion stops.
  bool jis_start(size_t k, Buffers& b, JisSet& set) {
    bool found = k == 0;
    set = JIS_ASCII;
    // Back from the part's start, in pieces that overlap by the bytes of a designation,
    // so that one cut by a piece's end is read whole from the piece before it.
    for (uint64_t end = k > 0 ? starts_[k] : 0; !found && end > starts_[k - 1];) {
      const uint64_t from =
          std::max<uint64_t>(starts_[k - 1], end > READ_PIECE ? end - READ_PIECE : 0);
      const uint64_t to = std::min<uint64_t>(starts_[k], end + DESIGNATION_MAX);
      const WholeRead r = read_whole_at(from_, b.in.get(), static_cast<size_t>(to - from), from);
      if (r.failed) return false;
      found = last_jis_designation(std::string_view(b.in.get(), r.size), set);
      end = from;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!found) {
      changed_.wait(lock, [&] { return parts_[k - 1].set_known || stopping_.load(); });
      if (stopping_.load()) return false;
      set = parts_[k - 1].set;
    }
    parts_[k].set = set;
    parts_[k].set_known = true;
    changed_.notify_all();
    return true;
  }

  const int from_;
  const int to_;
  const LogEncoding encoding_;
  const std::vector<uint64_t> starts_;  // each part's first byte in the log
  std::atomic<size_t> next_{0};         // the part a thread takes next
  std::atomic<bool> stopping_{false};   // set with failure_, read without the lock too
  std::atomic<uint64_t> made_{0};       // bytes written into the spool
  std::atomic<uint64_t> replaced_{0};   // 〓 of the parts converted whole

  std::mutex mutex_;
  std::condition_variable changed_;  // a part sized or its set known, a thread ended, a failure
  std::vector<Part> parts_;
  std::vector<uint64_t> places_;  // where each part's text begins in the spool, up to placed_
  size_t placed_ = 0;             // parts before this one are sized
  InputOpen failure_ = InputOpen::OPENED;
  size_t running_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace

std::optional<InputOpen> convert_in_parts(int from, uint64_t size, int to, uint64_t base,
                                          LogEncoding encoding, const InputCopyHooks& hooks,
                                          const ConversionSplit& split, uint64_t& replaced) {
  replaced = 0;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  if (hooks.abandon && hooks.abandon(hooks.context)) return InputOpen::ABANDONED;
  std::vector<uint64_t> starts;
  if (!part_starts(from, size, std::max<uint64_t>(split.part_size, 1), starts))
    return InputOpen::CANNOT_OPEN;
  PartConversion conversion(from, to, base, encoding, std::move(starts));
  if (!conversion.start(split.threads)) return std::nullopt;
  return conversion.finish(hooks, replaced);
}
