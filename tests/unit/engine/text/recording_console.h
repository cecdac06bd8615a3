// A Simple Text Output that keeps a grid of what it shows and a log of the calls that changed it, behind a system
// table bound as the firmware's, for the text-screen tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/glyph_widths.h"
#include "uefi/firmware.h"
#include "uefi/system_table.h"
#include "uefi/text_console.h"

namespace engine::testing {

// CJK ideographs are wide, as in the HII font.
class CjkWidths final : public GlyphWidths {
 public:
  bool IsWide(char16_t c) override { return c >= 0x4E00 && c <= 0x9FFF; }
};

struct ConsoleCell {
  char16_t character = u' ';
  uint8_t attribute = 0x07;
};

class RecordingConsole {
 public:
  RecordingConsole(uint32_t columns, uint32_t rows, GlyphWidths& widths) : widths_(widths) {
    protocol_.owner = this;
    uefi::SimpleTextOutput& table = protocol_.table;
    table.Reset = &Reset;
    table.OutputString = &OutputString;
    table.QueryMode = &QueryMode;
    table.SetMode = &SetMode;
    table.SetAttribute = &SetAttribute;
    table.ClearScreen = &ClearScreen;
    table.SetCursorPosition = &SetCursorPosition;
    table.EnableCursor = &EnableCursor;
    table.Mode = &mode_;
    modes_.push_back({columns, rows});
    mode_.MaxMode = 1;
    Resize(columns, rows);
  }

  RecordingConsole(const RecordingConsole&) = delete;
  RecordingConsole& operator=(const RecordingConsole&) = delete;

  uefi::SimpleTextOutput* protocol() { return &protocol_.table; }

  // The modes QueryMode reports, in mode order.
  void SetModes(std::vector<std::pair<uint32_t, uint32_t>> modes) {
    modes_ = std::move(modes);
    mode_.MaxMode = static_cast<int32_t>(modes_.size());
  }
  void FailClearScreen() { fail_clear_ = true; }

  const std::vector<std::string>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // OutputString calls only.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> outputs;
    for (const std::string& entry : log_) {
      if (entry.starts_with("out ")) outputs.push_back(entry);
    }
    return outputs;
  }

  const ConsoleCell& At(uint32_t column, uint32_t row) const { return grid_[row * columns_ + column]; }
  bool written_last_cell() const { return written_last_cell_; }
  int32_t mode() const { return mode_.Mode; }

 private:
  // The table comes first, so the pointer the firmware passes back leads to the console that owns it.
  struct Protocol {
    uefi::SimpleTextOutput table;
    RecordingConsole* owner;
  };
  static RecordingConsole& Of(uefi::SimpleTextOutput* self) { return *reinterpret_cast<Protocol*>(self)->owner; }

  void Resize(uint32_t columns, uint32_t rows) {
    columns_ = columns;
    rows_ = rows;
    grid_.assign(size_t{columns} * rows, ConsoleCell{});
  }

  static std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
      if (*text < 0x80) {
        out.push_back(static_cast<char>(*text));
      } else {
        out += "<" + std::to_string(*text) + ">";
      }
    }
    return out;
  }

  static uefi::EfiStatus EFIAPI Reset(uefi::SimpleTextOutput* self, uint8_t) {
    Of(self).log_.push_back("reset");
    return 0;
  }
  static uefi::EfiStatus EFIAPI OutputString(uefi::SimpleTextOutput* self, const char16_t* text) {
    RecordingConsole& c = Of(self);
    c.log_.push_back("out " + Narrow(text));
    for (; *text != 0; ++text) {
      const size_t cell = size_t{c.cursor_row_} * c.columns_ + c.cursor_column_;
      if (cell >= c.grid_.size()) break;
      if (cell == c.grid_.size() - 1) c.written_last_cell_ = true;
      c.grid_[cell] = {*text, static_cast<uint8_t>(c.mode_.Attribute)};
      c.cursor_column_ += c.widths_.IsWide(*text) ? 2 : 1;
      if (c.cursor_column_ >= c.columns_) {
        c.cursor_column_ = 0;
        ++c.cursor_row_;
      }
    }
    return 0;
  }
  static uefi::EfiStatus EFIAPI QueryMode(uefi::SimpleTextOutput* self, uint64_t mode, uint64_t* columns,
                                          uint64_t* rows) {
    RecordingConsole& c = Of(self);
    if (mode >= c.modes_.size()) return base::kUnsupported.raw();
    *columns = c.modes_[mode].first;
    *rows = c.modes_[mode].second;
    return 0;
  }
  static uefi::EfiStatus EFIAPI SetMode(uefi::SimpleTextOutput* self, uint64_t mode) {
    RecordingConsole& c = Of(self);
    c.log_.push_back("mode " + std::to_string(mode));
    if (mode >= c.modes_.size()) return base::kUnsupported.raw();
    c.mode_.Mode = static_cast<int32_t>(mode);
    c.Resize(c.modes_[mode].first, c.modes_[mode].second);
    return 0;
  }
  static uefi::EfiStatus EFIAPI SetAttribute(uefi::SimpleTextOutput* self, uint64_t attribute) {
    RecordingConsole& c = Of(self);
    char text[16];
    snprintf(text, sizeof(text), "attr %02X", static_cast<unsigned>(attribute));
    c.log_.push_back(text);
    c.mode_.Attribute = static_cast<int32_t>(attribute);
    return 0;
  }
  static uefi::EfiStatus EFIAPI ClearScreen(uefi::SimpleTextOutput* self) {
    RecordingConsole& c = Of(self);
    c.log_.push_back("clear");
    if (c.fail_clear_) return base::kDeviceError.raw();
    c.grid_.assign(c.grid_.size(), ConsoleCell{u' ', static_cast<uint8_t>(c.mode_.Attribute)});
    c.cursor_column_ = c.cursor_row_ = 0;
    return 0;
  }
  static uefi::EfiStatus EFIAPI SetCursorPosition(uefi::SimpleTextOutput* self, uint64_t column, uint64_t row) {
    RecordingConsole& c = Of(self);
    c.log_.push_back("at " + std::to_string(column) + "," + std::to_string(row));
    if (column >= c.columns_ || row >= c.rows_) return base::kUnsupported.raw();
    c.cursor_column_ = static_cast<uint32_t>(column);
    c.cursor_row_ = static_cast<uint32_t>(row);
    return 0;
  }
  static uefi::EfiStatus EFIAPI EnableCursor(uefi::SimpleTextOutput* self, uint8_t visible) {
    Of(self).log_.push_back(visible ? "cursor on" : "cursor off");
    return 0;
  }

  Protocol protocol_ = {};
  uefi::SimpleTextOutputMode mode_ = {};
  GlyphWidths& widths_;
  std::vector<std::pair<uint32_t, uint32_t>> modes_;
  std::vector<ConsoleCell> grid_;
  std::vector<std::string> log_;
  uint32_t columns_ = 0;
  uint32_t rows_ = 0;
  uint32_t cursor_column_ = 0;
  uint32_t cursor_row_ = 0;
  bool written_last_cell_ = false;
  bool fail_clear_ = false;
};

// A system table whose ConOut is the console (or none), bound as the firmware's for the life of the object.
class BoundSystemTable {
 public:
  explicit BoundSystemTable(uefi::SimpleTextOutput* console) {
    system_.ConOut = console;
    system_.BootServices = &boot_;
    system_.RuntimeServices = &runtime_;
    uefi::UnbindFirmware();
    uefi::BindFirmware(&system_, &system_);
  }
  ~BoundSystemTable() { uefi::UnbindFirmware(); }
  BoundSystemTable(const BoundSystemTable&) = delete;
  BoundSystemTable& operator=(const BoundSystemTable&) = delete;

  uefi::BootServices& boot() { return boot_; }

 private:
  uefi::SystemTable system_ = {};
  uefi::BootServices boot_ = {};
  uefi::RuntimeServices runtime_ = {};
};

}  // namespace engine::testing
