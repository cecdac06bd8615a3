#include "engine/boot/device_path_text.h"

#include <cstring>

#include "engine/support/device_path_builder.h"
#include "engine/support/format_string.h"
#include "uefi/guid.h"

namespace engine {
namespace {

namespace dp = uefi::device_path;

// Subtypes of the hardware and messaging nodes that have a piece of their own.
constexpr uint8_t kHardwarePci = 0x01;
constexpr uint8_t kHardwarePcCard = 0x02;
constexpr uint8_t kHardwareVendor = 0x04;
constexpr uint8_t kMessagingAtapi = 0x01;
constexpr uint8_t kMessagingScsi = 0x02;
constexpr uint8_t kMessagingUsb = 0x05;
constexpr uint8_t kMessagingVendor = 0x0A;
constexpr uint8_t kSeparatorType = 0xFF;

// The smallest node that holds the fields of each piece.
constexpr size_t kPciSize = 6;
constexpr size_t kPcCardSize = 5;
constexpr size_t kVendorSize = 20;
constexpr size_t kAtapiSize = 8;
constexpr size_t kScsiSize = 8;
constexpr size_t kUsbSize = 6;
constexpr size_t kHardDriveSize = 42;
constexpr size_t kCdromSize = 8;

// Hard-drive nodes: where the fields lie and what the signature type means.
constexpr size_t kPartitionAt = 4;
constexpr size_t kSignatureAt = 24;
constexpr size_t kMbrTypeAt = 40;
constexpr size_t kSignatureTypeAt = 41;
constexpr uint8_t kSignatureMbr = 1;
constexpr uint8_t kSignatureGuid = 2;

class TextOut {
 public:
  explicit TextOut(std::span<char16_t> out) : out_(out) { out_[0] = 0; }

  template <typename... Args>
  void Append(const char16_t* format, const Args&... args) {
    if (full_) return;
    const FormatOutcome outcome = FormatStringChecked(out_.subspan(written_), format, args...);
    written_ += outcome.written;
    full_ = outcome.truncated;
  }

  // Characters as they are, up to the first NUL.
  void AppendChars(base::Bytes ucs2) {
    for (size_t i = 0; i + 1 < ucs2.size() && !full_; i += 2) {
      const auto c = static_cast<char16_t>(ucs2[i] | (ucs2[i + 1] << 8));
      if (c == 0) return;
      if (written_ + 1 >= out_.size()) {
        full_ = true;
        return;
      }
      out_[written_++] = c;
      out_[written_] = 0;
    }
  }

  size_t written() const { return written_; }

 private:
  std::span<char16_t> out_;
  size_t written_ = 0;
  bool full_ = false;
};

uint16_t Le16At(base::Bytes node, size_t at) { return static_cast<uint16_t>(node[at] | (node[at + 1] << 8)); }
uint32_t Le32At(base::Bytes node, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, node.data() + at, sizeof value);
  return value;
}
uefi::Guid GuidAt(base::Bytes node, size_t at) {
  uefi::Guid guid{};
  std::memcpy(&guid, node.data() + at, sizeof guid);
  return guid;
}

void AppendGeneric(TextOut& out, uint8_t type, uint8_t subtype) {
  out.Append(u"DevicePath(Type %x, SubType %x)", type, subtype);
}

void AppendVendor(TextOut& out, const char16_t* format, base::Bytes node) {
  const uefi::Guid vendor = GuidAt(node, 4);
  out.Append(format, &vendor);
}

void AppendHardware(TextOut& out, uint8_t subtype, base::Bytes node) {
  if (subtype == kHardwarePci && node.size() >= kPciSize) {
    out.Append(u"PCI(%X|%X)\\", node[5], node[4]);
  } else if (subtype == kHardwarePcCard && node.size() >= kPcCardSize) {
    out.Append(u"Pccard(Socket %x)\\", node[4]);
  } else if (subtype == kHardwareVendor && node.size() >= kVendorSize) {
    AppendVendor(out, u"VenHw(%g)\\", node);
  } else {
    AppendGeneric(out, dp::kHardware, subtype);
  }
}

void AppendMessaging(TextOut& out, uint8_t subtype, base::Bytes node) {
  if (subtype == kMessagingAtapi && node.size() >= kAtapiSize) {
    out.Append(u"ATA(%s,%s)\\", node[4] == 0 ? u"Pri" : u"Sec", node[5] == 0 ? u"Ma" : u"Sl");
  } else if (subtype == kMessagingScsi && node.size() >= kScsiSize) {
    out.Append(u"SCSI(%x,%x)\\", Le16At(node, 4), Le16At(node, 6));
  } else if (subtype == kMessagingUsb && node.size() >= kUsbSize) {
    out.Append(u"USB(%x,%x)\\", node[4], node[5]);
  } else if (subtype == kMessagingVendor && node.size() >= kVendorSize) {
    AppendVendor(out, u"VenMsg(%g)\\", node);
  } else {
    AppendGeneric(out, dp::kMessaging, subtype);
  }
}

void AppendHardDrive(TextOut& out, base::Bytes node) {
  const uint32_t partition = Le32At(node, kPartitionAt);
  const uint8_t signature_type = node[kSignatureTypeAt];
  if (signature_type == kSignatureMbr) {
    out.Append(u"HD(Part%d,Sig%08X)", partition, Le32At(node, kSignatureAt));
  } else if (signature_type == kSignatureGuid) {
    const uefi::Guid signature = GuidAt(node, kSignatureAt);
    out.Append(u"HD(Part%d,Sig%g)", partition, &signature);
  } else {
    out.Append(u"HD(Part%d,MBRType=%02x,SigType=%02x)", partition, node[kMbrTypeAt], signature_type);
  }
}

void AppendMedia(TextOut& out, uint8_t subtype, base::Bytes node) {
  if (subtype == dp::kMediaHardDrive && node.size() >= kHardDriveSize) {
    AppendHardDrive(out, node);
  } else if (subtype == dp::kMediaCdrom && node.size() >= kCdromSize) {
    out.Append(u"CDROM(Entry%x)\\", Le32At(node, 4));
  } else if (subtype == dp::kMediaVendor && node.size() >= kVendorSize) {
    AppendVendor(out, u"VenMedia(%g)\\", node);
  } else if (subtype == dp::kMediaFilePath) {
    // The path name as it is stored; it carries its own backslashes.
    out.AppendChars(node.subspan(kEndNodeSize));
  } else {
    AppendGeneric(out, dp::kMedia, subtype);
  }
}

void AppendNode(TextOut& out, base::Bytes node) {
  const uint8_t type = node[0];
  const uint8_t subtype = node[1];
  switch (type) {
    case dp::kHardware:
      return AppendHardware(out, subtype, node);
    case dp::kAcpi:
    case dp::kEnd:
      return;
    case dp::kMessaging:
      return AppendMessaging(out, subtype, node);
    case dp::kMedia:
      return AppendMedia(out, subtype, node);
    case kSeparatorType:
      return out.Append(u"|");
    default:
      return AppendGeneric(out, type, subtype);
  }
}

}  // namespace

size_t FormatDevicePathText(base::Bytes path, std::span<char16_t> out) {
  if (out.empty()) return 0;
  TextOut text(out);
  // The measured body holds only whole nodes of a sane length; the end node, when there is one, adds nothing.
  const base::Bytes body = path.first(MeasureDevicePath(path).body);
  for (size_t at = 0; at < body.size();) {
    const base::Bytes header = body.subspan(at);
    const size_t length = static_cast<size_t>(header[2] | (header[3] << 8));
    AppendNode(text, header.first(length));
    at += length;
  }
  return text.written();
}

base::Result<PoolPtr<char16_t>> DevicePathToDisplayText(const uefi::DevicePathNode* path) {
  char16_t text[kDevicePathTextChars];
  size_t length = 0;
  if (path != nullptr) {
    const base::Bytes bytes(reinterpret_cast<const uint8_t*>(path), MeasureDevicePath(path).size());
    length = FormatDevicePathText(bytes, text);
  }
  PoolPtr<char16_t> copy(static_cast<char16_t*>(AllocPool((length + 1) * sizeof(char16_t))));
  if (copy == nullptr) return base::kOutOfResources;
  if (length != 0) std::memcpy(copy.get(), text, length * sizeof(char16_t));
  copy.get()[length] = 0;
  return copy;
}

}  // namespace engine
