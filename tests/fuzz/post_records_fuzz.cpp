// The records that the POST screen reads from the board and the monitor: the sign-on record of the firmware
// volume, the monitor's EDID and the firmware version record. The first byte picks the parser; whatever the rest
// holds, each stays inside it, and what it returns points inside it too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/post/edid.h"
#include "engine/post/firmware_version.h"
#include "engine/post/sign_on.h"

namespace {

bool Inside(const void* at, size_t length, const uint8_t* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(at);
  return length == 0 || (p >= data && p + length <= data + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const base::Bytes rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      base::Result<base::Bytes> record = engine::SignOnRecordOfSection(rest);
      if (!record.ok()) record = rest;
      base::Result<engine::SignOnRecord> parsed = engine::ParseSignOnRecord(*record);
      if (parsed.ok()) {
        if (parsed->version < 2) std::abort();
        if (!Inside(parsed->version_format.data(), parsed->version_format.size(), data, size)) std::abort();
        if (!Inside(parsed->second.data(), parsed->second.size(), data, size)) std::abort();
      }
      break;
    }
    case 1: {
      const base::Result<engine::Extent> native = engine::EdidNativeSize(rest);
      if (native.ok() && (native->width > 0xFFF || native->height > 0xFFF)) std::abort();
      if (native.ok() != (rest.size() >= engine::kEdidBlockSize)) std::abort();
      break;
    }
    default: {
      const base::Result<engine::VersionNumbers> numbers = engine::ParseVersionRecord(rest);
      if (numbers.ok() && (numbers->major > 0x9 || numbers->minor > 0x99 || numbers->year > 0x9999)) std::abort();
      break;
    }
  }
  return 0;
}
