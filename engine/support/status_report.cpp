#include "engine/support/status_report.h"

#include "engine/support/pool.h"
#include "uefi/status_code.h"
#include "uefi/status_code_string.h"

namespace engine {
namespace {

LocatedProtocol<uefi::StatusCodeProtocol> status_code;

constexpr size_t kDebugLineChars = kDebugLineBytes / sizeof(char16_t);
constexpr size_t kMarkLength = sizeof(kDebugOverflowMark) / sizeof(char16_t) - 1;

}  // namespace

base::Status ReportStatus(uint32_t type, uint32_t value) {
  auto protocol = status_code.Get();
  if (!protocol) return base::kNotFound;
  return uefi::ToStatus((*protocol)->ReportStatusCode(type, value, 0, nullptr, nullptr));
}

void ForgetStatusCodeProtocol() { status_code.Forget(); }

base::Status SendDebugLine(const char16_t* format, std::span<const uint64_t> args) {
  auto protocol = status_code.Get();
  if (!protocol) return base::kNotFound;
  char16_t line[kDebugLineChars];
  const FormatOutcome outcome = FormatInto(line, format, args);
  if (outcome.truncated) {
    const size_t at = kDebugLineChars - 1 - kMarkLength;
    for (size_t i = 0; i <= kMarkLength; ++i) line[at + i] = kDebugOverflowMark[i];
  }
  uefi::StatusCodeStringData data{};
  data.DataHeader.HeaderSize = sizeof(uefi::StatusCodeData);
  data.DataHeader.Size = sizeof(data) - sizeof(uefi::StatusCodeData);
  data.DataHeader.Type = uefi::kStatusCodeStringDataGuid;
  data.StringType = uefi::StatusCodeStringType::kUnicode;
  data.String.Unicode = line;
  return uefi::ToStatus((*protocol)->ReportStatusCode(
      uefi::status_code::kDebugCode, uefi::kSoftwareDxeBootServiceDriver, 0, nullptr, &data.DataHeader));
}

}  // namespace engine
