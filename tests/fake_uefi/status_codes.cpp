/*
 * Keeps a copy of each accepted status code in a list that tests read back. A call through the
 * protocol table lands in a free function, which finds the recorder through the current firmware
 * and forwards to its reporting method.
 */
#include "tests/fake_uefi/status_codes.h"

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
// The protocol has no self argument: it reaches the one firmware there is.
EFIAPI uefi::EfiStatus ReportThunk(uint32_t type, uint32_t value, uint32_t instance, const uefi::Guid* caller,
                                   const uefi::StatusCodeData* data) {
  return Firmware::Current().status_codes().ReportStatusCode(type, value, instance, caller, data);
}
}  // namespace

StatusCodes::StatusCodes() {
  port_.protocol = {ReportThunk};
  port_.owner = this;
}

uefi::EfiStatus StatusCodes::ReportStatusCode(uint32_t type, uint32_t value, uint32_t instance,
                                              const uefi::Guid* caller, const uefi::StatusCodeData* data) {
  Report report{type, value, instance, {}, {}, {}};
  if (caller != nullptr) report.caller = *caller;
  if (data != nullptr) {
    // A shorter header would put the payload inside the header fields. Returning here records
    // nothing.
    if (data->HeaderSize < sizeof(uefi::StatusCodeData)) return base::kInvalidParameter.raw();
    report.data_type = data->Type;
    // Skips the size the header claims, not sizeof, so a longer header stays out of the payload.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data) + data->HeaderSize;
    report.data.assign(bytes, bytes + data->Size);
  }
  reports_.push_back(std::move(report));
  return 0;
}

}  // namespace fake
