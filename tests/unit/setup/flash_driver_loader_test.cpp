#include "setup/tools/flash_driver_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace {

using ByteVector = std::vector<uint8_t>;
using protocols::FlashProtocol;
using setup::CapsuleFlashDriver;
using setup::CapsuleRefusal;

void Le(ByteVector& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Guid(ByteVector& out, const uefi::Guid& guid) {
  const auto* b = reinterpret_cast<const uint8_t*>(&guid);
  out.insert(out.end(), b, b + sizeof guid);
}

const ByteVector kDriverImage = {'M', 'Z', ' ', 'f', 'l', 'a', 's', 'h', ' ', 'd', 'r', 'v'};

// A capsule: the header with its stated length, a gap, and a volume holding the flash driver's file.
ByteVector Capsule(const uefi::Guid& file = protocols::capsule::kFlashDriverFile) {
  ByteVector section;
  Le(section, 4 + kDriverImage.size(), 3);
  section.push_back(protocols::capsule::kPe32Section);
  section.insert(section.end(), kDriverImage.begin(), kDriverImage.end());
  ByteVector ffs;
  Guid(ffs, file);
  Le(ffs, 0xAA55, 2);
  ffs.push_back(0x07);
  ffs.push_back(0);
  Le(ffs, 24 + section.size(), 3);
  ffs.push_back(0xF8);
  ffs.insert(ffs.end(), section.begin(), section.end());
  ByteVector volume(16, 0);
  Guid(volume, uefi::MakeGuid("8C8CE578-8A3D-4F1C-9935-896185C32DD3"));
  Le(volume, 0x1000, 8);
  volume.insert(volume.end(), {'_', 'F', 'V', 'H'});
  Le(volume, 0x00030C06, 4);
  Le(volume, 72, 2);
  Le(volume, 0, 2);
  Le(volume, 0, 2);  // no extended header
  Le(volume, 0, 1);
  Le(volume, 2, 1);
  Le(volume, 1, 4);
  Le(volume, 0x1000, 4);
  Le(volume, 0, 8);
  volume.insert(volume.end(), ffs.begin(), ffs.end());
  volume.resize(0x1000, 0xFF);

  constexpr size_t kImageOffset = 0x40;
  ByteVector capsule;
  Guid(capsule, protocols::capsule::kFirmwareCapsule);
  Le(capsule, 28, 4);
  Le(capsule, 0, 4);
  Le(capsule, kImageOffset + volume.size(), 4);
  Le(capsule, kImageOffset, 2);
  capsule.resize(kImageOffset, 0);
  capsule.insert(capsule.end(), volume.begin(), volume.end());
  return capsule;
}

// The opener of a search that never needs the firmware's sections.
class NoOpeners final : public setup::SectionOpeners {
 public:
  base::Result<void> CanDecompress() override { return base::kUnsupported; }
  base::Result<base::Buffer> DecompressStandard(base::Bytes, size_t) override { return base::kUnsupported; }
  base::Result<base::Buffer> Extract(const uefi::Guid&, base::Bytes, size_t) override { return base::kUnsupported; }
};

// The resident driver accepts what its verdict says; the capsule's driver installs its own protocol.
uint32_t verdict = 0;
uint32_t validations = 0;
EFIAPI uint32_t ResidentValidate(const void*, protocols::FlashProgressCallback, uint32_t) {
  ++validations;
  return verdict;
}
EFIAPI uint32_t NoFlash(const void*, protocols::FlashProgressCallback, uint32_t) { return 1; }
FlashProtocol resident_protocol{1, nullptr, NoFlash, ResidentValidate};
FlashProtocol capsule_protocol{1, nullptr, NoFlash, ResidentValidate};

class FlashDriverLoader : public test::FirmwareTest {
 protected:
  void SetUp() override {
    verdict = 0;
    validations = 0;
    uefi::BootServices& bs = uefi::Boot();
    ASSERT_EQ(bs.InstallProtocolInterface(&resident_handle_, &FlashProtocol::kGuid, uefi::InterfaceType::kNative,
                                          &resident_protocol),
              0u);
    firmware.images().AddBuffer(
        kDriverImage,
        [this](uefi::Handle, uefi::SystemTable*) {
          ++driver_starts_;
          uefi::Handle h = nullptr;
          return uefi::Boot().InstallProtocolInterface(&h, &FlashProtocol::kGuid, uefi::InterfaceType::kNative,
                                                       &capsule_protocol);
        },
        fake::Images::Kind::kDriver);
  }
  void TearDown() override {
    for (uefi::Handle h : firmware.handles().WithProtocol(FlashProtocol::kGuid)) {
      void* p = nullptr;
      (void)uefi::Boot().HandleProtocol(h, &FlashProtocol::kGuid, &p);
      (void)uefi::Boot().UninstallProtocolInterface(h, &FlashProtocol::kGuid, p);
    }
    test::FirmwareTest::TearDown();
  }
  FlashProtocol* Installed() {
    base::Result<FlashProtocol*> p = uefi::LocateProtocol<FlashProtocol>();
    return p ? *p : nullptr;
  }

  uefi::Handle resident_handle_ = nullptr;
  int driver_starts_ = 0;
  NoOpeners openers_;
};

TEST_F(FlashDriverLoader, StartsTheCapsuleDriverOnlyAfterTheResidentOneAcceptedIt) {
  const ByteVector capsule = Capsule();
  {
    CapsuleRefusal refusal{};
    base::Result<CapsuleFlashDriver> started = CapsuleFlashDriver::Start(capsule, openers_, &refusal);
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(validations, 1u);
    EXPECT_EQ(driver_starts_, 1);
    EXPECT_EQ(&started->driver(), &capsule_protocol);
    EXPECT_EQ(firmware.handles().WithProtocol(FlashProtocol::kGuid).size(), 1u) << "the resident one stepped aside";
  }
  // Answered No: the capsule's driver goes, the resident one is back.
  EXPECT_EQ(Installed(), &resident_protocol);
  EXPECT_EQ(firmware.handles().WithProtocol(FlashProtocol::kGuid).size(), 1u);
}

TEST_F(FlashDriverLoader, KeptAfterAFlash) {
  const ByteVector capsule = Capsule();
  {
    base::Result<CapsuleFlashDriver> started = CapsuleFlashDriver::Start(capsule, openers_, nullptr);
    ASSERT_TRUE(started.ok());
    started->Keep();
  }
  EXPECT_EQ(Installed(), &capsule_protocol);
}

TEST_F(FlashDriverLoader, RefusedCapsulesLoadNothing) {
  ByteVector lying = Capsule();
  lying[protocols::capsule::kImageSizeOffset] += 1;  // one byte more than there is
  const ByteVector without_driver = Capsule(uefi::MakeGuid("0C3B8F54-2D17-4E0A-B6C9-71E2A45D9F30"));
  // A capsule whose stated bytes hold no driver, with one added after them where the volume scan would meet it.
  const ByteVector sound = Capsule();
  ByteVector added(sound.begin(), sound.begin() + 0x40);
  added[protocols::capsule::kImageSizeOffset] = 0x40;
  added[protocols::capsule::kImageSizeOffset + 1] = 0;
  added.resize(0x1000, 0);
  added.insert(added.end(), sound.begin() + 0x40, sound.end());
  const struct {
    const char* what;
    ByteVector capsule;
    uint32_t verdict;
    CapsuleRefusal refusal;
  } cases[] = {
      {"refused by the resident driver", Capsule(), 1, CapsuleRefusal::kNotProper},
      {"header states more bytes than there are", lying, 0, CapsuleRefusal::kNotProper},
      {"no flash driver inside", without_driver, 0, CapsuleRefusal::kNotUefi},
      {"a driver only after the stated bytes", added, 0, CapsuleRefusal::kNotUefi},
  };
  for (const auto& c : cases) {
    verdict = c.verdict;
    CapsuleRefusal refusal{};
    EXPECT_FALSE(CapsuleFlashDriver::Start(c.capsule, openers_, &refusal).ok()) << c.what;
    EXPECT_EQ(refusal, c.refusal) << c.what;
    EXPECT_TRUE(firmware.images().loads().empty()) << c.what;
    EXPECT_EQ(Installed(), &resident_protocol) << c.what;
  }
}

TEST_F(FlashDriverLoader, WithoutAResidentDriverNothingIsTrusted) {
  ASSERT_EQ(uefi::Boot().UninstallProtocolInterface(resident_handle_, &FlashProtocol::kGuid, &resident_protocol), 0u);
  CapsuleRefusal refusal{};
  EXPECT_FALSE(CapsuleFlashDriver::Start(Capsule(), openers_, &refusal).ok());
  EXPECT_EQ(refusal, CapsuleRefusal::kNotProper);
  EXPECT_TRUE(firmware.images().loads().empty());
}

TEST_F(FlashDriverLoader, AnImageThePlatformRefusesNeverRuns) {
  ByteVector capsule = Capsule();
  // Another driver image: the platform knows no such bytes and refuses to load them.
  const size_t at =
      std::search(capsule.begin(), capsule.end(), kDriverImage.begin(), kDriverImage.end()) - capsule.begin();
  capsule[at + 1] = 'X';
  CapsuleRefusal refusal{};
  EXPECT_FALSE(CapsuleFlashDriver::Start(capsule, openers_, &refusal).ok());
  EXPECT_EQ(refusal, CapsuleRefusal::kNotUefi);
  EXPECT_EQ(driver_starts_, 0);
  EXPECT_EQ(Installed(), &resident_protocol);
}

}  // namespace
