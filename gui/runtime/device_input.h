// The board's devices as the application's input: keys from the key-code protocol (or Simple Text Input Ex where
// the console lacks it) and the pointer from the pointer-device protocol.
#pragma once

#include "gui/runtime/input.h"
#include "protocols/key_code.h"
#include "protocols/pointer_device.h"
#include "uefi/text_console.h"

namespace gui {

class ConsoleKeys : public KeySource {
 public:
  // Opens the key-code protocol on the console-in handle, else Simple Text Input Ex; with neither, no keys.
  ConsoleKeys();
  base::Status ReadKey(KeyRecord& key) override;
  bool drains_queue() const override { return key_code_ != nullptr; }
  bool available() const { return key_code_ != nullptr || input_ex_ != nullptr; }

 private:
  protocols::KeyCode* key_code_ = nullptr;
  uefi::SimpleTextInputEx* input_ex_ = nullptr;
};

// Decides which pointer positions belong to someone else (the mouse driver's window): there the buttons are
// reported clear.
class PointerFilter {
 public:
  virtual ~PointerFilter() = default;
  virtual bool Owns(int32_t x, int32_t y) = 0;
};

class DevicePointer : public PointerSource {
 public:
  explicit DevicePointer(protocols::PointerDevice* device);
  base::Status ReadState(PointerState& state) override;
  void EndOfPass() override;
  void set_filter(PointerFilter* filter) { filter_ = filter; }
  protocols::PointerDevice* device() const { return device_; }

 private:
  protocols::PointerDevice* device_;
  PointerFilter* filter_ = nullptr;
  int32_t last_x_ = -1, last_y_ = -1;
  uint32_t last_code_ = 0xFFFFFFFF;
};

}  // namespace gui
