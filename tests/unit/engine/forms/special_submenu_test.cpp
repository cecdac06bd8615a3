// The text-mode submenu rows whose entries boot a firmware file or file paths, on a running engine and the fake
// firmware: what the setup data's GUID record names behind it, tried in order, and the box when nothing starts.
#include "engine/forms/special_submenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boards/qemu/key_code.h"
#include "engine/core/engine.h"
#include "engine/forms/form_tables.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

using test::Hex;

constexpr HookTable kNoHooks({});
constexpr uefi::Guid kFileList = uefi::MakeGuid("0D2B41A6-5C4F-4E0B-9F16-3A7E28C45B90");
constexpr uefi::Guid kPathList = uefi::MakeGuid("6F9E0C3B-71A2-4D58-B6E4-09C1D2A3B4C5");
constexpr uefi::Guid kBothLists = uefi::MakeGuid("A4C3B2E1-0F9E-4D8C-8B7A-695847362514");
constexpr uefi::Guid kShellFile = uefi::MakeGuid("7C04A583-9E3E-4F1C-AD65-E05268D0B4D1");

std::vector<uint8_t> GuidTail(const uefi::Guid& guid) {
  std::vector<uint8_t> out(sizeof guid);
  std::memcpy(out.data(), &guid, sizeof guid);
  return out;
}
std::vector<uint8_t> PathTail(std::u16string_view paths, bool terminated = true) {
  std::vector<uint8_t> out;
  for (char16_t c : paths) out.insert(out.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A device path without its end node, a node appended and the end again.
std::vector<uint8_t> Append(const uefi::DevicePathNode* path, std::vector<uint8_t> node) {
  const auto* at = reinterpret_cast<const uint8_t*>(path);
  std::vector<uint8_t> out;
  while (at[0] != uefi::device_path::kEnd) {
    const size_t length = at[2] | (at[3] << 8);
    out.insert(out.end(), at, at + length);
    at += length;
  }
  out.insert(out.end(), node.begin(), node.end());
  out.insert(out.end(), {0x7F, 0xFF, 0x04, 0x00});
  return out;
}
std::vector<uint8_t> FileNode(const uefi::Guid& file) {
  return Cat({uefi::device_path::kMedia, uefi::device_path::kMediaFirmwareFile, 20, 0}, GuidTail(file));
}
std::vector<uint8_t> PathNode(std::u16string_view path) {
  const std::vector<uint8_t> text = PathTail(path);
  return Cat({uefi::device_path::kMedia, 4, static_cast<uint8_t>(4 + text.size()), 0}, text);
}

class SpecialSubmenuTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    // The engine's own strings and the board's keys, for the box that says nothing started.
    std::ifstream file(QUOR_ENGINE_PACKAGE_LIST, std::ios::binary);
    const std::vector<uint8_t> package_list{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(package_list.empty());
    firmware.SetImagePackageList(package_list);
    ASSERT_TRUE(board::KeyCodeDevice::Install().ok());
    test::SetupDataBuilder image = test::StandardBoardImage();
    image.AddVariable({u"BootFiles", kFileList, 7, 2, variable_flag::kCacheOnly})
        .AddVariable({u"BootPaths", kPathList, 7, 2, variable_flag::kCacheOnly})
        .AddVariable({u"BootBoth", kBothLists, 7, 2, variable_flag::kCacheOnly})
        .AddGuidRecord({kFileList, 0, special_flag::kBootFirmwareFile}, GuidTail(kShellFile))
        .AddGuidRecord({kPathList, 0, special_flag::kBootRemovablePaths},
                       PathTail(u"\\EFI\\TOOLS\\FIRST.EFI||\\EFI\\TOOLS\\SECOND.EFI"))
        .AddGuidRecord({kBothLists, 0, special_flag::kBootFirmwareFile | special_flag::kBootRemovablePaths},
                       Cat(GuidTail(kShellFile), PathTail(u"\\EFI\\TOOLS\\SECOND.EFI")));
    test::SetupDataBuilder::Page root, page;
    image.AddPage(root).AddPage(page);
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    firmware.variables().Seed(u"QelZebSetup", test::kSetupGuid, 3, std::vector<uint8_t>(81, 0));
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    const uint32_t variables = engine_->tables().variable_count();
    // The questions that the rows' conditions test, one on each list variable.
    for (uint16_t i = 0; i < 3; ++i) AddControl(Numeric(static_cast<uint16_t>(0x50 + i)), variables - 3 + i, false);
  }
  void TearDown() override {
    engine_.reset();
    board::KeyCodeDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }

  static std::vector<uint8_t> Numeric(uint16_t question) {
    return Cat(Cat(Hex("0711 0100 0100"), {static_cast<uint8_t>(question), static_cast<uint8_t>(question >> 8)}),
               Hex("0000 0000 00 00 00 ff 01"));
  }
  // A row under SUPPRESS_IF (question == entry): its condition names the entry of the question's list.
  static std::vector<uint8_t> Row(uint16_t question, uint16_t entry) {
    return Cat(Cat(Hex("0a82 1206"), {static_cast<uint8_t>(question), static_cast<uint8_t>(question >> 8),
                                      static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8)}),
               Hex("2902 0f0f 0100 0100 0000 0000 0000 00 0100"));
  }

  // SUPPRESS_IF, EQ_ID_VAL and END before a row's question.
  static constexpr size_t kRowQuestion = 10;

  // A control of page 1; a row's condition starts its package and its question follows the condition's END.
  uint32_t AddControl(const std::vector<uint8_t>& code, uint32_t variable, bool row) {
    packages_.push_back(code);
    FormControl control = *FormControl::Blank(0, 0);
    control.set_package(packages_.back());
    const uint8_t* start = packages_.back().data();
    if (row) control.SetCondition(start);
    control.SetQuestion(row ? start + kRowQuestion : start);
    SetupControl& record = control.record();
    record.hii_handle = 1;
    record.kind = row ? EngineKind::kRef : EngineKind::kNumeric;
    record.variable_index = variable;
    const size_t question = row ? kRowQuestion : 0;
    record.question_id = static_cast<uint16_t>(code[question + 6] | code[question + 7] << 8);
    record.page_index = 1;
    FormTables& tables = engine_->tables();
    const uint32_t index = static_cast<uint32_t>(*tables.live().controls.Append(std::move(control)));
    FormPage& page = tables.live().pages[1];
    page.record().hii_handle = 1;
    EXPECT_TRUE(page.AppendControl(index).ok());
    return index;
  }
  base::Status Run(uint16_t question, uint16_t entry) {
    const uint32_t index = AddControl(Row(question, entry), 0, true);
    return RunSpecialSubmenuAction(*engine_, engine_->tables().control_at(index));
  }

  // Every path that was loaded, in order.
  std::vector<std::vector<uint8_t>> Loads() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& load : firmware.images().loads()) out.push_back(load.device_path);
    return out;
  }
  bool ScreenShowed(std::u16string_view text) {
    for (const auto& call : firmware.console().calls()) {
      if (call.text.find(text) != std::u16string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<Engine> engine_;
  std::vector<std::vector<uint8_t>> packages_;
};

TEST_F(SpecialSubmenuTest, AnEntryBootsTheFirmwareFileItsRecordNames) {
  const std::vector<uint8_t> shell = Append(firmware.volume().device_path(), FileNode(kShellFile));
  int started = 0;
  firmware.images().AddAtPath(shell, [&](uefi::Handle, uefi::SystemTable*) -> uefi::EfiStatus {
    ++started;
    return 0;
  });
  EXPECT_TRUE(Run(0x50, 0).ok());
  EXPECT_EQ(started, 1);
  ASSERT_FALSE(Loads().empty());
  EXPECT_EQ(Loads()[0], shell);
}

TEST_F(SpecialSubmenuTest, PathsAreTriedInTurnUntilOneStarts) {
  fake::FileSystem& stick = firmware.AddVolume();
  (void)stick;
  const std::vector<uint8_t> first = Append(reinterpret_cast<const uefi::DevicePathNode*>(fake::UsbStickPath(1).data()),
                                            PathNode(u"\\EFI\\TOOLS\\FIRST.EFI"));
  const std::vector<uint8_t> second =
      Append(reinterpret_cast<const uefi::DevicePathNode*>(fake::UsbStickPath(1).data()),
             PathNode(u"\\EFI\\TOOLS\\SECOND.EFI"));
  int started = 0;
  firmware.images().AddAtPath(second, [&](uefi::Handle, uefi::SystemTable*) -> uefi::EfiStatus {
    ++started;
    return 0;
  });
  EXPECT_TRUE(Run(0x51, 2).ok());
  EXPECT_EQ(started, 1);
  const std::vector<std::vector<uint8_t>> loads = Loads();
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.front(), first) << "the list is tried from its first path";
  EXPECT_EQ(loads.back(), second);
  EXPECT_FALSE(ScreenShowed(u"None of the boot files"));
}

TEST_F(SpecialSubmenuTest, AFileThatStartsLeavesThePathsUntried) {
  firmware.AddVolume();
  const std::vector<uint8_t> shell = Append(firmware.volume().device_path(), FileNode(kShellFile));
  firmware.images().AddAtPath(shell, [](uefi::Handle, uefi::SystemTable*) -> uefi::EfiStatus { return 0; });
  EXPECT_TRUE(Run(0x52, 1).ok());
  EXPECT_EQ(Loads(), std::vector<std::vector<uint8_t>>{shell});
}

TEST(SpecialBootTarget, ReadsWhatTheFlagsNameAndRefusesWhatIsMissing) {
  const uint32_t file = special_flag::kBootFirmwareFile;
  const uint32_t paths = special_flag::kBootRemovablePaths;
  base::Result<SpecialBootTarget> both =
      ParseSpecialBootTarget(file | paths, Cat(GuidTail(kShellFile), PathTail(u"\\A|\\B")));
  ASSERT_TRUE(both.ok());
  ASSERT_TRUE(both->file.has_value());
  EXPECT_TRUE(*both->file == kShellFile);
  EXPECT_EQ(std::u16string(both->paths.view()), u"\\A|\\B");
  base::Result<SpecialBootTarget> neither = ParseSpecialBootTarget(special_flag::kEntryAction, {});
  ASSERT_TRUE(neither.ok());
  EXPECT_FALSE(neither->file.has_value());
  EXPECT_TRUE(neither->paths.empty());

  const struct {
    const char* what;
    uint32_t flags;
    std::vector<uint8_t> tail;
  } refused[] = {
      {"a short file name", file, std::vector<uint8_t>(15, 1)},
      {"no terminator", paths, PathTail(u"\\A", false)},
      {"an odd byte for the terminator", paths, Cat(PathTail(u"\\A", false), {0})},
      {"a list too long", paths, PathTail(std::u16string(kMostSpecialPathChars + 1, u'a'))},
      {"paths cut short by the file", file | paths, GuidTail(kShellFile)},
  };
  for (const auto& c : refused) EXPECT_FALSE(ParseSpecialBootTarget(c.flags, c.tail).ok()) << c.what;
  EXPECT_TRUE(ParseSpecialBootTarget(paths, PathTail(std::u16string(kMostSpecialPathChars, u'a'))).ok());
}

}  // namespace
}  // namespace engine
