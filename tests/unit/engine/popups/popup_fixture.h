// An engine on the standard board image with the board's key input, and the screen read back row by row.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/engine/objects/object_fixture.h"

namespace engine::test_popups {

using namespace std::chrono_literals;

// The engine carries its own strings (the buttons' labels, the prompt's title), as the driver's image does.
class PopupTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    std::ifstream file(QUOR_ENGINE_PACKAGE_LIST, std::ios::binary);
    const std::vector<uint8_t> package_list{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(package_list.empty());
    firmware.SetImagePackageList(package_list);
    BeforeStart();
    ASSERT_TRUE(board::KeyCodeDevice::Install().ok());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, test::StandardBoardImage().Build()}});
    base::Result<std::unique_ptr<Engine>> started = Engine::Start(test_objects::kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine = std::move(*started);
  }
  void TearDown() override {
    engine.reset();
    board::KeyCodeDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }

  // What the firmware holds before the engine starts.
  virtual void BeforeStart() {}

  std::unique_ptr<Engine> engine;

  // What the engine's active screen holds on a row.
  std::u16string ScreenRow(uint32_t row) const {
    std::u16string text;
    for (uint32_t c = 0; c < engine->text().size().columns; ++c) text += engine->text().CharacterAt(c, row);
    return text;
  }
  std::u16string Screen() const {
    std::u16string all;
    for (uint32_t r = 0; r < engine->text().size().rows; ++r) all += ScreenRow(r) + u"\n";
    return all;
  }
  bool ScreenHas(std::u16string_view text) const { return Screen().find(text) != std::u16string::npos; }

  // Each key comes 60 ms after the one before, so that none is dropped as queued behind another.
  void Keys(std::initializer_list<uefi::KeyData> keys) {
    auto delay = 60ms;
    for (const uefi::KeyData& key : keys) {
      firmware.keyboard().PressAfter(delay, key);
      delay += 60ms;
    }
  }
  void Typed(std::u16string_view text) {
    auto delay = 60ms;
    for (char16_t c : text) {
      firmware.keyboard().PressAfter(delay, {{0, c}, {0, 0}});
      delay += 60ms;
    }
  }
  static uefi::KeyData Scan(uint16_t code) { return {{code, 0}, {0, 0}}; }
  static uefi::KeyData Char(char16_t c) { return {{0, c}, {0, 0}}; }
};

}  // namespace engine::test_popups
