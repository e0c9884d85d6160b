// Copying a log in another encoding into a spool file as Shift-JIS (see
// text/log_encoding.h), for open_input_file.
#pragma once

#include <cstdint>

#include "text/input_file.h"
#include "text/log_encoding.h"

// Reads the regular file `from` from offset 0 to its end and writes its text converted
// from `encoding` to the end of `to`, asking `hooks` as a stream copy does. OPENED,
// NO_ROOM when the disk filled, ABANDONED, or CANNOT_OPEN on a read or write error or
// when the system has no conversion for the encoding. `replaced` receives the count of
// characters written as 〓.
InputOpen convert_into_spool(int from, int to, LogEncoding encoding, const InputCopyHooks& hooks,
                             uint64_t& replaced);
