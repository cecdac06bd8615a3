#include "engine/support/device_path_builder.h"

#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr size_t kUnknownSize = std::numeric_limits<size_t>::max();

// `limit` bounds every read; kUnknownSize trusts the node lengths alone.
DevicePathExtent Walk(const uint8_t* path, size_t limit) {
  DevicePathExtent extent;
  if (path == nullptr) return extent;
  size_t at = 0;
  while (limit - at >= kEndNodeSize) {
    const uint8_t type = path[at];
    const uint8_t subtype = path[at + 1];
    const size_t length = static_cast<size_t>(path[at + 2] | (path[at + 3] << 8));
    if (type == uefi::device_path::kEnd && subtype == uefi::device_path::kEndEntire) {
      extent.terminated = true;
      break;
    }
    if (type == 0 || length < kEndNodeSize || length > limit - at) break;
    at += length;
  }
  extent.body = at;
  return extent;
}

class PathWriter {
 public:
  static base::Result<PathWriter> Create(size_t size) {
    PathWriter writer;
    writer.bytes_.reset(static_cast<uint8_t*>(AllocPool(size)));
    if (writer.bytes_ == nullptr) return base::kOutOfResources;
    writer.size_ = size;
    return writer;
  }
  void Put(const void* data, size_t size) {
    if (size != 0) std::memcpy(bytes_.get() + written_, data, size);
    written_ += size;
  }
  DevicePath FinishWithEndNode() {
    const uefi::DevicePathNode end{uefi::device_path::kEnd, uefi::device_path::kEndEntire, {kEndNodeSize, 0}};
    Put(&end, sizeof end);
    return DevicePath(std::move(bytes_), size_);
  }

 private:
  PoolPtr<uint8_t> bytes_;
  size_t size_ = 0;
  size_t written_ = 0;
};

size_t Body(const uefi::DevicePathNode* path) { return MeasureDevicePath(path).body; }

}  // namespace

DevicePathExtent MeasureDevicePath(base::Bytes path) {
  if (path.data() == nullptr) return {};
  return Walk(path.data(), path.size());
}

DevicePathExtent MeasureDevicePath(const uefi::DevicePathNode* path) {
  return Walk(reinterpret_cast<const uint8_t*>(path), kUnknownSize);
}

base::Result<DevicePath> CopyDevicePath(const uefi::DevicePathNode* path) { return AppendDevicePath(path, nullptr); }

base::Result<DevicePath> AppendDevicePathNode(const uefi::DevicePathNode* path, const uefi::DevicePathNode* node) {
  const size_t body = Body(path);
  const size_t node_size = node != nullptr ? uefi::NodeLength(*node) : 0;
  if (node != nullptr && node_size < kEndNodeSize) return base::kInvalidParameter;
  PathWriter out = TRY(PathWriter::Create(body + node_size + kEndNodeSize));
  out.Put(path, body);
  out.Put(node, node_size);
  return out.FinishWithEndNode();
}

base::Result<DevicePath> AppendDevicePath(const uefi::DevicePathNode* first, const uefi::DevicePathNode* second) {
  const size_t first_body = Body(first);
  const size_t second_body = Body(second);
  PathWriter out = TRY(PathWriter::Create(first_body + second_body + kEndNodeSize));
  out.Put(first, first_body);
  out.Put(second, second_body);
  return out.FinishWithEndNode();
}

base::Result<DevicePath> BuildFileDevicePath(uefi::Handle device, base::Ucs2View file_name) {
  const size_t length = kEndNodeSize + (file_name.size() + 1) * sizeof(char16_t);
  if (length > 0xFFFF) return base::kInvalidParameter;
  base::Buffer node = TRY(base::Buffer::Allocate(length));
  node[0] = uefi::device_path::kMedia;
  node[1] = uefi::device_path::kMediaFilePath;
  node[2] = static_cast<uint8_t>(length);
  node[3] = static_cast<uint8_t>(length >> 8);
  if (!file_name.empty()) std::memcpy(node.data() + kEndNodeSize, file_name.data(), file_name.size() * 2);
  const uefi::DevicePathNode* device_path = nullptr;
  if (device != nullptr) {
    if (auto found = uefi::HandleProtocol<uefi::DevicePathNode>(device)) device_path = *found;
  }
  return AppendDevicePathNode(device_path, reinterpret_cast<const uefi::DevicePathNode*>(node.data()));
}

}  // namespace engine
