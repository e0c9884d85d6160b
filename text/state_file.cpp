#include "text/state_file.h"

#include <fcntl.h>

#include "text/replacement_file.h"
#include "text/text_stream.h"

bool replace_state_file(const std::string& target, std::string_view text) {
  ReplacementFile file;
  if (!file.open(target)) return false;
  const int copy = fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  TextStream out;
  bool ok = copy >= 0 && out.write_to_descriptor(copy) && out.write(text);
  ok = out.close() && ok;
  // On the disk before it takes the old file's place.
  return ok && file.commit(true);
}
