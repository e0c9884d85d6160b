// The conversion of a large log in parts on threads of their own, for convert_into_spool
// (text/log_conversion.h, which tells how the parts are cut and who owns what).
#pragma once

#include <cstdint>
#include <optional>

#include "text/input_file.h"
#include "text/log_conversion.h"
#include "text/log_encoding.h"

// The log `from` (`size` bytes when looked at; it is read to its end as it then is)
// converted into `to` from offset `base` on: the result, with `replaced` set; nothing
// when no thread could be started (nothing has been read or written then).
std::optional<InputOpen> convert_in_parts(int from, uint64_t size, int to, uint64_t base,
                                          LogEncoding encoding, const InputCopyHooks& hooks,
                                          const ConversionSplit& split, uint64_t& replaced);
