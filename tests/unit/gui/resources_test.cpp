#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "gui/runtime/file_port.h"
#include "gui/runtime/firmware_images.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/view.h"
#include "protocols/image_resource.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace gui {
namespace {

// A 1 x 1 PNG of an opaque pixel (0xFF336699).
std::vector<uint8_t> TinyPng() {
  return {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
          0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
          0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x30, 0x4e, 0x9b, 0x09, 0x00, 0x02, 0x02, 0x01, 0x33, 0x68,
          0x7a, 0x31, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
}

class Sources : public ImageSources {
 public:
  base::Result<base::Buffer> ReadFile(std::string_view name) override {
    ++file_reads;
    auto it = files.find(std::string(name));
    if (it == files.end()) return base::kNotFound;
    return base::Buffer::CopyOf(it->second);
  }
  base::Result<base::Buffer> ReadFirmwareFile(const uefi::Guid&) override {
    ++volume_reads;
    return base::Buffer::CopyOf(TinyPng());
  }
  base::Result<base::Bytes> ReadResource(const uefi::Guid& package, uint16_t id) override {
    ++resource_reads;
    last_package = package;
    if (id == 99) return base::kNotFound;
    resource = TinyPng();
    return base::Bytes(resource);
  }
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<uint8_t> resource;
  uefi::Guid last_package{};
  int file_reads = 0, volume_reads = 0, resource_reads = 0;
};

constexpr uefi::Guid kPackageA = uefi::MakeGuid("11111111-1111-1111-1111-111111111111");
constexpr uefi::Guid kPackageB = uefi::MakeGuid("22222222-2222-2222-2222-222222222222");

TEST(ImageCache, DecodesOnceAndAnswersFailuresWithThePlaceholder) {
  Sources sources;
  sources.files["file://invalid.png"] = TinyPng();
  sources.files["logo.png"] = TinyPng();
  sources.files["broken.png"] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  ImageDecoders decoders;
  ImageCache cache(decoders, sources);
  ASSERT_TRUE(cache.placeholder());
  Ref<Picture> first = cache.GetByName("logo.png");
  const int reads = sources.file_reads;
  EXPECT_EQ(cache.GetByName("logo.png").get(), first.get());
  EXPECT_EQ(sources.file_reads, reads);
  EXPECT_EQ(first->bitmap().at(0, 0), 0xFF336699u);
  EXPECT_EQ(cache.GetByName("broken.png").get(), cache.placeholder().get());
  EXPECT_EQ(cache.GetByName(std::string(300, 'a')).get(), cache.placeholder().get());
  cache.GetByName("broken.png");
  EXPECT_EQ(sources.file_reads, reads + 2);  // a failure is tried again
}

TEST(ImageCache, IdsAndFirmwareFilesAreKeptApart) {
  Sources sources;
  ImageDecoders decoders;
  ImageCache cache(decoders, sources);
  EXPECT_FALSE(cache.placeholder());  // no placeholder file: failures give no picture
  Ref<Picture> a = cache.GetById(kPackageA, 7);
  Ref<Picture> b = cache.GetById(kPackageB, 7);
  EXPECT_EQ(a.get(), b.get());  // the first package asked for an id decides
  EXPECT_EQ(sources.resource_reads, 1);
  Ref<Picture> file = cache.GetById(kPackageA, 0);
  EXPECT_NE(file.get(), a.get());
  EXPECT_EQ(sources.volume_reads, 1);
  EXPECT_FALSE(cache.GetById(kPackageA, 99));
}

TEST(ImageCache, ReplacedPixelsStayAliveWhileShown) {
  Sources sources;
  ImageDecoders decoders;
  ImageCache cache(decoders, sources);
  const uint32_t red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  const uint32_t blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  Ref<View> view = View::CreateRoot();
  view->SetImage(cache.PutPixels(base::AsBytes(red, sizeof red), 2, 2, kPackageA));
  Ref<Picture> second = cache.PutPixels(base::AsBytes(blue, sizeof blue), 2, 2, kPackageA);
  EXPECT_NE(view->image(), second.get());
  EXPECT_EQ(view->image()->bitmap().at(1, 1), 0xFFFF0000u);  // still the first, not freed memory
  EXPECT_EQ(cache.GetById(kPackageA, 0).get(), second.get());
  EXPECT_FALSE(cache.PutPixels(base::AsBytes(red, sizeof red), 4, 4, kPackageB));  // too few bytes
  EXPECT_FALSE(cache.PutPixels({}, 2, 2, kPackageB));
}

class FilePortTest : public test::FirmwareTest {};

const uint8_t kTen[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const BuiltInFile kBuiltIn[] = {{"DroidSans.ttf", base::Bytes(kTen, 10)}};

TEST_F(FilePortTest, MemoryFilesReadAndSeekInsideTheirSize) {
  FilePort port(kBuiltIn);
  auto file = port.Open("DroidSans.ttf");
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)->size(), 10u);
  uint8_t four[4];
  EXPECT_EQ((*file)->Read(four), 4u);
  EXPECT_TRUE((*file)->Seek(2, SeekOrigin::kCurrent));
  EXPECT_EQ((*file)->position(), 6u);
  EXPECT_FALSE((*file)->Seek(5, SeekOrigin::kCurrent));  // would pass the end
  EXPECT_FALSE((*file)->Seek(INT64_MIN, SeekOrigin::kCurrent));
  EXPECT_TRUE((*file)->Seek(-6, SeekOrigin::kCurrent));
  EXPECT_TRUE((*file)->Seek(6, SeekOrigin::kCurrent));
  EXPECT_EQ((*file)->position(), 6u);
  EXPECT_TRUE((*file)->Seek(8, SeekOrigin::kStart));
  EXPECT_EQ((*file)->Read(four), 0u);
  EXPECT_EQ((*file)->position(), 8u);
  EXPECT_TRUE((*file)->Seek(0, SeekOrigin::kEnd));
  EXPECT_EQ((*file)->position(), 10u);
  EXPECT_EQ((*file)->Seek(11, SeekOrigin::kStart).status(), base::kInvalidParameter);
  EXPECT_TRUE((*file)->Seek(4, SeekOrigin::kStart));
  EXPECT_EQ((*file)->Seek(11, SeekOrigin::kEnd).status(), base::kInvalidParameter);
  EXPECT_EQ((*file)->position(), 4u);
  EXPECT_FALSE(port.Open("droidsans.ttf"));
  EXPECT_FALSE(port.Open("file://DroidSans.ttf"));  // searched on the file systems only
}

TEST_F(FilePortTest, FileSystemsAreSearchedAndShortReadsTellTheTruth) {
  fake::FileSystem& first = firmware.AddVolume(u"FIRST");
  fake::FileSystem& second = firmware.AddVolume(u"SECOND");
  first.AddFile(u"\\other.bin", {1});
  second.AddFile(u"\\pictures\\a.png", {1, 2, 3, 4, 5});
  FilePort port({});
  auto data = port.ReadAll("file://pictures\\a.png");
  ASSERT_TRUE(data) << data.status().raw();
  EXPECT_EQ(data->size(), 5u);
  // A path that names a volume, tried as it stands and then on the other volumes.
  EXPECT_TRUE(port.ReadAll("file://fs0:\\pictures\\a.png"));
  EXPECT_TRUE(port.ReadAll("fs1:\\pictures\\a.png"));
  EXPECT_FALSE(port.ReadAll("fs0:\\pictures\\a.png"));
  EXPECT_FALSE(port.ReadAll("fs9:\\pictures\\a.png"));
  auto file = port.Open("fs1:\\pictures\\a.png");
  ASSERT_TRUE(file);
  uint8_t buffer[8];
  EXPECT_EQ((*file)->Read(buffer), 5u);  // fewer than asked: the true count
  EXPECT_EQ((*file)->Seek(1, SeekOrigin::kEnd).status(), base::kUnsupported);
  EXPECT_EQ((*file)->Seek(6, SeekOrigin::kStart).status(), base::kNotFound);
  file.value().reset();
  EXPECT_EQ(second.open_count(), 0u);
}

struct ResourceCall {
  int member;
  uint16_t id;
  int64_t index;
};
std::vector<ResourceCall>* resource_calls = nullptr;
const uint8_t kBytes[] = {1, 2, 3};

TEST_F(FilePortTest, ImageIdsReachTheResourceMemberOfTheirRange) {
  protocols::ImageResource resources{};
  resources.GetImage = [](protocols::ImageResource*, const uefi::Guid*, uint16_t id, void** data, uint64_t* size)
                           EFIAPI -> uefi::EfiStatus {
    resource_calls->push_back({17, id, 0});
    *data = const_cast<uint8_t*>(kBytes);
    *size = sizeof kBytes;
    return 0;
  };
  resources.GetFrame = [](protocols::ImageResource*, const uefi::Guid*, uint16_t id, uint32_t kind, int64_t index,
                          void** data, uint64_t* size) EFIAPI -> uefi::EfiStatus {
    resource_calls->push_back({kind == protocols::kFrameSetKind ? 19 : -1, id, index});
    *data = nullptr;
    *size = 0;
    return 0;
  };
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::ImageResource::kGuid,
                                                  uefi::InterfaceType::kNative, &resources),
            0u);
  std::vector<ResourceCall> calls;
  resource_calls = &calls;
  FilePort files({});
  FirmwareImageSources sources(files, nullptr);
  for (uint16_t id : {2383, 2384, 2414, 2415, 2444, 2445}) (void)sources.ReadResource(kPackageA, id);
  ASSERT_EQ(calls.size(), 6u);
  const ResourceCall expected[] = {{17, 2383, 0}, {19, 2384, -1}, {19, 2414, 29},
                                   {19, 2415, 0}, {19, 2444, 29}, {17, 2445, 0}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(calls[i].member, expected[i].member) << calls[i].id;
    EXPECT_EQ(calls[i].index, expected[i].index) << calls[i].id;
  }
  EXPECT_FALSE(sources.ReadResource(kPackageA, 2400));  // no bytes: nothing to decode
  EXPECT_EQ(sources.ReadResource(kPackageA, 7)->size(), 3u);
  resource_calls = nullptr;
}

}  // namespace
}  // namespace gui
