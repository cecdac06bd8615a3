// A text screen of the load size with its buffers, flushing to a recording console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/text/text_screen.h"
#include "tests/unit/engine/text/recording_console.h"

namespace engine::testing {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen.AllocScreenBuffers()); }

  // The text of a screen row as narrow characters.
  std::string Row(uint32_t row, uint32_t first = 0, uint32_t count = kLoadScreenSize.columns) const {
    std::string text;
    for (uint32_t column = first; column < first + count; ++column) {
      text.push_back(static_cast<char>(screen.CharacterAt(column, row) & 0x7F));
    }
    return text;
  }

  void FlushAll() {
    screen.MarkAllRowsDirty();
    screen.FlushScreen();
  }

  CjkWidths widths;
  RecordingConsole console{kLoadScreenSize.columns, kLoadScreenSize.rows, widths};
  BoundSystemTable firmware{console.protocol()};
  TextScreen screen{&widths};
};

}  // namespace engine::testing
