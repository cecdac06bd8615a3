// The engine's picture of the firmware's load options: a record for every Boot#### and Driver#### under the EFI
// global variable GUID, the two lists in the order the variables were found, and the orders rebuilt from them.
#pragma once

#include <cstdint>
#include <span>

#include "base/array.h"
#include "base/buffer.h"
#include "base/list.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/boot/load_option.h"
#include "uefi/device_path.h"

namespace engine {

class Engine;
class PostHotKeys;

// One device of a legacy option's group: its index in the BBS table and the name it is shown by.
struct BbsDevice {
  uint16_t index = 0;
  base::Text name;
};

struct BootOptionRecord {
  uint16_t number = 0;
  uint32_t attributes = 0;
  base::Text description;      // for a boot option of a disk, its size text is appended
  base::Buffer path;           // the whole file-path list, checked when it was read
  base::Buffer optional_data;  // empty when there is none
  // Legacy options: the byte offset of the option's group in LegacyDevOrder, and its devices in group order.
  size_t group_offset = 0;
  base::List<BbsDevice> devices;

  bool active() const { return (attributes & load_option::kActive) != 0; }
  // A legacy option's path starts with a BBS node.
  bool legacy() const;
  const uefi::DevicePathNode* device_path() const { return reinterpret_cast<const uefi::DevicePathNode*>(path.data()); }
};

// A list that grows by ten records at a time and whose growth can fail.
class OptionList {
 public:
  base::Result<void> Append(BootOptionRecord record);
  void Clear() {
    records_ = {};
    count_ = 0;
  }
  void Trim();
  // Takes the record at `index` out, the ones behind it moving forward.
  BootOptionRecord Remove(size_t index);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  BootOptionRecord& operator[](size_t index) { return records_[index]; }
  const BootOptionRecord& operator[](size_t index) const { return records_[index]; }
  std::span<const BootOptionRecord> records() const { return {records_.begin(), count_}; }
  const BootOptionRecord* Find(uint16_t number) const;
  // The largest number, counting down from 0xFFFF, that no record carries.
  uint16_t Placeholder() const;

 private:
  base::Array<BootOptionRecord> records_;
  size_t count_ = 0;
};

// The size text of the first disk that the path leads through, for the name of an option or legacy device.
base::Result<base::Text> NameFromDevicePath(base::Bytes path);

// The size text of a disk whose path (without an end node) is given: " (%dMB) ", or nothing without present media.
base::Result<base::Text> DiskSizeText(base::Bytes disk_path);

class BootOptions {
 public:
  // Builds both lists and the placeholder numbers, hands every Key#### to the hot keys, then rewrites the orders
  // and the count variables. With boot flow 7 only the first BootOrder option is read and nothing is written.
  base::Status Enumerate(Engine& engine, PostHotKeys& hot_keys);

  const OptionList& boot() const { return boot_; }
  const OptionList& drivers() const { return drivers_; }
  // Saving the orders in setup sets the records' active bits.
  OptionList& boot() { return boot_; }
  OptionList& drivers() { return drivers_; }
  const BootOptionRecord* FindBootOption(uint16_t number) const { return boot_.Find(number); }
  const BootOptionRecord* FindDriverOption(uint16_t number) const { return drivers_.Find(number); }
  // Options deleted in setup, kept for the save.
  OptionList& deleted_boot() { return deleted_boot_; }
  OptionList& deleted_drivers() { return deleted_drivers_; }
  uint16_t boot_placeholder() const { return boot_placeholder_; }
  uint16_t driver_placeholder() const { return driver_placeholder_; }

  // The new BootOrder: the stored order's active options (each once), the other active ones, then the inactive.
  static base::Result<base::Buffer> RebuildOrder(const OptionList& list, base::Bytes stored);

 private:
  base::Status ReadOption(OptionKind kind, uint16_t number, const char16_t* name);
  base::Status BuildBootOptionList(Engine& engine);
  base::Status BuildDriverOptionList(Engine& engine);

  OptionList boot_;
  OptionList drivers_;
  OptionList deleted_boot_;
  OptionList deleted_drivers_;
  uint16_t boot_placeholder_ = 0xFFFF;
  uint16_t driver_placeholder_ = 0xFFFF;
};

}  // namespace engine
