// An engine started on the standard board image, with the board's key-code input on the console-input handle.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "boards/qemu/key_code.h"
#include "engine/core/engine.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware_volume.h"

namespace engine::test_objects {

// Has static storage, so it outlives every engine started with it.
inline constexpr HookTable kNoHooks({});

class ObjectTest : public test::FirmwareTest {
 protected:
  // The key-code device and the driver file must be in place before Engine::Start, which is given
  // the firmware image that they belong to.
  void SetUp() override {
    ASSERT_TRUE(board::KeyCodeDevice::Install().ok());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, test::StandardBoardImage().Build()}});
    base::Result<std::unique_ptr<Engine>> started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine = std::move(*started);
  }
  void TearDown() override {
    // The engine goes first, while the device and the firmware it was started on still exist; the
    // rest follows in reverse order of SetUp.
    engine.reset();
    board::KeyCodeDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace engine::test_objects
