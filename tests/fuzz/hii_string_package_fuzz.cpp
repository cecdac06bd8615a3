// String packages as the fake firmware's HII database reads them: any bytes are refused or parsed, and what
// parses survives being written back and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fake_uefi/hii_string_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = fake::ParseStringPackage(base::Bytes(data, size));
  if (!parsed.ok()) return 0;
  const auto again = fake::ParseStringPackage(fake::SerializeStringPackage(*parsed));
  if (!again.ok() || again->strings != parsed->strings || again->last_id != parsed->last_id ||
      again->language != parsed->language) {
    std::abort();
  }
  return 0;
}
