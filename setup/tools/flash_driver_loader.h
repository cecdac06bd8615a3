// Starting the flash driver that a capsule carries, and nothing unchecked. A capsule read from a file, downloaded
// or left in memory by the previous boot goes through the same steps: its driver is found by a bounded search, the
// running firmware's own flash driver validates the capsule as read, the platform loads the driver's image, and
// only then does the capsule's driver take the resident driver's place. Whatever ends the attempt short of a
// flash puts the resident driver back.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "protocols/flash.h"
#include "setup/tools/image_search.h"
#include "uefi/types.h"

namespace setup {

// Why a capsule was refused, as the flash tool words it.
enum class CapsuleRefusal : uint8_t {
  kNotUefi,    // no flash driver in it, or the platform would not load it: "Selected file is not a UEFI BIOS!"
  kNotProper,  // its header lies, or the running firmware's driver refused it: "Selected file is not a proper BIOS!"
};

// The part of a capsule that holds the firmware volumes: after the header when the capsule has one whose stated
// length is the capsule's, else the whole capsule. kCompromisedData when the header states more bytes than there
// are.
base::Result<base::Bytes> CapsuleFirmwareImage(base::Bytes capsule);

// Writes the mode word and asks the driver about the capsule; kUnsupported when it refuses.
base::Result<void> ValidateWithFlashDriver(protocols::FlashProtocol& driver, base::Bytes capsule);

class CapsuleFlashDriver {
 public:
  // The capsule's own driver, running in place of the resident one. The capsule must stay where it is for as long
  // as this object lives: both drivers were shown these bytes.
  static base::Result<CapsuleFlashDriver> Start(base::Bytes capsule, SectionOpeners& openers, CapsuleRefusal* refusal);
  CapsuleFlashDriver(CapsuleFlashDriver&& other) noexcept;
  CapsuleFlashDriver& operator=(CapsuleFlashDriver&&) = delete;
  CapsuleFlashDriver(const CapsuleFlashDriver&) = delete;
  CapsuleFlashDriver& operator=(const CapsuleFlashDriver&) = delete;
  // Unloads the capsule's driver and puts the resident one back, unless Keep was called.
  ~CapsuleFlashDriver();

  protocols::FlashProtocol& driver() const { return *driver_; }
  // The flash succeeded and the system resets: the capsule's driver stays.
  void Keep() { image_ = nullptr; }

 private:
  struct Resident {
    uefi::Handle handle;
    void* interface;
  };
  CapsuleFlashDriver() = default;
  void Restore();

  uefi::Handle image_ = nullptr;
  protocols::FlashProtocol* driver_ = nullptr;
  std::vector<Resident> resident_;
};

}  // namespace setup
