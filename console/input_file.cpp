#include "console/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

constexpr size_t PIECE = 64 * 1024;
constexpr int WAIT_MS = 100;

// A descriptor closed when it goes out of scope unless released.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool refused_kind(mode_t mode) { return !S_ISREG(mode) && !S_ISFIFO(mode); }

// A new temporary file that no name reaches, open for reading and writing.
int unnamed_temp_file() {
  const char* env = std::getenv("TMPDIR");
  const std::string dir = env && *env ? env : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/tanlog-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// Reads the next piece of a source that may be a stream without waiting on it for more
// than WAIT_MS at a time: > 0 bytes read, 0 at its end, -1 on an error, -2 when the
// abandon hook asked to stop. A source opened without blocking is read first (a FIFO
// without a writer reads as its end, while a poll on it would wait for one); any other
// is read only once a poll says a read will not wait.
ssize_t read_piece(int fd, bool nonblocking, char* buf, size_t size,
                   const InputCopyHooks& hooks) {
  bool ready = nonblocking;
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return -2;
    if (ready) {
      const ssize_t got = ::read(fd, buf, size);
      if (got >= 0) return got;
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    }
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    const int n = ::poll(&p, 1, WAIT_MS);
    if (n < 0 && errno != EINTR) return -1;
    ready = nonblocking || (n > 0 && p.revents != 0);
  }
}

// Copies everything `from` holds into `to`, through gzip decompression when `gzip`.
InputOpen copy_source(int from, int to, bool gzip, const InputCopyHooks& hooks) {
  std::unique_ptr<char[]> in(new char[PIECE]);
  std::unique_ptr<char[]> out(gzip ? new char[PIECE] : nullptr);
  z_stream z{};
  if (gzip && inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return InputOpen::CANNOT_OPEN;
  struct ZEnd {
    z_stream* z;
    ~ZEnd() {
      if (z) inflateEnd(z);
    }
  } z_end{gzip ? &z : nullptr};

  const bool nonblocking = (fcntl(from, F_GETFL) & O_NONBLOCK) != 0;
  uint64_t copied = 0;
  bool member_ended = false;  // the last gzip member is whole
  bool any_input = false;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  for (;;) {
    const ssize_t got = read_piece(from, nonblocking, in.get(), PIECE, hooks);
    if (got == -2) return InputOpen::ABANDONED;
    if (got < 0) return InputOpen::CANNOT_OPEN;
    if (got == 0) break;
    any_input = true;
    if (!gzip) {
      if (!write_all(to, in.get(), static_cast<size_t>(got))) return InputOpen::CANNOT_OPEN;
      copied += static_cast<uint64_t>(got);
    } else {
      z.next_in = reinterpret_cast<Bytef*>(in.get());
      z.avail_in = static_cast<uInt>(got);
      for (;;) {
        if (member_ended) {
          if (z.avail_in == 0) break;
          // Another member follows the one that ended.
          if (inflateReset(&z) != Z_OK) return InputOpen::CANNOT_OPEN;
          member_ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.get());
        z.avail_out = static_cast<uInt>(PIECE);
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return InputOpen::CANNOT_OPEN;
        const size_t made = PIECE - z.avail_out;
        if (!write_all(to, out.get(), made)) return InputOpen::CANNOT_OPEN;
        copied += made;
        if (r == Z_STREAM_END) {
          member_ended = true;
          continue;
        }
        // Output room left: every byte of input is used, more input is needed.
        if (z.avail_out != 0) break;
      }
    }
    if (hooks.progress) hooks.progress(hooks.context, copied);
  }
  // Gzip data that stops inside a member, or no data at all, is not a whole file.
  if (gzip && (!any_input || !member_ended)) return InputOpen::CANNOT_OPEN;
  return InputOpen::OPENED;
}

InputOpen copy_into_temp(int from, bool gzip, TextStream& stream, const InputCopyHooks& hooks) {
  Fd temp(unnamed_temp_file());
  if (temp.get() < 0) return InputOpen::CANNOT_OPEN;
  const InputOpen copied = copy_source(from, temp.get(), gzip, hooks);
  if (copied != InputOpen::OPENED) return copied;
  return stream.open_descriptor(temp.release()) ? InputOpen::OPENED : InputOpen::CANNOT_OPEN;
}

// The source descriptor of `name`, opened without blocking; -1 when it is refused (errno
// set). `st` receives what it is.
int open_source(const std::string& name, struct stat& st) {
  if (name == STANDARD_INPUT_NAME) {
    if (fstat(STDIN_FILENO, &st) != 0) return -1;
    if (refused_kind(st.st_mode)) {
      errno = EINVAL;
      return -1;
    }
    return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  }
  // Looked at by name first, so that a device or socket is never opened.
  if (stat(name.c_str(), &st) != 0) return -1;
  if (refused_kind(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || refused_kind(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

std::string shown_input_name(const std::string& name) {
  return name == STANDARD_INPUT_NAME ? std::string(STANDARD_INPUT_SHOWN) : name;
}

bool is_piped_input(const std::string& name) {
  if (name == STANDARD_INPUT_NAME) return true;
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool is_gzip_name(std::string_view name) {
  if (name.size() < 3) return false;
  const std::string_view end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'g' || end[1] == 'G') && (end[2] == 'z' || end[2] == 'Z');
}

std::string_view name_without_gzip(std::string_view name) {
  return is_gzip_name(name) ? name.substr(0, name.size() - 3) : name;
}

InputOpen open_input_file(const std::string& name, TextStream& stream,
                          const InputCopyHooks& hooks) {
  stream.close();
  if (name.empty()) return InputOpen::MISSING;
  struct stat st;
  Fd source(open_source(name, st));
  if (source.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? InputOpen::MISSING : InputOpen::CANNOT_OPEN;
  const bool gzip = name != STANDARD_INPUT_NAME && is_gzip_name(name);
  if (S_ISREG(st.st_mode) && !gzip)
    return stream.open_descriptor(source.release()) ? InputOpen::OPENED : InputOpen::CANNOT_OPEN;
  // From here on the source is read through poll: it never blocks.
  return copy_into_temp(source.get(), gzip, stream, hooks);
}
