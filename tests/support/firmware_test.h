// The fixture for tests that run code on the fake firmware. It binds a fresh firmware for each test and, when the
// test ends, fails it for pool memory that the code under test did not give back and for any misuse that the
// firmware noticed (a bad FreePool, a TPL raised downwards, a wait that could never end, ...).
#pragma once

#include <gtest/gtest.h>

#include "tests/fake_uefi/firmware.h"
#include "tests/support/status_printer.h"

namespace test {

// Adds a test failure for each live pool allocation (with its size and order number) and each recorded fault.
void ExpectClean(const fake::Firmware& firmware);

class FirmwareTest : public ::testing::Test {
 protected:
  explicit FirmwareTest(fake::Options options = {}) : firmware(options) {}
  void TearDown() override { ExpectClean(firmware); }

  fake::Firmware firmware;
};

}  // namespace test
