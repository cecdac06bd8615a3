// The POST screen on the fake firmware: the logo with its hint and boot-logo table, the text POST screen with its
// badge and sign-on line, and the drawing routines under them.
#include "engine/post/post_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/post/bgrt.h"
#include "engine/post/bmp_capture.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/firmware_version.h"
#include "engine/post/logo_drawing.h"
#include "engine/post/sign_on.h"
#include "engine/post/volume_files.h"
#include "protocols/console_control.h"
#include "protocols/firmware_version.h"
#include "protocols/post_services.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/acpi_table.h"
#include "uefi/edid.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/oem_badging.h"

namespace engine {
namespace {

// Runs the whole engine against fake firmware and checks what ends up in pixels, console rows,
// installed tables and engine state. A test seeds settings variables and adds picture files first,
// then starts the engine, which reads them while it puts up the POST screen; after that it
// inspects the result or calls a drawing routine directly. The fake protocols keep their data in
// static members, because their callbacks are static functions, so the fixture resets what could
// leak from one test to the next. Expected positions are computed from the screen size with
// integer division, as the drawing code rounds.
constexpr uefi::Guid kEngineSettings = uefi::MakeGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
constexpr uefi::Guid kBoardItemControl = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
// Red is C0 while green and blue are 20, so a swap of red and blue in a drawn or published picture
// is noticed.
constexpr uint32_t kRed = 0x00C02020;
// The colour of the text hint, used for the hint picture as well, so one colour finds either of
// them on the screen.
constexpr uint32_t kHintGrey = 0x00989898;

// HideUhdHint stands after ShowUhdHint, since covering only has an effect on a picture that has
// already been drawn.
constexpr HookHandler kLogoHandlers[] = {DrawBootLogo, HideSetupHint, ShowUhdHint, HideUhdHint};
constexpr HookGroup kGroups[] = {{Hook::kBootLogo, kLogoHandlers}};
constexpr HookTable kHooks(kGroups);

// A picture of one colour as a 24-bit BMP file.
std::vector<uint8_t> SolidBmp(uint32_t width, uint32_t height, uint32_t colour) {
  // Widened before multiplying, so that the pixel count is not computed in 32 bits.
  const std::vector<uint32_t> pixels(size_t{width} * height, colour);
  std::vector<uint8_t> file(*BmpFileSize(width, height));
  EXPECT_TRUE(EncodeBmp24(pixels, width, height, file).ok());
  return file;
}

// A record with its NULs, as written.
template <size_t N>
std::string Record(const char (&text)[N]) {
  // Drops only the NUL the compiler appends. One written at the end of the literal stays, and a
  // sign-on record needs it to terminate its second text.
  return std::string(text, N - 1);
}

// Console Control that remembers the mode last set.
struct FakeConsoleControl {
  protocols::ConsoleControl protocol{GetMode, SetMode, LockStdIn};
  // Static, so it outlives a test; the fixture's constructor sets it back to text.
  static inline protocols::ScreenMode mode = protocols::ScreenMode::kText;
  static uefi::EfiStatus EFIAPI GetMode(protocols::ConsoleControl*, protocols::ScreenMode* out, uint8_t*, uint8_t*) {
    if (out != nullptr) *out = mode;
    return 0;
  }
  static uefi::EfiStatus EFIAPI SetMode(protocols::ConsoleControl*, protocols::ScreenMode to) {
    mode = to;
    return 0;
  }
  static uefi::EfiStatus EFIAPI LockStdIn(protocols::ConsoleControl*, const char16_t*) { return 0; }
};

// ACPI Table that keeps a copy of each installed table under a new key.
struct FakeAcpiTables {
  uefi::AcpiTable protocol{Install, Uninstall};
  static inline std::map<uint64_t, std::vector<uint8_t>> tables;
  // Never reset between tests, so a key is not reused. Tests compare against the key found in the
  // map and not against a fixed number.
  static inline uint64_t next_key = 1;
  static uefi::EfiStatus EFIAPI Install(const uefi::AcpiTable*, const void* table, uint64_t size, uint64_t* key) {
    *key = next_key++;
    // Being a copy, the stored table does not follow later changes in the engine's memory. A new
    // status is visible here only once the engine has installed the table again.
    tables[*key].assign(static_cast<const uint8_t*>(table), static_cast<const uint8_t*>(table) + size);
    return 0;
  }
  static uefi::EfiStatus EFIAPI Uninstall(const uefi::AcpiTable*, uint64_t key) {
    return tables.erase(key) != 0 ? 0 : base::kNotFound.raw();
  }
};

struct FakeFirmwareVersion {
  // The three leading entries are null, so this fake serves only code that calls GetRecord.
  protocols::FirmwareVersionProtocol protocol{{nullptr, nullptr, nullptr}, GetRecord};
  static uefi::EfiStatus EFIAPI GetRecord(uint64_t id, const void** record, uint64_t* size) {
    // Static because the caller receives a pointer to it that must stay valid after the return.
    // The size handed out leaves off the NUL, giving the 14 characters that the record parser
    // insists on.
    static const char kRecord[] = "3.14.0159.2026";
    if (id != protocols::FirmwareVersionProtocol::kVersionRecord) return base::kNotFound.raw();
    *record = kRecord;
    *size = sizeof kRecord - 1;
    return 0;
  }
};

// Badging with two images, then the end of its list.
struct FakeBadging {
  uefi::OemBadging protocol{GetImage};
  // Must hold a picture before the engine starts, as both instances hand out the same bytes.
  static inline std::vector<uint8_t> image;
  static uefi::EfiStatus EFIAPI GetImage(uefi::OemBadging*, uint32_t* instance, uefi::BadgingFormat* format,
                                         uint8_t** data, uint64_t* size, uint32_t* attribute, uint64_t* x,
                                         uint64_t* y) {
    // The caller's instance number is the cursor: 0 yields the bottom-right image, 1 the top-left
    // one, and 2 ends the list. It is advanced only after a success.
    if (*instance >= 2) return base::kNotFound.raw();
    *format = uefi::BadgingFormat::kBmp;
    *data = static_cast<uint8_t*>(uefi::PoolAllocate(image.size()));
    // Each call fills a fresh pool allocation, so the receiver can free what it got without
    // touching the shared picture.
    std::memcpy(*data, image.data(), image.size());
    *size = image.size();
    *attribute =
        *instance == 0 ? static_cast<uint32_t>(Placement::kBottomRight) : static_cast<uint32_t>(Placement::kTopLeft);
    *x = 10;
    *y = 20;
    ++*instance;
    return 0;
  }
};

// Settings and files have to be in place before Start, because the POST screen is drawn during it.
// Later changes matter only to routines that a test calls itself.
class PostScreenTest : public test::FirmwareTest {
 protected:
  // Clears what an earlier test left in the static members, and installs the ACPI protocol ahead
  // of the engine so that a boot-logo table can be published during Start.
  PostScreenTest() {
    FakeConsoleControl::mode = protocols::ScreenMode::kText;
    FakeAcpiTables::tables.clear();
    firmware.handles().InstallOwned(nullptr, uefi::AcpiTable::kGuid, &acpi_.protocol);
  }

  // The table is removed while the engine that owns it still exists, and the engine goes before
  // the fake firmware it runs on. The check covers a test in which no engine was started.
  void TearDown() override {
    if (engine_) RemoveBgrtTable(*engine_);
    engine_.reset();
    test::FirmwareTest::TearDown();
  }

  // The setting is the last of 81 bytes. The tests use 0 for the text screen, 1 for the logo in
  // the current mode, and 2 for the logo in the display's native mode.
  void SetQuietBoot(uint8_t value) {
    std::vector<uint8_t> settings(81, 0);
    settings[80] = value;
    firmware.variables().Seed(u"QelZebSetup", kEngineSettings, 3, settings);
  }
  // Byte 7 decides about the hint: 1 leaves it on the screen, 0 has it covered.
  void SetKeepHint(uint8_t value) {
    std::vector<uint8_t> control(29, 0);
    control[7] = value;
    firmware.variables().Seed(u"SIBoardItemControl", kBoardItemControl, 7, control);
  }
  void AddRawFile(const uefi::Guid& name, std::vector<uint8_t> data) {
    firmware.volume().AddFile(name, uefi::fv_file::kRaw, {{uefi::section::kRaw, std::move(data)}});
  }
  // Puts the 16-byte subtype GUID in front of the record, the form in which the engine recognises
  // a sign-on section.
  void AddSignOn(std::string record) {
    std::vector<uint8_t> section(16);
    std::memcpy(section.data(), &kSignOnSubtype, 16);
    section.insert(section.end(), record.begin(), record.end());
    firmware.volume().AddFile(kSignOnFile, uefi::fv_file::kFreeform, {{uefi::section::kFreeformSubtypeGuid, section}});
  }

  // Starts the engine; with Console Control present every console is there, and the POST screen goes up.
  Engine& Start() {
    // The engine's own strings, for its version line.
    std::ifstream strings(QUOR_ENGINE_PACKAGE_LIST, std::ios::binary);
    // The package list has to be set before Engine::Start, or the version line would have no
    // string to come from.
    firmware.SetImagePackageList(std::vector<uint8_t>(std::istreambuf_iterator<char>(strings), {}));
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, test::StandardBoardImage().Build()}});
    firmware.handles().InstallOwned(nullptr, protocols::ConsoleControl::kGuid, &control_.protocol);
    base::Result<std::unique_ptr<Engine>> started = Engine::Start(kHooks, firmware.image());
    EXPECT_TRUE(started.ok()) << started.status().raw();
    if (started.ok()) engine_ = std::move(*started);
    return *engine_;
  }

  // How many pixels of a row of the screen have the colour.
  size_t CountInRow(uint32_t y, uint32_t colour) {
    // The comparison yields 0 or 1, so adding it counts the matching pixels.
    size_t count = 0;
    for (uint32_t x = 0; x < firmware.graphics().width(); ++x) count += firmware.graphics().Pixel(x, y) == colour;
    return count;
  }

  // Null unless exactly one table is installed and it has exactly the size of a BgrtTable, so a
  // leftover second table counts as a failure too. The pointer leads into the fake's own copy and
  // dangles once that table is uninstalled; fetch it again after any call that may replace the
  // table.
  const BgrtTable* InstalledTable() const {
    if (FakeAcpiTables::tables.size() != 1) return nullptr;
    const std::vector<uint8_t>& bytes = FakeAcpiTables::tables.begin()->second;
    return bytes.size() == sizeof(BgrtTable) ? reinterpret_cast<const BgrtTable*>(bytes.data()) : nullptr;
  }

  // Both fakes are declared before engine_, so they are destroyed after it and the engine never
  // outlives the protocols it was given.
  FakeConsoleControl control_;
  FakeAcpiTables acpi_;
  std::unique_ptr<Engine> engine_;

  // Lets the free function reach the protected fixture members.
  friend void ExpectUhdHint(PostScreenTest& test, uint8_t keep_hint, bool shown);
};

// Runs the same start for both outcomes. Each check compares "this pixel is grey" with shown, so
// the one function demands the picture in one test and its absence in the other.
void ExpectUhdHint(PostScreenTest& test, uint8_t keep_hint, bool shown) {
  fake::Firmware& firmware = test.firmware;
  // Offers a single mode, so the engine cannot leave 3840 x 2160.
  firmware.graphics().ReplaceModes({{3840, 2160}}, 0);
  test.SetQuietBoot(1);
  test.SetKeepHint(keep_hint);
  test.AddRawFile(kBootLogoFile, SolidBmp(64, 32, kRed));
  test.AddRawFile(kUhdHintFile, SolidBmp(200, 20, kHintGrey));
  test.Start();
  // Bottom centre, on the bottom edge.
  EXPECT_EQ(firmware.graphics().Pixel((3840 - 200) / 2, 2160 - 20) == kHintGrey, shown);
  EXPECT_EQ(firmware.graphics().Pixel((3840 + 200) / 2 - 1, 2159) == kHintGrey, shown);
  // Row 2089 lies above the picture, which begins at 2160 - 20 = 2140, so the picture's own grey
  // cannot be counted here by mistake.
  EXPECT_EQ(test.CountInRow(2160 - 60 - 19 + 8, kHintGrey), 0u) << "no text hint on this screen";
  // The logo itself stays whether or not the hint is covered. Its corner is at x = 1888 and y =
  // 825 - 16 = 809.
  EXPECT_EQ(firmware.graphics().Pixel((3840 - 64) / 2, 2160 * 382 / 1000 - 16), kRed);
}

TEST_F(PostScreenTest, LogoIsCentredAtTheGoldenSectionWithTheHintBelow) {
  SetQuietBoot(1);
  SetKeepHint(1);
  AddRawFile(kBootLogoFile, SolidBmp(64, 32, kRed));
  Engine& engine = Start();

  EXPECT_EQ(engine.post().state, PostState::kLogoShown);
  EXPECT_EQ(engine.post().logo_active, 1);
  EXPECT_EQ(engine.post().flags.post_screen_ready, 1);
  EXPECT_EQ(FakeConsoleControl::mode, protocols::ScreenMode::kGraphics);
  // 1024 x 768: x = (1024 - 64) / 2, y = 768 x 0.382 - 16.
  EXPECT_EQ(firmware.graphics().Pixel(480, 277), kRed);
  // The last pixel of 64 x 32 from (480, 277) is (543, 308). The two checks after it look just
  // outside, left of the logo and below it.
  EXPECT_EQ(firmware.graphics().Pixel(543, 308), kRed);
  EXPECT_NE(firmware.graphics().Pixel(479, 277), kRed);
  EXPECT_NE(firmware.graphics().Pixel(480, 309), kRed);
  // The hint's line is 19 pixels high, 60 above the bottom, in grey.
  EXPECT_GT(CountInRow(768 - 60 - 19 + 8, kHintGrey), 100u);
  // The text line covers rows 689 to 707. Row 697 must contain glyph pixels, while row 688,
  // directly above, must have none.
  EXPECT_EQ(CountInRow(768 - 60 - 19 - 1, kHintGrey), 0u);
  // Finds the leftmost grey pixel. 49 characters of 8 pixels make 392, so the line starts at (1024
  // - 392) / 2 = 316 and its first lit pixel is at 317.
  uint32_t first = 0;
  while (first < 1024 && firmware.graphics().Pixel(first, 768 - 60 - 19 + 8) != kHintGrey) ++first;
  EXPECT_EQ(first, (1024 - 49 * 8) / 2 + 1) << "centred; a glyph box starts one pixel into its cell";
  EXPECT_TRUE(FakeAcpiTables::tables.empty()) << "a boot-logo table only for the native logo";

  // Leaving the logo for text: the console shows the POST lines again, the sign-on line first.
  protocols::PostServicesProtocol* services = *uefi::LocateProtocol<protocols::PostServicesProtocol>();
  ASSERT_EQ(services->ShowTextScreen(), 0u);
  EXPECT_EQ(engine.post().logo_active, 0);
  EXPECT_EQ(engine.post().state, PostState::kTextPostScreen);
  EXPECT_EQ(FakeConsoleControl::mode, protocols::ScreenMode::kText);
  EXPECT_NE(firmware.console().Row(0).find(u"Version 1.00.0001"), std::u16string::npos);
  // The first call cleared logo_active, so a second one has no logo to leave and is refused.
  EXPECT_EQ(services->ShowTextScreen(), base::kUnsupported.raw()) << "the logo has gone";
}

TEST_F(PostScreenTest, BoardCoversTheHintWithBlanks) {
  SetQuietBoot(1);
  SetKeepHint(0);
  AddRawFile(kBootLogoFile, SolidBmp(64, 32, kRed));
  Start();
  // Covering the hint must not reach up to the logo.
  EXPECT_EQ(firmware.graphics().Pixel(480, 277), kRed);
  EXPECT_EQ(CountInRow(768 - 60 - 19 + 8, kHintGrey), 0u);
}

// On a 3840 x 2160 screen the hint is a picture at the bottom, which the board may have covered.
void ExpectUhdHint(PostScreenTest& test, uint8_t keep_hint, bool shown);

TEST_F(PostScreenTest, UhdScreenShowsTheHintPicture) { ExpectUhdHint(*this, 1, true); }
TEST_F(PostScreenTest, UhdHintPictureIsCoveredWhenTheBoardSaysSo) { ExpectUhdHint(*this, 0, false); }

TEST_F(PostScreenTest, BadgingImagesAreDrawnWhereTheyAsk) {
  SetQuietBoot(1);
  SetKeepHint(1);
  FakeBadging badging;
  FakeBadging::image = SolidBmp(30, 12, kRed);
  firmware.handles().InstallOwned(nullptr, uefi::OemBadging::kGuid, &badging.protocol);
  Engine& engine = Start();
  // The picture's corner is at x = 1024 - 30 - 10 = 984 and y = 768 - 12 - 20 = 736, and its last
  // pixel at (1013, 747).
  EXPECT_EQ(firmware.graphics().Pixel(1024 - 30 - 10, 768 - 12 - 20), kRed) << "bottom right, offsets inward";
  EXPECT_EQ(firmware.graphics().Pixel(1024 - 11, 768 - 21), kRed);
  EXPECT_NE(firmware.graphics().Pixel(1024 - 10, 768 - 21), kRed);
  EXPECT_EQ(firmware.graphics().Pixel(10, 20), kRed) << "top left";
  // Without a logo file the badges alone make the tracked rectangle.
  EXPECT_EQ(engine.logo().bounds.left, 10u);
  EXPECT_EQ(engine.logo().bounds.top, 20u);
  // Right and bottom are exclusive: the last red column is 1013 and the bound is 1014. The
  // rectangle spans both badges, from the top-left one to the bottom-right one.
  EXPECT_EQ(engine.logo().bounds.right, 1024u - 10);
  EXPECT_EQ(engine.logo().bounds.bottom, 768u - 20);
}

TEST_F(PostScreenTest, NativeLogoIsScaledAndPublishedInTheBootLogoTable) {
  firmware.graphics().ReplaceModes({{1024, 768}, {2560, 1440}, {1920, 1080}}, 0);
  std::vector<uint8_t> edid(128, 0);
  // 0x0A includes bit 1, which marks the first timing as native. The bytes below spell 2560
  // (0xA00) as 0x00 and 0xA0, and 1440 (0x5A0) as 0xA0 and 0x50.
  edid[24] = 0x0A;
  edid[56] = 2560 & 0xFF;
  edid[58] = (2560 >> 8) << 4;
  edid[59] = 1440 & 0xFF;
  edid[61] = (1440 >> 8) << 4;
  uefi::EdidDiscovered discovered{128, edid.data()};
  // The record goes onto the handle that carries the graphics protocol, which ties it to this
  // display.
  firmware.handles().InstallOwned(firmware.graphics_handle(), uefi::EdidDiscovered::kGuid, &discovered);
  SetQuietBoot(2);
  AddRawFile(kBootLogoFile, SolidBmp(640, 480, kRed));
  Engine& engine = Start();

  // The engine began in 1024 x 768, so this proves the mode change. It stops the test on failure
  // because every position below assumes 2560 x 1440.
  ASSERT_EQ(firmware.graphics().width(), 2560u);
  // The box is 40% of the screen keeping 4:3: 768 x 576, its middle at 38.2% of 1440.
  const uint32_t x = (2560 - 768) / 2;
  // 550 - 288 = 262; the x above is 896.
  const uint32_t y = 1440 * 382 / 1000 - 288;
  EXPECT_EQ(firmware.graphics().Pixel(x, y), kRed);
  EXPECT_EQ(firmware.graphics().Pixel(x + 767, y + 575), kRed);
  EXPECT_NE(firmware.graphics().Pixel(x + 768, y), kRed);
  EXPECT_NE(firmware.graphics().Pixel(x, y + 576), kRed);

  const BgrtTable* table = InstalledTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(BgrtByteSum(*table), 0);
  EXPECT_EQ(table->status, kBgrtDisplayed);
  EXPECT_EQ(table->image_offset_x, x);
  EXPECT_EQ(table->image_offset_y, y);
  const auto* picture = reinterpret_cast<const uint8_t*>(table->image_address);
  // The fake copied only the table, so the address still leads to the picture in the engine's own
  // memory, which must stay allocated while the table is installed.
  ASSERT_EQ(picture, engine.logo().table_image);
  uint32_t width = 0;
  uint32_t height = 0;
  // Copied out because the field at offset 18 is not aligned for a 32-bit read.
  std::memcpy(&width, picture + 18, 4);
  std::memcpy(&height, picture + 22, 4);
  EXPECT_EQ(width, 768u);
  EXPECT_EQ(height, 576u);
  EXPECT_EQ(picture[54], 0x20);
  EXPECT_EQ(picture[56], 0xC0) << "blue, green, red: the logo's red";

  // The logo leaves: the table says so, and stays valid however often it is told.
  protocols::LogoStatusProtocol* status = *uefi::LocateProtocol<protocols::LogoStatusProtocol>();
  ASSERT_EQ(status->OnLogoRemoved(), 0u);
  ASSERT_EQ(status->OnLogoRemoved(), 0u);
  // Fetched again because the earlier pointer refers to the copy that has been replaced. A status
  // of 0 here shows that the engine reinstalled the table, and a single entry shows that it
  // removed the old one.
  table = InstalledTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->status, 0);
  EXPECT_EQ(BgrtByteSum(*table), 0);
  // Every installation gets a new key, so the engine has to store the latest one or it could not
  // remove the table afterwards.
  EXPECT_EQ(engine.shared().logo_table_key, FakeAcpiTables::tables.begin()->first);

  // TearDown calls this again for the same engine, so it also has to cope with no table being
  // left.
  RemoveBgrtTable(engine);
  EXPECT_TRUE(FakeAcpiTables::tables.empty());
  EXPECT_EQ(engine.shared().logo_table, nullptr);
}

TEST_F(PostScreenTest, TextPostScreenShowsTheBadgeAndTheSignOnBelowIt) {
  SetQuietBoot(0);
  // 38 pixels are exactly two text rows of 19, which is why the sign-on begins at row 2.
  AddRawFile(kTextBadgeFile, SolidBmp(40, 38, kRed));
  AddSignOn(Record("$SGN$\x02xxQuor %x.%02x.%04x (%x)\0Reference board\0"));
  Engine& engine = Start();

  EXPECT_EQ(engine.post().state, PostState::kTextPostScreen);
  EXPECT_EQ(engine.post().logo_active, 0);
  // The console is 80 x 25, smaller than the text screen's 100 x 31: the text screen takes its size.
  EXPECT_EQ(engine.text().size().columns, 80u);
  EXPECT_EQ(engine.text().size().rows, 25u);
  // The badge at the text area's top-left corner, covering two rows.
  const uint32_t left = (1024 - 80 * 8) / 2;
  // The 80 x 25 area is 640 x 475 pixels, centred at (192, 146).
  const uint32_t top = (768 - 25 * 19) / 2;
  EXPECT_EQ(firmware.graphics().Pixel(left, top), kRed);
  EXPECT_EQ(firmware.graphics().Pixel(left + 39, top + 37), kRed);
  // The four placeholders take major, minor, build and year, in that order.
  EXPECT_EQ(firmware.console().Row(2).substr(0, 20), u"Quor 1.00.0001 (2026");
  EXPECT_EQ(firmware.console().Row(3).substr(0, 15), u"Reference board");
  // The rows under the badge stay free of text, or the letters would be drawn over the picture.
  EXPECT_EQ(firmware.console().Row(0).find_first_not_of(u' '), std::u16string::npos);
}

TEST_F(PostScreenTest, VersionLineTakesTheFirmwareNumbers) {
  SetQuietBoot(0);
  FakeFirmwareVersion versions;
  firmware.handles().InstallOwned(nullptr, protocols::FirmwareVersionProtocol::kGuid, &versions.protocol);
  Engine& engine = Start();
  FormatTitleStrings(engine);
  base::Result<base::Text> line = engine.strings().GetHiiString(engine.hii_handle(), Engine::kVersionString, u"en-US");
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(std::u16string(line->view()).substr(0, 17), u"Version 3.14.0159");
}

// Without a firmware version record every language's version line takes the engine's own numbers and build year,
// and a title with a year placeholder takes the build year.
TEST_F(PostScreenTest, TitleStringsTakeTheEnginesNumbersWithoutAVersionRecord) {
  SetQuietBoot(0);
  Engine& engine = Start();
  engine.strings().SetStringInLanguage(engine.hii_handle(), Engine::kTitleString, u"en-US", u"Quor %04x");
  FormatTitleStrings(engine);
  // Without at least one language the loop below would pass without checking anything.
  ASSERT_GE(engine.languages().count(), 1u);
  for (size_t i = 0; i < engine.languages().count(); ++i) {
    base::Result<base::Text> language = base::Text::FromAscii(engine.languages().code(i));
    ASSERT_TRUE(language.ok());
    base::Result<base::Text> line =
        engine.strings().GetHiiString(engine.hii_handle(), Engine::kVersionString, language->c_str());
    ASSERT_TRUE(line.ok());
    const std::u16string text(line->view());
    EXPECT_NE(text.find(u"1.00.0001"), std::u16string::npos) << engine.languages().code(i);
    EXPECT_NE(text.find(u"2026"), std::u16string::npos) << engine.languages().code(i);
    // A percent sign left over would mean a placeholder that was never filled in.
    EXPECT_EQ(text.find(u'%'), std::u16string::npos) << engine.languages().code(i);
  }
  base::Result<base::Text> english =
      engine.strings().GetHiiString(engine.hii_handle(), Engine::kVersionString, u"en-US");
  EXPECT_EQ(english->view(), u"Version 1.00.0001. Copyright (C) 2026 Quor.");
  EXPECT_EQ(engine.strings().GetHiiString(engine.hii_handle(), Engine::kTitleString, u"en-US")->view(), u"Quor 2026");
  // Entering setup again finds nothing left to fill in.
  FormatTitleStrings(engine);
  // The first call replaced the placeholders in the stored string itself, so formatting again must
  // leave the finished text as it is.
  EXPECT_EQ(engine.strings().GetHiiString(engine.hii_handle(), Engine::kVersionString, u"en-US")->view(),
            u"Version 1.00.0001. Copyright (C) 2026 Quor.");
}

TEST_F(PostScreenTest, LogoDrawingRefusesWhatItCannotDraw) {
  SetQuietBoot(0);
  Engine& engine = Start();
  // Forgets what Start drew, so that the empty log at the end speaks for all the drawing calls in
  // this test.
  firmware.graphics().ClearLog();
  const std::vector<uint8_t> not_a_picture = {'G', 'I', 'F', '8'};
  EXPECT_EQ(DrawLogoImage(engine, not_a_picture, 0, 0, 0, ModeChange::kKeep).status(), base::kUnsupported);
  std::vector<uint8_t> damaged = SolidBmp(8, 8, kRed);
  // 60 bytes keep the 54 header bytes but only 6 of the 192 pixel bytes that 8 x 8 needs.
  damaged.resize(60);
  EXPECT_FALSE(DrawLogoImage(engine, damaged, 0, 0, 0, ModeChange::kKeep).ok());

  // A picture that scales to no width at all draws nothing, rather than dividing by zero.
  engine.logo().native_mode = 1;
  engine.logo().bounds_state = 1;
  // The height is limited to 307, and 307 * 1 / 1000 leaves a width of 0. The call still succeeds
  // and returns the picture's own size, not the scaled one.
  const base::Result<Extent> thin = DrawLogoImage(engine, SolidBmp(1, 1000, kRed), 1, 0, 0, ModeChange::kKeep);
  ASSERT_TRUE(thin.ok());
  EXPECT_EQ(thin->height, 1000u);
  // Too large for the screen, unscaled and without a mode change: the size comes back, nothing is drawn.
  engine.logo().native_mode = 0;
  const base::Result<Extent> large = DrawLogoImage(engine, SolidBmp(1100, 10, kRed), 0, 0, 0, ModeChange::kKeep);
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(large->width, 1100u);
  EXPECT_TRUE(firmware.graphics().blts().empty());
}

TEST_F(PostScreenTest, HandedBmpIsSizedByItsHeaderAndDrawnWhereAsked) {
  SetQuietBoot(0);
  Engine& engine = Start();
  std::vector<uint8_t> picture = SolidBmp(20, 10, kRed);
  // Only a pointer is handed over, with no length, so the size has to come from bytes 2 to 5 of
  // the BMP header.
  ASSERT_TRUE(DrawHandedBmp(engine, picture.data(), 100, 50).ok());
  EXPECT_EQ(firmware.graphics().Pixel(100, 50), kRed);
  EXPECT_EQ(firmware.graphics().Pixel(119, 59), kRed);
  EXPECT_NE(firmware.graphics().Pixel(120, 59), kRed);

  const std::vector<uint8_t> not_bmp = {'G', 'I', 'F', '8', '9', 'a'};
  // This buffer has just six bytes, so the signature must be refused before any header field
  // beyond them is read.
  EXPECT_EQ(DrawHandedBmp(engine, not_bmp.data(), 0, 0).status(), base::kUnsupported);
  picture[2] = 20;  // a file size smaller than its own headers
  // The real size is 654, or 0x28E, so byte 3 holds 2 and has to be cleared for the size to become
  // 20.
  picture[3] = picture[4] = picture[5] = 0;
  EXPECT_EQ(DrawHandedBmp(engine, picture.data(), 0, 0).status(), base::kBadBufferSize);
  // The size field now reads 0x7F000014, nearly 2 GB.
  picture[5] = 0x7F;  // far larger than any picture handed over
  EXPECT_EQ(DrawHandedBmp(engine, picture.data(), 0, 0).status(), base::kBadBufferSize);
}

TEST_F(PostScreenTest, ScreenSavedUnderTheLogoComesBack) {
  SetQuietBoot(1);
  AddRawFile(kBootLogoFile, SolidBmp(64, 32, kRed));
  Engine& engine = Start();
  base::Result<SavedScreen> saved = CaptureGopScreen(engine);
  ASSERT_TRUE(saved.ok());
  FillScreenBlack(engine);
  ASSERT_NE(firmware.graphics().Pixel(480, 277), kRed);
  // The saved pixels are moved into the call, so saved must not be used afterwards.
  RestoreGopScreen(engine, std::move(*saved));
  EXPECT_EQ(firmware.graphics().Pixel(480, 277), kRed);
  EXPECT_EQ(FakeConsoleControl::mode, protocols::ScreenMode::kGraphics);
  EXPECT_EQ(engine.post().state, PostState::kLogoShown) << "the logo is still up: no text screen";

  // Once the logo has gone, nothing is saved, and a restore ends on the text POST screen.
  engine.post().logo_active = 0;
  EXPECT_FALSE(CaptureGopScreen(engine).ok());
  // Built by hand because the capture has just been refused: 1024 x 768 pixels of four bytes each,
  // all black.
  SavedScreen blank;
  blank.size = {1024, 768};
  blank.pixels = *base::Buffer::Allocate(1024 * 768 * 4);
  std::memset(blank.pixels.data(), 0, blank.pixels.size());
  RestoreGopScreen(engine, std::move(blank));
  EXPECT_EQ(engine.post().state, PostState::kTextPostScreen);
  EXPECT_EQ(FakeConsoleControl::mode, protocols::ScreenMode::kText);
}

TEST_F(PostScreenTest, EdidModeChoiceFollowsTheBootScreenSetting) {
  firmware.graphics().ReplaceModes({{800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}}, 0);
  std::vector<uint8_t> edid(128, 0);
  // Bit 1 alone is enough for the timing to count as native. 1920 (0x780) becomes 0x80 and 0x70,
  // 1080 (0x438) becomes 0x38 and 0x40.
  edid[24] = 0x02;
  edid[56] = 1920 & 0xFF;
  edid[58] = (1920 >> 8) << 4;
  edid[59] = 1080 & 0xFF;
  edid[61] = (1080 >> 8) << 4;
  uefi::EdidDiscovered discovered{128, edid.data()};
  firmware.handles().InstallOwned(firmware.graphics_handle(), uefi::EdidDiscovered::kGuid, &discovered);
  SetQuietBoot(1);
  Engine& engine = Start();
  SelectEdidMode(engine);
  EXPECT_EQ(firmware.graphics().protocol()->Mode->Mode, 0u) << "not asked for the native mode: the mode stays";

  SetQuietBoot(2);
  // The changed setting takes effect without a restart, so it is read at each call and not
  // remembered from Start.
  SelectEdidMode(engine);
  EXPECT_EQ(firmware.graphics().protocol()->Mode->Mode, 3u) << "the native 1920 x 1080";
  discovered.SizeOfEdid = 100;  // too short to hold a timing: no native size, so 1024 x 768
  SelectEdidMode(engine);
  // Falling back means switching to 1024 x 768 at index 1, even though the display is already
  // running in another mode.
  EXPECT_EQ(firmware.graphics().protocol()->Mode->Mode, 1u);
}

TEST_F(PostScreenTest, NearestModeTiesGoToTheLaterMode) {
  firmware.graphics().ReplaceModes({{800, 600}, {1024, 768}, {1024, 768}}, 0);
  SetQuietBoot(0);
  Engine& engine = Start();
  ASSERT_TRUE(SetNearestGopMode(engine, {1024, 768}).ok());
  EXPECT_EQ(firmware.graphics().protocol()->Mode->Mode, 2u);
  // No mode matches, and 800 x 600 is nearer in both directions: 100 and 100 pixels away, against
  // 324 and 268 for 1024 x 768.
  ASSERT_TRUE(SetNearestGopMode(engine, {700, 500}).ok());
  EXPECT_EQ(firmware.graphics().protocol()->Mode->Mode, 0u);
}

TEST_F(PostScreenTest, RawSectionSearchSkipsHandlesWithoutAVolume) {
  SetQuietBoot(0);
  Start();
  // Added after Start, yet it is found below, because the search reads the volume when it is
  // called.
  AddRawFile(kBootLogoFile, {1, 2, 3});
  const uefi::Handle volume = firmware.handles().WithProtocol(uefi::FirmwareVolume2::kGuid).front();
  void* buffer = nullptr;
  uint64_t size = 0;
  // The graphics handle comes first and has no volume protocol. The search has to pass over it and
  // go on to the next handle instead of failing there.
  const uefi::Handle missing[] = {firmware.graphics_handle(), volume};
  ASSERT_EQ(ReadFvRawSection(kBootLogoFile, &buffer, &size, missing), base::kSuccess);
  EXPECT_EQ(size, 3u);
  // On success the buffer comes from the pool and belongs to the caller.
  uefi::PoolFree(buffer);
  EXPECT_EQ(ReadFvRawSection(kUhdHintFile, &buffer, &size, missing), base::kNotFound);
}

}  // namespace
}  // namespace engine
