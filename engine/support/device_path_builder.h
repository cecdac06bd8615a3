// Sizing, copying and joining device paths. A device path is outside data: its walk is bounded by the node lengths
// and, where it is known, by the buffer; a node of type 0 or shorter than its own header ends the walk there. Every
// path made here ends with an end node, also when the source's walk ended early.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "base/ucs2.h"
#include "engine/support/pool.h"
#include "uefi/device_path.h"
#include "uefi/types.h"

namespace engine {

inline constexpr size_t kEndNodeSize = sizeof(uefi::DevicePathNode);

struct DevicePathExtent {
  size_t body = 0;          // bytes before the end node, or before the node that ended the walk
  bool terminated = false;  // the walk met an end node

  // What DevicePathSize reports: the body and the end node when there was one.
  size_t size() const { return body + (terminated ? kEndNodeSize : 0); }
};

DevicePathExtent MeasureDevicePath(base::Bytes path);
// For a path given by firmware, whose buffer size is not known.
DevicePathExtent MeasureDevicePath(const uefi::DevicePathNode* path);

// The size in bytes including the end node; 0 for null. A walk that ends early gives the size so far.
inline size_t DevicePathSize(const uefi::DevicePathNode* path) { return MeasureDevicePath(path).size(); }
inline size_t DevicePathSize(base::Bytes path) { return MeasureDevicePath(path).size(); }

// A device path in boot-services pool, so that it can go to LoadImage or into a load option as it is.
class DevicePath {
 public:
  DevicePath() = default;
  DevicePath(PoolPtr<uint8_t> bytes, size_t size) : bytes_(std::move(bytes)), size_(size) {}

  const uefi::DevicePathNode* get() const { return reinterpret_cast<const uefi::DevicePathNode*>(bytes_.get()); }
  uefi::DevicePathNode* get() { return reinterpret_cast<uefi::DevicePathNode*>(bytes_.get()); }
  size_t size() const { return size_; }
  base::Bytes bytes() const { return base::Bytes(bytes_.get(), size_); }
  // Gives the pool block to the caller, who frees it.
  uefi::DevicePathNode* Release() { return reinterpret_cast<uefi::DevicePathNode*>(bytes_.release()); }

 private:
  PoolPtr<uint8_t> bytes_;
  size_t size_ = 0;
};

// A copy of the path (a lone end node for null).
base::Result<DevicePath> CopyDevicePath(const uefi::DevicePathNode* path);
// The path without its end node, then the node, then an end node. A node shorter than its header is refused.
base::Result<DevicePath> AppendDevicePathNode(const uefi::DevicePathNode* path, const uefi::DevicePathNode* node);
// First without its end node, then second; a copy of the other when one is null.
base::Result<DevicePath> AppendDevicePath(const uefi::DevicePathNode* first, const uefi::DevicePathNode* second);
// A media file-path node for the name, after the device path of `device` when it has one.
base::Result<DevicePath> BuildFileDevicePath(uefi::Handle device, base::Ucs2View file_name);

}  // namespace engine
