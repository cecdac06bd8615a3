// Starting images the way the boot code will: an application runs once and is gone, Exit() carries its status
// and exit data back to StartImage, a driver stays loaded.
#include <gtest/gtest.h>

#include <cstring>

#include "base/status.h"
#include "tests/fake_uefi/firmware_volume.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"
#include "uefi/loaded_image.h"

namespace {

using test::FirmwareTest;
using Images = FirmwareTest;

constexpr uefi::Guid kShell = uefi::MakeGuid("7C04A583-9E3E-4F1C-AD65-E05268D0B4D1");

TEST_F(Images, AnApplicationRunsOnceAndExitCarriesItsStatusAndData) {
  const std::vector<uint8_t> path = fake::MediaGuidPath(uefi::device_path::kMediaFirmwareFile, kShell);
  uefi::Handle seen_parent = nullptr;
  firmware.images().AddAtPath(path, [&](uefi::Handle image, uefi::SystemTable* system) -> uefi::EfiStatus {
    auto* loaded = static_cast<uefi::LoadedImage*>(firmware.handles().Find(image, uefi::LoadedImage::kGuid));
    seen_parent = loaded->ParentHandle;
    auto* data = static_cast<char16_t*>(uefi::PoolAllocate(sizeof(u"bye")));
    std::memcpy(data, u"bye", sizeof(u"bye"));
    return system->BootServices->Exit(image, base::kAborted.raw(), sizeof(u"bye"), data);
  });

  uefi::Handle image = nullptr;
  auto* wanted = reinterpret_cast<uefi::DevicePathNode*>(const_cast<uint8_t*>(path.data()));
  ASSERT_EQ(uefi::Boot().LoadImage(1, firmware.image(), wanted, nullptr, 0, &image), 0u);
  uint64_t size = 0;
  char16_t* data = nullptr;
  EXPECT_EQ(uefi::Boot().StartImage(image, &size, &data), base::kAborted.raw());
  EXPECT_EQ(seen_parent, firmware.image());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(data), u"bye");
  uefi::Boot().FreePool(data);
  EXPECT_FALSE(firmware.handles().IsHandle(image)) << "an application is unloaded when it returns";
  EXPECT_EQ(uefi::Boot().StartImage(image, nullptr, nullptr), base::kInvalidParameter.raw());

  const std::vector<uint8_t> elsewhere = fake::MediaGuidPath(uefi::device_path::kMediaFirmwareFile, uefi::Guid{});
  auto* missing = reinterpret_cast<uefi::DevicePathNode*>(const_cast<uint8_t*>(elsewhere.data()));
  EXPECT_EQ(uefi::Boot().LoadImage(0, firmware.image(), missing, nullptr, 0, &image), base::kNotFound.raw());
  const uint8_t junk[] = {'M', 'Z'};
  EXPECT_EQ(uefi::Boot().LoadImage(0, firmware.image(), nullptr, const_cast<uint8_t*>(junk), 2, &image),
            base::kLoadError.raw());
  ASSERT_EQ(firmware.images().loads().size(), 3u);
  EXPECT_TRUE(firmware.images().loads()[0].boot_policy);
}

TEST_F(Images, ADriverStaysUntilItCanBeUnloaded) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  firmware.images().AddBuffer(
      bytes, [](uefi::Handle, uefi::SystemTable*) -> uefi::EfiStatus { return 0; }, fake::Images::Kind::kDriver);
  uefi::Handle image = nullptr;
  ASSERT_EQ(uefi::Boot().LoadImage(0, firmware.image(), nullptr, const_cast<uint8_t*>(bytes.data()), 3, &image), 0u);
  EXPECT_EQ(uefi::Boot().StartImage(image, nullptr, nullptr), 0u);
  EXPECT_TRUE(firmware.handles().IsHandle(image));
  EXPECT_EQ(uefi::Boot().UnloadImage(image), base::kUnsupported.raw()) << "it has no unload function";
}

}  // namespace
