// Member names and references over any bytes: the first byte chooses the occurrence, the
// rest is a name. Its reference is printable and reads back as the same member; the
// same bytes read as a typed reference name a member whose reference reads back as it.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "text/member_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const ArchiveMember member{.name = rest, .occurrence = 1u + data[0] % 4u};
  const std::string reference = member_reference(member);
  for (const char c : reference) fuzz_check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  fuzz_check(parse_member_reference(reference) == member);
  const ArchiveMember typed = parse_member_reference(rest);
  fuzz_check(parse_member_reference(member_reference(typed)) == typed);
  const std::string name = member_name_of(rest);
  fuzz_check(member_name_of(name) == name);
  return 0;
}
