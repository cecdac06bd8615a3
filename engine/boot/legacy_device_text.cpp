#include "engine/boot/legacy_device_text.h"

#include "resources/strings/string_ids.h"
#include "uefi/device_path.h"

namespace engine {

using base::Bytes;

namespace {

namespace dp = uefi::device_path;

constexpr uint16_t kSataSpeedBits = 0x0006;
constexpr uint16_t kUsbClassPhysical = 5;
constexpr uint16_t kUsbClassMassStorage = 8;

uint64_t Field(Bytes node, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(node[at + i]) << (8 * i);
  return value;
}

// Messaging subtypes that name a device.
namespace messaging {
constexpr uint8_t kAtapi = 1;
constexpr uint8_t kScsi = 2;
constexpr uint8_t kFibreChannel = 3;
constexpr uint8_t k1394 = 4;
constexpr uint8_t kUsb = 5;
constexpr uint8_t kI2o = 6;
constexpr uint8_t kInfiniBand = 9;
constexpr uint8_t kVendor = 10;
constexpr uint8_t kMacAddress = 11;
constexpr uint8_t kIpv4 = 12;
constexpr uint8_t kIpv6 = 13;
constexpr uint8_t kUart = 14;
constexpr uint8_t kUsbClass = 15;
constexpr uint8_t kLogicalUnit = 17;
constexpr uint8_t kSata = 18;
constexpr uint8_t kIscsi = 19;
}  // namespace messaging

// The text of one messaging node, when it has one and is long enough for its fields.
std::optional<DeviceText> NodeText(Bytes node, std::optional<uint16_t> sata_capabilities) {
  DeviceText text;
  const auto needs = [&](size_t size) { return node.size() >= size; };
  switch (node[1]) {
    case messaging::kAtapi: {
      if (!needs(6)) return std::nullopt;
      const uint64_t position = 2 * uint64_t{node[4]} + node[5];
      if (sata_capabilities && *sata_capabilities != 0xFFFF && (*sata_capabilities & kSataSpeedBits) != 0) {
        text = {strings::kAtaSataPort, position};
        return text;
      }
      static constexpr uint16_t kPositions[] = {strings::kAtaPrimaryMaster, strings::kAtaPrimarySlave,
                                                strings::kAtaSecondaryMaster, strings::kAtaSecondarySlave};
      if (position >= 4) return std::nullopt;
      text = {kPositions[position]};
      return text;
    }
    case messaging::kScsi:
      if (!needs(8)) return std::nullopt;
      text = {strings::kDeviceScsi, Field(node, 4, 2), Field(node, 6, 2)};
      return text;
    case messaging::kFibreChannel:
      if (!needs(24)) return std::nullopt;
      text = {strings::kDeviceFibreChannel, Field(node, 8, 8), Field(node, 16, 8)};
      return text;
    case messaging::k1394:
      text = {strings::kDevice1394};
      return text;
    case messaging::kUsb:
      if (!needs(5)) return std::nullopt;
      text = {strings::kDeviceUsbPort, node[4]};
      return text;
    case messaging::kI2o:
      if (!needs(8)) return std::nullopt;
      text = {strings::kDeviceI2o, Field(node, 4, 4)};
      return text;
    case messaging::kInfiniBand:
      if (!needs(48)) return std::nullopt;
      text = {strings::kDeviceInfiniBand, Field(node, 40, 8)};
      return text;
    case messaging::kVendor:
      text = {strings::kDeviceVendor};
      return text;
    case messaging::kMacAddress: {
      if (!needs(37)) return std::nullopt;
      // An Ethernet address fills six of the field's 32 bytes; another kind of interface shows them all.
      const size_t bytes = node[36] <= 1 ? 6 : 32;
      static constexpr char kDigits[] = "0123456789ABCDEF";
      text = {strings::kDeviceMac};
      for (size_t i = 0; i < bytes; ++i) {
        text.address[2 * i] = kDigits[node[4 + i] >> 4];
        text.address[2 * i + 1] = kDigits[node[4 + i] & 0xF];
      }
      return text;
    }
    case messaging::kIpv4:
      if (!needs(14)) return std::nullopt;
      text = {strings::kDeviceIpv4, Field(node, 12, 2)};
      return text;
    case messaging::kIpv6:
      if (!needs(38)) return std::nullopt;
      text = {strings::kDeviceIpv6, Field(node, 36, 2)};
      return text;
    case messaging::kUart:
      if (!needs(16)) return std::nullopt;
      text = {strings::kDeviceUart, Field(node, 8, 8)};
      return text;
    case messaging::kUsbClass: {
      if (!needs(9)) return std::nullopt;
      const uint16_t device_class = node[8];
      const uint16_t id = device_class == kUsbClassPhysical      ? strings::kDeviceUsbPhysical
                          : device_class == kUsbClassMassStorage ? strings::kDeviceUsbMassStorage
                                                                 : strings::kDeviceUsbClass;
      text = {id, device_class};
      return text;
    }
    case messaging::kLogicalUnit:
      if (!needs(5)) return std::nullopt;
      text = {strings::kDeviceUsbLogical, node[4]};
      return text;
    case messaging::kSata:
      if (!needs(6)) return std::nullopt;
      text = {strings::kDeviceUsbSata, Field(node, 4, 2)};
      return text;
    case messaging::kIscsi:
      if (!needs(16)) return std::nullopt;
      text = {strings::kDeviceUsbIscsi, Field(node, 8, 8)};
      return text;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<uint16_t> BbsDeviceType(Bytes path) {
  if (path.size() < 6 || path[0] != dp::kBbs || path[1] != 1) return std::nullopt;
  if (static_cast<size_t>(path[2] | (path[3] << 8)) < 6) return std::nullopt;
  return static_cast<uint16_t>(path[4] | (path[5] << 8));
}

std::optional<DeviceText> ChooseDeviceText(Bytes path, std::optional<uint16_t> sata_capabilities) {
  std::optional<DeviceText> chosen;
  size_t at = 0;
  while (at + 4 <= path.size()) {
    const size_t length = static_cast<size_t>(path[at + 2] | (path[at + 3] << 8));
    if (length < 4 || length > path.size() - at || path[at] == dp::kEnd) break;
    const Bytes node = path.subspan(at, length);
    if (node[0] == dp::kMessaging) {
      // The last messaging node with a text wins.
      if (std::optional<DeviceText> text = NodeText(node, sata_capabilities)) chosen = *text;
    }
    at += length;
  }
  return chosen;
}

}  // namespace engine
