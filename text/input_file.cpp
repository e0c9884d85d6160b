#include "text/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "text/archive_input.h"
#include "text/gzip_decoder.h"
#include "text/log_conversion.h"
#include "text/spool_file.h"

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
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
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

// read_piece's results besides the bytes read (> 0) and 0 at the end.
constexpr ssize_t PIECE_READ_FAILED = -1;
constexpr ssize_t PIECE_ABANDONED = -2;

// Reads the next piece of a source that may be a stream without waiting on it for more
// than WAIT_MS at a time: the bytes read, 0 at its end, PIECE_READ_FAILED on an error,
// PIECE_ABANDONED when the abandon hook asked to stop. A source opened without blocking is read
// first (a FIFO without a writer reads as its end, while a poll on it would wait for one); any
// other is read only once a poll says a read will not wait.
ssize_t read_piece(int fd, bool nonblocking, char* buf, size_t size, const InputCopyHooks& hooks) {
  bool ready = nonblocking;
  for (;;) {
    if (hooks.abandon && hooks.abandon(hooks.context)) return PIECE_ABANDONED;
    if (ready) {
      const ssize_t got = ::read(fd, buf, size);
      if (got >= 0) return got;
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return PIECE_READ_FAILED;
    }
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    const int n = ::poll(&p, 1, WAIT_MS);
    if (n < 0 && errno != EINTR) return PIECE_READ_FAILED;
    ready = nonblocking || (n > 0 && p.revents != 0);
  }
}

// Writes one piece as it came, adding it to `copied`.
InputOpen write_as_is(int to, const char* in, size_t size, uint64_t& copied) {
  if (const InputOpen w = input_open_of(write_spool(to, in, size)); w != InputOpen::OPENED)
    return w;
  copied += size;
  return InputOpen::OPENED;
}

// Decompresses one piece of gzip input into `to`, adding what it writes to `copied`.
InputOpen inflate_piece(GzipDecoder& gzip, const char* in, size_t size, char* out, int to,
                        uint64_t& copied) {
  gzip.give(in, size);
  for (;;) {
    size_t made = 0;
    switch (gzip.take(out, PIECE, made)) {
      case GzipStep::MADE: break;
      case GzipStep::NEEDS_INPUT: return InputOpen::OPENED;
      case GzipStep::BAD_DATA: return InputOpen::CANNOT_OPEN;
    }
    if (const InputOpen w = write_as_is(to, out, made, copied); w != InputOpen::OPENED) return w;
  }
}

// Copies everything `from` holds into `to`, through gzip decompression when `gzip`.
InputOpen copy_source(int from, int to, bool gzip, const InputCopyHooks& hooks) {
  std::unique_ptr<char[]> in(new char[PIECE]);
  std::unique_ptr<char[]> out(gzip ? new char[PIECE] : nullptr);
  std::optional<GzipDecoder> gunzip;
  if (gzip && !gunzip.emplace().ready()) return InputOpen::CANNOT_OPEN;
  const bool nonblocking = (fcntl(from, F_GETFL) & O_NONBLOCK) != 0;
  uint64_t copied = 0;
  if (hooks.progress) hooks.progress(hooks.context, 0);
  for (;;) {
    const ssize_t got = read_piece(from, nonblocking, in.get(), PIECE, hooks);
    if (got == PIECE_ABANDONED) return InputOpen::ABANDONED;
    if (got == PIECE_READ_FAILED) return InputOpen::CANNOT_OPEN;
    if (got == 0) break;
    const auto size = static_cast<size_t>(got);
    const InputOpen w = gzip ? inflate_piece(*gunzip, in.get(), size, out.get(), to, copied)
                             : write_as_is(to, in.get(), size, copied);
    if (w != InputOpen::OPENED) return w;
    if (hooks.progress) hooks.progress(hooks.context, copied);
  }
  // Gzip data that stops inside a member, or no data at all, is not a whole file.
  if (gunzip && !gunzip->whole()) return InputOpen::CANNOT_OPEN;
  return InputOpen::OPENED;
}

// Reads the regular file `fd` (the log itself or its copy) as Shift-JIS, or through a
// converted copy when it is in another encoding.
InputOpen open_in_encoding(Fd fd, TextStream& stream, const InputCopyHooks& hooks,
                           const InputOptions& options, InputInfo& info) {
  info.read_as = options.encoding != LogEncoding::AUTO ? options.encoding
                                                       : guess_descriptor_encoding(fd.get());
  if (info.read_as == LogEncoding::SJIS)
    return stream.open_descriptor(fd.release()) ? InputOpen::OPENED : InputOpen::CANNOT_OPEN;
  Fd converted(open_spool_file());
  if (converted.get() < 0) return InputOpen::NO_SPOOL;
  const InputOpen made =
      convert_into_spool(fd.get(), converted.get(), info.read_as, hooks, info.replaced);
  if (made != InputOpen::OPENED) return made;
  return stream.open_descriptor(converted.release()) ? InputOpen::OPENED : InputOpen::CANNOT_OPEN;
}

InputOpen copy_into_temp(int from, bool gzip, TextStream& stream, const InputCopyHooks& hooks,
                         const InputOptions& options, InputInfo& info) {
  Fd temp(open_spool_file());
  if (temp.get() < 0) return InputOpen::NO_SPOOL;
  const InputOpen copied = copy_source(from, temp.get(), gzip, hooks);
  if (copied != InputOpen::OPENED) return copied;
  return open_in_encoding(std::move(temp), stream, hooks, options, info);
}

// The member of an archive named by its reference, copied into a temporary file and read
// in its encoding.
InputOpen open_member(const std::string& archive, const std::string& reference, TextStream& stream,
                      const InputCopyHooks& hooks, const InputOptions& options, InputInfo& info) {
  Fd temp(open_spool_file());
  if (temp.get() < 0) return InputOpen::NO_SPOOL;
  const InputOpen copied = extract_archive_member(archive, reference, temp.get(), hooks);
  if (copied != InputOpen::OPENED) return copied;
  info.archive = archive;
  info.member = member_reference(parse_member_reference(reference));
  return open_in_encoding(std::move(temp), stream, hooks, options, info);
}

// An archive named by itself: its one member, or the list of them to choose from.
InputOpen open_archive_file(const std::string& name, TextStream& stream,
                            const InputCopyHooks& hooks, const InputOptions& options,
                            InputInfo& info) {
  std::vector<ArchiveMember> members;
  if (list_archive_members(name, members) != InputOpen::OPENED || members.empty())
    return InputOpen::CANNOT_OPEN;
  if (members.size() > 1) {
    info.archive = name;
    info.members = std::move(members);
    return InputOpen::CHOOSE_MEMBER;
  }
  return open_member(name, member_reference(members.front()), stream, hooks, options, info);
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

InputOpen open_input_file(const std::string& name, TextStream& stream, const InputCopyHooks& hooks,
                          const InputOptions& options, InputInfo* info) {
  InputInfo unused;
  InputInfo& found = info ? *info : unused;
  found = InputInfo{};
  stream.close();
  if (name.empty()) return InputOpen::MISSING;
  struct stat st;
  if (name != STANDARD_INPUT_NAME) {
    const bool exists = stat(name.c_str(), &st) == 0;
    std::string archive, member;
    if (!exists && split_member_name(name, archive, member))
      return open_member(archive, member, stream, hooks, options, found);
    if (exists && S_ISREG(st.st_mode) && is_archive_name(name))
      return open_archive_file(name, stream, hooks, options, found);
  }
  Fd source(open_source(name, st));
  if (source.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? InputOpen::MISSING : InputOpen::CANNOT_OPEN;
  const bool gzip = name != STANDARD_INPUT_NAME && is_gzip_name(name);
  if (S_ISREG(st.st_mode) && !gzip)
    return open_in_encoding(std::move(source), stream, hooks, options, found);
  // From here on the source is read through poll: it never blocks.
  return copy_into_temp(source.get(), gzip, stream, hooks, options, found);
}

InputOpen input_open_of(SpoolWrite w) {
  switch (w) {
    case SpoolWrite::WRITTEN: return InputOpen::OPENED;
    case SpoolWrite::NO_ROOM: return InputOpen::NO_ROOM;
    case SpoolWrite::FAILED: break;
  }
  return InputOpen::CANNOT_OPEN;
}

InputCopyHooks copy_hooks_stopped_by(const std::atomic<bool>& stop) {
  return InputCopyHooks{
      .abandon =
          [](void* context) {
            return static_cast<const std::atomic<bool>*>(context)->load(std::memory_order_relaxed);
          },
      .progress = nullptr,
      .context = const_cast<std::atomic<bool>*>(&stop)};
}
