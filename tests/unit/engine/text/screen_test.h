// A text screen of the load size with its buffers, on the fake firmware's 100 x 31 console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/text/glyph_widths.h"
#include "engine/text/text_screen.h"
#include "tests/fake_uefi/glyphs.h"
#include "tests/support/firmware_test.h"

namespace engine::testing {

// The fake font's widths, which its console also uses.
class FakeFontWidths final : public GlyphWidths {
 public:
  bool IsWide(char16_t c) override { return fake::IsWideCharacter(c); }
};

inline constexpr uint32_t kLoadSizeTextMode = 2;  // the fake console's 100 x 31 mode

// The console's calls in a compact form: "attr 1F", "at 3,4", "out text", "cursor off", "clear", "reset", "mode 2".
inline std::vector<std::string> CallLog(const fake::TextOutput& console, bool outputs_only = false) {
  std::vector<std::string> log;
  for (const fake::TextOutput::Call& call : console.calls()) {
    using Kind = fake::TextOutput::CallKind;
    if (outputs_only && call.kind != Kind::kOutputString) continue;
    switch (call.kind) {
      case Kind::kOutputString: {
        std::string text = "out ";
        for (char16_t c : call.text)
          text += c < 0x80 ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
        log.push_back(text);
        break;
      }
      case Kind::kSetAttribute: {
        char text[16];
        std::snprintf(text, sizeof(text), "attr %02X", static_cast<unsigned>(call.first));
        log.push_back(text);
        break;
      }
      case Kind::kSetCursor:
        log.push_back("at " + std::to_string(call.first) + "," + std::to_string(call.second));
        break;
      case Kind::kEnableCursor:
        log.push_back(call.first ? "cursor on" : "cursor off");
        break;
      case Kind::kClearScreen:
        log.push_back("clear");
        break;
      case Kind::kReset:
        log.push_back("reset");
        break;
      case Kind::kSetMode:
        log.push_back("mode " + std::to_string(call.first));
        break;
    }
  }
  return log;
}

// True when some output went to the console's bottom-right cell, which scrolls the screen.
inline bool WroteLastCell(const fake::TextOutput& console) {
  for (const fake::TextOutput::Write& write : console.writes()) {
    if (write.row == static_cast<int32_t>(console.rows()) - 1 &&
        write.column + (fake::IsWideCharacter(write.character) ? 2 : 1) >= static_cast<int32_t>(console.columns())) {
      return true;
    }
  }
  return false;
}

class ScreenTest : public test::FirmwareTest {
 protected:
  ScreenTest() : FirmwareTest(fake::Options{.text_mode = kLoadSizeTextMode}) {}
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

  fake::TextOutput& console = firmware.console();
  FakeFontWidths widths;
  TextScreen screen{&widths};
};

}  // namespace engine::testing
