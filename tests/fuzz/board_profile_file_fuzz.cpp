// Any bytes as a user profile file read from a stick: the board reads them only inside the bytes, and accepts
// nothing whose CRC, layout and identity don't all hold.
#include <cstddef>
#include <cstdint>

#include "boards/qemu/profile_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const board::ProfileIdentity identity = {"QUOR-QEMU", board::ProfileCpuFamily(0x00660F01), 1};
  const board::ProfileContents contents = board::ParseProfile(base::Bytes(data, size), identity);
  if (contents.verdict == board::ProfileVerdict::kAccepted) {
    // What was accepted is written back the same.
    base::Result<base::Buffer> again = board::BuildProfile(identity, contents.variables);
    if (!again.ok() || again->size() != size) __builtin_trap();
  }
  return 0;
}
