// The prompt's box, its masked input line and its one-line message, on the text screen. An override of the POST
// services may draw them instead: it gets the arguments unchanged.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/passwords/passwords.h"
#include "protocols/console_control.h"
#include "protocols/key_code.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

constexpr uint8_t kBoxAttribute = 0x1F;
constexpr uint8_t kFieldAttribute = 0x71;
constexpr uint64_t kPollMicroseconds = 5'000;
constexpr uint16_t kScanEscape = 0x17;

using OverrideBox = uefi::EfiStatus(EFIAPI*)(uint64_t title, uint64_t width, uint64_t* column, uint64_t* row);
using OverrideMessage = uefi::EfiStatus(EFIAPI*)(uint64_t width, uint64_t id, uint64_t column, uint64_t row,
                                                 uint64_t wait);
using OverrideLine = uefi::EfiStatus(EFIAPI*)(char16_t* buffer, uint64_t max, uint64_t column, uint64_t row);

protocols::PostServicesOverride* Override(Engine& engine) {
  base::Result<protocols::PostServicesOverride*> other = engine.GetPostOverride();
  return other.ok() ? *other : nullptr;
}

// One key from the key-code input, polled: the prompt runs at TPL_CALLBACK, where nothing may wait. A record that
// carries only the key state is no key.
std::optional<protocols::KeyRecord> PollKey() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  base::Result<protocols::KeyCode*> input = uefi::HandleProtocol<protocols::KeyCode>(system.ConsoleInHandle);
  for (;;) {
    protocols::KeyRecord record{};
    if (input.ok() && (*input)->ReadKey(*input, &record) == 0 && (record.ScanCode != 0 || record.UnicodeChar != 0)) {
      return record;
    }
    if (!input.ok()) {
      uefi::InputKey key{};
      uefi::SimpleTextInput* in = system.ConIn;
      if (in != nullptr && in->ReadKeyStroke(in, &key) == 0) {
        record.ScanCode = key.ScanCode;
        record.UnicodeChar = key.UnicodeChar;
        return record;
      }
    }
    uefi::Boot().Stall(kPollMicroseconds);
  }
}

void ResetConsoleInput() {
  if (uefi::SimpleTextInput* in = uefi::Fw().system->ConIn) in->Reset(in, 0);
}

void ShowTextScreen(Engine& engine) {
  if (auto* control = static_cast<protocols::ConsoleControl*>(engine.console_control())) {
    control->SetMode(control, protocols::ScreenMode::kText);
  }
  TextScreen& screen = engine.text();
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  uint64_t columns = 0;
  uint64_t rows = 0;
  if (out != nullptr && out->Mode != nullptr &&
      out->QueryMode(out, static_cast<uint64_t>(out->Mode->Mode), &columns, &rows) == 0) {
    if (columns != screen.size().columns || rows != screen.size().rows) (void)screen.SetTextModeForScreen();
  } else {
    (void)screen.SetScreenSize(kFallbackScreenSize.columns, kFallbackScreenSize.rows);
  }
  (void)TextScreen::ClearGopScreen();
  screen.FlushScreen();
}

void DrawField(TextScreen& screen, size_t typed, uint64_t max, uint64_t column, uint64_t row) {
  screen.FillBox(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(max), 1,
                 kFieldAttribute);
  for (size_t i = 0; i < typed && i < max; ++i) {
    screen.PutString(static_cast<uint32_t>(column + i), static_cast<uint32_t>(row), u"*", kFieldAttribute);
  }
  screen.MarkRowsDirty(static_cast<uint32_t>(row), static_cast<uint32_t>(row));
  screen.FlushScreen();
  if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut) {
    const uint64_t cursor = typed < max ? column + typed : column + max - 1;
    const TextScreen::ConsoleOffset origin = screen.OriginOnConsole();
    out->SetCursorPosition(out, origin.column + cursor, origin.row + row);
  }
}

}  // namespace

PopupBoxPosition DrawPopupBox(Engine& engine, uint16_t title, uint64_t width) {
  PopupBoxPosition at;
  if (protocols::PostServicesOverride* other = Override(engine); other != nullptr && other->PopupBox != nullptr) {
    reinterpret_cast<OverrideBox>(other->PopupBox)(title, width, &at.column, &at.row);
    return at;
  }
  ShowTextScreen(engine);
  TextScreen& screen = engine.text();
  const ScreenSize size = screen.size();
  base::Result<base::Text> text = engine.strings().GetHiiString(kEngineStrings, title);
  const uint64_t title_columns = title != kNoStringId && text.ok() ? screen.TextColumns(text->view()) : 0;
  uint64_t box_width = std::max<uint64_t>(width + 4, title_columns + 6);
  uint64_t lines = 1;
  if (box_width >= size.columns - 2) {
    lines = (box_width + size.columns - 3) / (size.columns - 2);
    box_width = size.columns - 2;
  }
  const uint64_t top = (size.rows - 5) / 2;
  const uint64_t left = (size.columns - box_width - 2) / 2;
  const auto l = static_cast<uint32_t>(left);
  const auto t = static_cast<uint32_t>(top);
  const auto w = static_cast<uint32_t>(box_width + 2);
  const auto h = static_cast<uint32_t>(lines + 4);
  screen.FillBox(l + 2, t + 1, w, h, 0);  // the shadow, as every pop-up has
  screen.FillBox(l, t, w, h, kBoxAttribute);
  screen.DrawBoxFrame(l, t, w, h);
  if (title_columns != 0) {
    const base::Ucs2View shown = text->view().substr(0, screen.FitColumns(text->view(), box_width - 3));
    screen.PutString(l + 2, t, u" ", kBoxAttribute);
    screen.PutString(l + 3, t, shown, kBoxAttribute);
    screen.PutString(l + 3 + static_cast<uint32_t>(screen.TextColumns(shown)), t, u" ", kBoxAttribute);
  }
  at.column = (size.columns - box_width) / 2 + 1;
  at.row = top + lines + 1;
  screen.MarkRowsDirty(t, t + h + 1);
  screen.FlushScreen();
  return at;
}

void ShowPopupMessage(Engine& engine, uint64_t width, uint16_t id, uint64_t column, uint64_t row, bool wait) {
  if (protocols::PostServicesOverride* other = Override(engine); other != nullptr && other->PopupMessage != nullptr) {
    reinterpret_cast<OverrideMessage>(other->PopupMessage)(width, id, column, row, wait ? 1 : 0);
    return;
  }
  TextScreen& screen = engine.text();
  const auto c = static_cast<uint32_t>(column);
  const auto r = static_cast<uint32_t>(row);
  screen.FillBox(c, r, static_cast<uint32_t>(width), 1, kBoxAttribute);
  if (base::Result<base::Text> text = engine.strings().GetHiiString(kEngineStrings, id); text.ok()) {
    screen.PutString(c, r, text->view().substr(0, screen.FitColumns(text->view(), width)), kBoxAttribute);
  }
  screen.MarkRowsDirty(r, r);
  screen.FlushScreen();
  if (!wait) return;
  while (PollKey()->UnicodeChar != u'\r') {
  }
  screen.FillBox(c, r, static_cast<uint32_t>(width), 1, kBoxAttribute);
  screen.MarkRowsDirty(r, r);
  screen.FlushScreen();
}

base::Status ReadMaskedLine(Engine& engine, char16_t* buffer, uint64_t max, uint64_t column, uint64_t row) {
  if (protocols::PostServicesOverride* other = Override(engine);
      other != nullptr && other->MaskedLineInput != nullptr) {
    return uefi::ToStatus(reinterpret_cast<OverrideLine>(other->MaskedLineInput)(buffer, max, column, row));
  }
  std::fill_n(buffer, max + 1, char16_t{0});
  TextScreen& screen = engine.text();
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  size_t typed = 0;
  DrawField(screen, typed, max, column, row);
  if (out != nullptr) out->EnableCursor(out, 1);
  for (;;) {
    const protocols::KeyRecord key = *PollKey();
    if (key.ScanCode == kScanEscape) {
      ResetConsoleInput();
      std::fill_n(buffer, max + 1, char16_t{0});
      DrawField(screen, 0, max, column, row);
      return base::kAborted;
    }
    if (key.UnicodeChar == u'\b') {
      if (typed != 0) buffer[--typed] = 0;
    } else if (key.UnicodeChar == u'\r') {
      ResetConsoleInput();
      if (out != nullptr) out->EnableCursor(out, 0);
      return base::kSuccess;
    } else if (key.UnicodeChar >= 0x20 && key.UnicodeChar <= 0x7E) {
      if (typed < max) buffer[typed++] = key.UnicodeChar;
    } else if (key.UnicodeChar == 0 && key.ScanCode == 0) {
      engine.hooks().CallWithArgs(engine, Hook::kEditFieldKey, EmptyHookRoutine, reinterpret_cast<uint64_t>(&key), 0);
    }
    DrawField(screen, typed, max, column, row);
  }
}

}  // namespace engine
