// The members of the POST services. They carry no context, so each reaches the installed engine.
#include "engine/core/post_services.h"

#include "engine/core/engine.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using uefi::EfiStatus;
using uefi::ToRaw;


// Members whose behaviour this build does not contain say so.
EfiStatus EFIAPI NotInThisBuild() { return ToRaw(base::kUnsupported); }

EfiStatus EFIAPI SetCursor(uint64_t column, uint64_t row) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr || column >= engine->text_columns() || row >= engine->text_rows()) {
    return ToRaw(base::kUnsupported);
  }
  engine->post().cursor_column = column;
  engine->post().cursor_row = row;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI GetCursor(uint64_t* column, uint64_t* row) {
  Engine* engine = Engine::Installed();
  if (column == nullptr || row == nullptr || engine == nullptr) return ToRaw(base::kInvalidParameter);
  const uint64_t last_column = engine->text_columns() - 1;
  const uint64_t last_row = engine->text_rows() - 1;
  *column = engine->post().cursor_column < last_column ? engine->post().cursor_column : last_column;
  *row = engine->post().cursor_row < last_row ? engine->post().cursor_row : last_row;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI ProgressOpen(uint64_t x, uint64_t y, uint64_t width, uint64_t height, uint64_t steps) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return ToRaw(base::kNotReady);
  if (steps == 0) return ToRaw(base::kInvalidParameter);  // a bar of no steps has no step width
  ProgressBar& bar = engine->progress();
  const uint64_t step = width / steps;
  bar.x = x;
  bar.y = y;
  bar.width = step * steps;
  bar.height = height;
  bar.step = step;
  bar.background = 0x00000000;
  bar.frame = 0x00C0C0C0;
  bar.fill = 0x00C0C0C0;
  bar.visible = 0;
  bar.open = 1;
  return ToRaw(base::kSuccess);
}

void FillRectangle(uefi::GraphicsOutput* screen, uint32_t colour, uint64_t x, uint64_t y, uint64_t width,
                   uint64_t height) {
  if (width == 0 || height == 0) return;
  uefi::BltPixel pixel{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                       static_cast<uint8_t>(colour >> 16), 0};
  screen->Blt(screen, &pixel, uefi::BltOperation::kVideoFill, 0, 0, x, y, width, height, 0);
}

EfiStatus EFIAPI ProgressStep() {
  Engine* engine = Engine::Installed();
  if (engine == nullptr || engine->progress().open == 0) return ToRaw(base::kUnsupported);
  ProgressBar& bar = engine->progress();
  bar.position += bar.step;
  uefi::GraphicsOutput* screen = engine->screen();
  if (bar.visible != 0 && bar.position <= bar.width && screen != nullptr) {
    constexpr uint64_t kFrame = 2;
    FillRectangle(screen, bar.background, bar.x, bar.y, bar.width, bar.height);
    FillRectangle(screen, bar.fill, bar.x, bar.y, bar.position, bar.height);
    FillRectangle(screen, bar.frame, bar.x, bar.y, bar.width, kFrame);
    if (bar.height > kFrame) FillRectangle(screen, bar.frame, bar.x, bar.y + bar.height - kFrame, bar.width, kFrame);
    FillRectangle(screen, bar.frame, bar.x, bar.y, kFrame, bar.height);
    if (bar.width > kFrame) FillRectangle(screen, bar.frame, bar.x + bar.width - kFrame, bar.y, kFrame, bar.height);
  }
  return ToRaw(base::kSuccess);
}

uint32_t EFIAPI GetState() {
  Engine* engine = Engine::Installed();
  return engine != nullptr ? static_cast<uint32_t>(engine->post().state) : 0;
}

EfiStatus EFIAPI SetLineAttribute(uint8_t attribute) {
  if (Engine* engine = Engine::Installed()) engine->post().post_text_attribute = attribute;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI GetLineAttribute(uint8_t* attribute) {
  Engine* engine = Engine::Installed();
  if (attribute == nullptr || engine == nullptr) return ToRaw(base::kInvalidParameter);
  *attribute = engine->post().post_text_attribute;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI OnLogoRemoved() { return ToRaw(base::kUnsupported); }

}  // namespace

protocols::PostServicesProtocol PostServicesTable() {
  protocols::PostServicesProtocol table{};
  table.MainStart = NotInThisBuild;
  table.ShowLine = [](const char16_t*) EFIAPI { return NotInThisBuild(); };
  table.ShowLineEx = [](const char16_t*, uint64_t) EFIAPI { return NotInThisBuild(); };
  table.DrawTextImage = [](const char16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t) EFIAPI {
    return NotInThisBuild();
  };
  table.MessageBox = [](const char16_t*, const char16_t*, uint8_t, uint8_t*) EFIAPI { return NotInThisBuild(); };
  table.ShowTextScreen = NotInThisBuild;
  table.SetCursor = SetCursor;
  table.GetCursor = GetCursor;
  table.ProgressOpen = ProgressOpen;
  table.ProgressStep = ProgressStep;
  table.GetState = GetState;
  table.InfoBox = [](const char16_t*, const char16_t*, uint64_t, uefi::Event*) EFIAPI { return NotInThisBuild(); };
  table.SetLineAttribute = SetLineAttribute;
  table.PopupMenu = [](void*, uint16_t, uint16_t, void*, uint16_t, uint16_t*) EFIAPI { return NotInThisBuild(); };
  table.OptionsBox = [](const char16_t*, const char16_t*, const char16_t*, uint32_t, uint8_t, const uint16_t*,
                        uint16_t, const void*, uint16_t, uint8_t*, void*) EFIAPI { return NotInThisBuild(); };
  table.ProgressBox = [](uint8_t, const char16_t*, const char16_t*, const char16_t*, uint64_t, void**,
                         uint8_t*) EFIAPI { return NotInThisBuild(); };
  table.GetLineAttribute = GetLineAttribute;
  table.EditBox = [](void*, uint16_t, void*, uint16_t, uint8_t(EFIAPI*)(uint64_t, uint64_t, const char16_t*))
      EFIAPI { return NotInThisBuild(); };
  return table;
}

protocols::LogoStatusProtocol LogoStatusTable() { return {OnLogoRemoved}; }

}  // namespace engine
