// Where a disk is connected: the board's SATA connector (or its M.2 slot) that a hard-drive boot option's disk
// hangs on, so that the option can be named by it. The decision is a pure function of what the device path, Disk
// Info, the controller's PCI identifier and the chipset's routing bytes say.
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

inline constexpr uint8_t kUnknownConnector = 255;
inline constexpr uint8_t kM2Connector = 6;

struct DiskConnection {
  uint8_t pci_device = 0;
  uint8_t pci_function = 0;
  uint8_t messaging_subtype = 0;  // of the path's last messaging node
  uint32_t channel = 0;           // Disk Info's WhichIde
  uint32_t device = 0;
  std::optional<uint32_t> pci_id;  // vendor and device identifier of the disk's controller
};

// Chipset routing bytes the decision reads for some controllers; read only when needed.
class ChipsetRouting {
 public:
  virtual uint8_t Read(uint64_t address) = 0;

 protected:
  ~ChipsetRouting() = default;
};

// 0-based connector, kM2Connector, or kUnknownConnector; a channel or device outside a table is unknown.
uint8_t SataConnectorIndex(const DiskConnection& disk, ChipsetRouting& routing);

}  // namespace engine
