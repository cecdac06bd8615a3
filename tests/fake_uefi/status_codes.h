// The Status Code protocol, recording every code reported.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "uefi/status_code.h"

namespace fake {

// Reports are appended in call order and stay until Clear(), so a test can clear, run a step and
// look at that step's codes alone.
class StatusCodes {
 public:
  struct Report {
    uint32_t type;
    uint32_t value;
    uint32_t instance;
    // Empty when the call passed a null caller, which differs from an all-zero GUID.
    std::optional<uefi::Guid> caller;
    // Empty when the call carried no data.
    std::optional<uefi::Guid> data_type;
    std::vector<uint8_t> data;  // the bytes after the data header
  };

  StatusCodes();
  uefi::StatusCodeProtocol* protocol() { return &port_.protocol; }
  const std::vector<Report>& reports() const { return reports_; }
  void Clear() { reports_.clear(); }

  uefi::EfiStatus ReportStatusCode(uint32_t type, uint32_t value, uint32_t instance, const uefi::Guid* caller,
                                   const uefi::StatusCodeData* data);

  struct Port {
    uefi::StatusCodeProtocol protocol;
    StatusCodes* owner;
  };

 private:
  Port port_;
  std::vector<Report> reports_;
};

}  // namespace fake
