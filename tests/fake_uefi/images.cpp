/*
 * Plays the image services over two tables: registered contents, which stay, and loaded images,
 * which come and go. LoadImage matches a request to a registration and puts a loaded-image
 * protocol on a handle, StartImage runs the registered function, and Exit leaves its results on
 * the loaded image for StartImage to pick up once that function returns. Loads and starts that
 * pass the argument checks are logged for tests, failures included.
 */
#include "tests/fake_uefi/images.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;
}  // namespace

void Images::AddAtPath(std::vector<uint8_t> device_path, Entry entry, Kind kind) {
  // Held by pointer, so the address that a loaded image keeps in known stays valid when more are
  // added, even by a running entry.
  known_.push_back(std::make_unique<Known>(Known{std::move(device_path), true, std::move(entry), kind}));
}

void Images::AddBuffer(std::vector<uint8_t> contents, Entry entry, Kind kind) {
  known_.push_back(std::make_unique<Known>(Known{std::move(contents), false, std::move(entry), kind}));
}

Images::Loaded* Images::Find(uefi::Handle handle) {
  for (auto& loaded : loaded_) {
    if (loaded->handle == handle) return loaded.get();
  }
  return nullptr;
}

uefi::EfiStatus Images::LoadImage(uint8_t boot_policy, uefi::Handle parent, const uefi::DevicePathNode* device_path,
                                  const void* source, uint64_t source_size, uefi::Handle* image) {
  if (image == nullptr || !firmware_.handles().IsHandle(parent) || (device_path == nullptr && source == nullptr)) {
    return kInvalidParameter.raw();
  }
  std::vector<uint8_t> path;
  if (device_path != nullptr) {
    const size_t size = DevicePathSize(device_path);
    if (size == 0) return kInvalidParameter.raw();
    const auto* bytes = reinterpret_cast<const uint8_t*>(device_path);
    path.assign(bytes, bytes + size);
  }
  const Known* known = nullptr;
  for (const auto& candidate : known_) {
    // A source buffer takes precedence over the path, which is then only recorded.
    const bool match = source != nullptr ? !candidate->by_path && candidate->key.size() == source_size &&
                                               std::memcmp(candidate->key.data(), source, source_size) == 0
                                         : candidate->by_path && candidate->key == path;
    // The search goes on after a match, so of several registrations with the same key the last one
    // counts.
    if (match) known = candidate.get();
  }
  const uefi::EfiStatus status =
      known != nullptr ? 0 : (source != nullptr ? base::kLoadError.raw() : base::kNotFound.raw());
  loads_.push_back({path, boot_policy != 0, status});
  if (known == nullptr) return status;

  auto loaded = std::make_unique<Loaded>();
  loaded->path = path.empty() ? MediaGuidPath(uefi::device_path::kMediaFirmwareFile, uefi::Guid{}) : path;
  loaded->known = known;
  loaded->image.Revision = 0x1000;
  loaded->image.ParentHandle = parent;
  loaded->image.SystemTable = firmware_.system();
  // Points into the loaded image's own copy, so the caller's path may go away after the call; path
  // must not be changed from here on.
  loaded->image.FilePath = reinterpret_cast<uefi::DevicePathNode*>(loaded->path.data());
  loaded->image.ImageCodeType =
      known->kind == Kind::kDriver ? uefi::MemoryType::kBootServicesCode : uefi::MemoryType::kLoaderCode;
  loaded->image.ImageDataType =
      known->kind == Kind::kDriver ? uefi::MemoryType::kBootServicesData : uefi::MemoryType::kLoaderData;
  loaded->handle = firmware_.handles().InstallOwned(nullptr, uefi::LoadedImage::kGuid, &loaded->image);
  *image = loaded->handle;
  loaded_.push_back(std::move(loaded));
  return 0;
}

void Images::Unload(Loaded* loaded) {
  // The protocol interface lies inside the Loaded object, so it has to come off the handle before
  // the object is destroyed.
  firmware_.handles().Uninstall(loaded->handle, &uefi::LoadedImage::kGuid, &loaded->image);
  loaded_.erase(std::remove_if(loaded_.begin(), loaded_.end(), [&](const auto& l) { return l.get() == loaded; }),
                loaded_.end());
}

uefi::EfiStatus Images::StartImage(uefi::Handle image, uint64_t* exit_data_size, char16_t** exit_data) {
  Loaded* loaded = Find(image);
  if (loaded == nullptr || loaded->started) return kInvalidParameter.raw();
  loaded->started = true;
  loaded->running = true;
  uefi::EfiStatus status = loaded->known->entry(image, firmware_.system());
  // The entry may have unloaded this very image and so destroyed the object; the old pointer must
  // not be used before this lookup.
  loaded = Find(image);
  if (loaded == nullptr) {  // it unloaded itself
    starts_.push_back({image, status});
    return status;
  }
  loaded->running = false;
  // A status given to Exit outranks what the entry returned.
  if (loaded->exited) status = loaded->exit_status;
  if (exit_data_size != nullptr) *exit_data_size = loaded->exit_data_size;
  if (exit_data != nullptr) {
    *exit_data = loaded->exit_data;
  } else if (loaded->exit_data != nullptr) {
    // Nobody takes the exit data, so it goes back to the pool here; otherwise it is passed to the
    // caller.
    firmware_.pool().FreePool(loaded->exit_data);
  }
  starts_.push_back({image, status});
  // An application is gone when it returns; so is a driver that failed.
  if (loaded->known->kind == Kind::kApplication || (status & base::Status::kErrorBit) != 0) Unload(loaded);
  return status;
}

// The fake cannot unwind the image's stack, so the image's entry must return right after calling Exit(); what
// StartImage reports is the status given here.
uefi::EfiStatus Images::Exit(uefi::Handle image, uefi::EfiStatus status, uint64_t exit_data_size, char16_t* exit_data) {
  Loaded* loaded = Find(image);
  if (loaded == nullptr) return kInvalidParameter.raw();
  // An image that was never started has nothing to end, so Exit just unloads it and ignores the
  // status and data.
  if (!loaded->started) {
    Unload(loaded);
    return 0;
  }
  if (!loaded->running) return kInvalidParameter.raw();
  loaded->exited = true;
  loaded->exit_status = status;
  loaded->exit_data_size = exit_data_size;
  loaded->exit_data = exit_data;
  return 0;
}

uefi::EfiStatus Images::UnloadImage(uefi::Handle image) {
  Loaded* loaded = Find(image);
  if (loaded == nullptr) return kInvalidParameter.raw();
  // A started image must agree through its own handler: without one the call is unsupported, and a
  // status other than 0, warnings included, keeps the image loaded. One never started is dropped
  // without asking.
  if (loaded->started) {
    if (loaded->image.Unload == nullptr) return base::kUnsupported.raw();
    const uefi::EfiStatus status = loaded->image.Unload(image);
    if (status != 0) return status;
  }
  Unload(loaded);
  return 0;
}

}  // namespace fake
