// Loading and starting images. The fake has no image format: a test registers what a device path (or a buffer
// of bytes) holds as a function, and LoadImage/StartImage run it with the rules of real firmware: an image starts
// once, an application is unloaded when it returns, Exit() ends it with its status and exit data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "uefi/loaded_image.h"
#include "uefi/system_table.h"

namespace fake {

class Firmware;

class Images {
 public:
  using Entry = std::function<uefi::EfiStatus(uefi::Handle image, uefi::SystemTable* system)>;
  enum class Kind { kApplication, kDriver };

  struct Load {
    std::vector<uint8_t> device_path;  // empty when loaded from a buffer
    bool boot_policy;
    uefi::EfiStatus status;
  };
  struct Start {
    uefi::Handle image;
    uefi::EfiStatus status;
  };

  explicit Images(Firmware& firmware) : firmware_(firmware) {}
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;

  // What the device path (compared byte for byte, end node included) holds.
  void AddAtPath(std::vector<uint8_t> device_path, Entry entry, Kind kind = Kind::kApplication);
  // What a source buffer with exactly these bytes holds.
  void AddBuffer(std::vector<uint8_t> contents, Entry entry, Kind kind = Kind::kApplication);
  const std::vector<Load>& loads() const { return loads_; }
  const std::vector<Start>& starts() const { return starts_; }

  // The services.
  uefi::EfiStatus LoadImage(uint8_t boot_policy, uefi::Handle parent, const uefi::DevicePathNode* device_path,
                            const void* source, uint64_t source_size, uefi::Handle* image);
  uefi::EfiStatus StartImage(uefi::Handle image, uint64_t* exit_data_size, char16_t** exit_data);
  uefi::EfiStatus Exit(uefi::Handle image, uefi::EfiStatus status, uint64_t exit_data_size, char16_t* exit_data);
  uefi::EfiStatus UnloadImage(uefi::Handle image);

 private:
  struct Known {
    std::vector<uint8_t> key;
    bool by_path;
    Entry entry;
    Kind kind;
  };
  struct Loaded {
    uefi::Handle handle;
    uefi::LoadedImage image;
    std::vector<uint8_t> path;
    const Known* known;
    bool started = false;
    bool running = false;
    bool exited = false;
    uefi::EfiStatus exit_status = 0;
    uint64_t exit_data_size = 0;
    char16_t* exit_data = nullptr;
  };

  Loaded* Find(uefi::Handle handle);
  void Unload(Loaded* loaded);

  Firmware& firmware_;
  std::vector<std::unique_ptr<Known>> known_;
  std::vector<std::unique_ptr<Loaded>> loaded_;
  std::vector<Load> loads_;
  std::vector<Start> starts_;
};

}  // namespace fake
