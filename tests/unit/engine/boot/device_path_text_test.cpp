#include "engine/boot/device_path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/firmware_test.h"
#include "tests/unit/engine/boot/path_bytes.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using path_bytes::Bytes;
using path_bytes::Join;
using path_bytes::Node;

const Bytes kEnd = Node(0x7F, 0xFF);
const Bytes kAcpi = Node(0x02, 0x01, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0});
const Bytes kPci1F2 = Node(0x01, 0x01, {0x02, 0x1F});
const Bytes kGuidBytes = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr char16_t kGuidText[] = u"12345678-9abc-def0-0102-030405060708";

Bytes HardDrive(uint32_t partition, uint8_t mbr_type, uint8_t signature_type) {
  Bytes body(38, 0);
  body[0] = static_cast<uint8_t>(partition);
  for (size_t i = 0; i < 16; ++i) body[20 + i] = kGuidBytes[i];
  body[36] = mbr_type;
  body[37] = signature_type;
  return Node(0x04, 0x01, body);
}

Bytes Ucs2Bytes(std::u16string_view text) {
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

std::u16string Text(const Bytes& path, size_t chars = kDevicePathTextChars) {
  std::vector<char16_t> out(chars, u'?');
  const size_t written = FormatDevicePathText(base::Bytes(path), out);
  EXPECT_EQ(out[written], 0) << "the text is terminated";
  return std::u16string(out.data(), written);
}

TEST(DevicePathText, EachNodeGivesItsPiece) {
  const std::u16string guid(kGuidText);
  const struct {
    const char* what;
    Bytes path;
    std::u16string text;
  } cases[] = {
      {"ACPI adds nothing, PCI device then function, ATAPI secondary master",
       Join({kAcpi, kPci1F2, Node(0x03, 0x01, {1, 0, 0, 0}), kEnd}), u"PCI(1F|2)\\ATA(Sec,Ma)\\"},
      {"ATAPI primary slave", Join({Node(0x03, 0x01, {0, 1, 0, 0}), kEnd}), u"ATA(Pri,Sl)\\"},
      {"the end of an instance adds nothing and the walk goes on",
       Join({kPci1F2, Node(0x7F, 0x01), Node(0x03, 0x05, {3, 1}), kEnd}), u"PCI(1F|2)\\USB(3,1)\\"},
      {"GPT partition: decimal number and GUID", Join({HardDrive(12, 2, 2), kEnd}), u"HD(Part12,Sig" + guid + u")"},
      {"MBR partition: the signature's first 32 bits", Join({HardDrive(2, 1, 1), kEnd}), u"HD(Part2,Sig12345678)"},
      {"partition with no signature", Join({HardDrive(3, 1, 0), kEnd}), u"HD(Part3,MBRType=01,SigType=00)"},
      {"SCSI target and LUN", Join({Node(0x03, 0x02, {0x1A, 0, 2, 0}), kEnd}), u"SCSI(1a,2)\\"},
      {"PC card", Join({Node(0x01, 0x02, {5}), kEnd}), u"Pccard(Socket 5)\\"},
      {"vendor nodes", Join({Node(0x01, 0x04, kGuidBytes), Node(0x03, 0x0A, kGuidBytes), Node(0x04, 0x03, kGuidBytes)}),
       u"VenHw(" + guid + u")\\VenMsg(" + guid + u")\\VenMedia(" + guid + u")\\"},
      {"CD-ROM boot entry", Join({Node(0x04, 0x02, {0x1C, 0, 0, 0, 0, 0, 0, 0}), kEnd}), u"CDROM(Entry1c)\\"},
      {"file path name as stored", Join({Node(0x04, 0x04, Ucs2Bytes(u"\\EFI\\BOOT\\BOOTX64.EFI\0")), kEnd}),
       u"\\EFI\\BOOT\\BOOTX64.EFI"},
      {"separator type", Join({Node(0xFF, 0x00), kEnd}), u"|"},
      {"other types and subtypes",
       Join({Node(0x05, 0x01, {1, 0}), Node(0x03, 0x0B, Bytes(32)), Node(0x01, 0x05), Node(0x04, 0x06)}),
       u"DevicePath(Type 5, SubType 1)DevicePath(Type 3, SubType b)DevicePath(Type 1, SubType 5)"
       u"DevicePath(Type 4, SubType 6)"},
      {"nodes too short for their fields", Join({Node(0x01, 0x01, {2}), Node(0x04, 0x01, Bytes(37)), kEnd}),
       u"DevicePath(Type 1, SubType 1)DevicePath(Type 4, SubType 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.path), c.text) << c.what;
}

TEST(DevicePathText, AMalformedNodeEndsTheText) {
  const Bytes usb = Node(0x03, 0x05, {1, 0});
  Bytes past_the_end = Join({kPci1F2, usb});
  past_the_end[past_the_end.size() - 4] = 0x40;  // the USB node claims 64 bytes
  const struct {
    const char* what;
    Bytes path;
  } cases[] = {
      {"a node of length zero", Join({kPci1F2, {0x03, 0x05, 0, 0}, usb, kEnd})},
      {"a node shorter than its header", Join({kPci1F2, {0x03, 0x05, 2, 0}, usb, kEnd})},
      {"a node of type zero", Join({kPci1F2, Node(0x00, 0x01), usb, kEnd})},
      {"a node past the buffer", past_the_end},
      {"a header cut short", Join({kPci1F2, {0x03, 0x05}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.path), u"PCI(1F|2)\\") << c.what;
  EXPECT_EQ(Text(Join({kPci1F2, usb})), u"PCI(1F|2)\\USB(1,0)\\") << "no end node: every whole node counts";
  EXPECT_EQ(Text({}), u"");
}

TEST(DevicePathText, ALongTextIsCutAtTheBuffer) {
  Bytes path;
  for (int i = 0; i < 100; ++i) path = Join({path, Node(0x03, 0x05, {1, 0})});  // 11 characters each
  path = Join({path, kEnd});
  const std::u16string text = Text(path);
  EXPECT_EQ(text.size(), kDevicePathTextChars - 1);
  EXPECT_EQ(text.substr(0, 22), u"USB(1,0)\\USB(1,0)\\USB(");
  EXPECT_EQ(Text(path, 5), u"USB(");
}

class DevicePathDisplayTextTest : public test::FirmwareTest {};

TEST_F(DevicePathDisplayTextTest, GivesAPoolCopyThatTheCallerFrees) {
  const Bytes path = Join({kAcpi, kPci1F2, Node(0x7F, 0x01), Node(0x03, 0x05, {2, 0}), kEnd});
  base::Result<PoolPtr<char16_t>> text =
      DevicePathToDisplayText(reinterpret_cast<const uefi::DevicePathNode*>(path.data()));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(std::u16string(text->get()), u"PCI(1F|2)\\USB(2,0)\\");

  base::Result<PoolPtr<char16_t>> none = DevicePathToDisplayText(nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(std::u16string(none->get()), u"");
}

}  // namespace
}  // namespace engine
