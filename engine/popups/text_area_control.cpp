#include "engine/popups/text_area_control.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/hooks/default_color_scheme.h"
#include "engine/objects/action_source.h"
#include "engine/popups/popup_control.h"

namespace engine {

base::Result<void> TextAreaControl::Initialize(const SetupControl& record) {
  TRY(BaseControl::Initialize(record));
  (void)SetAttributes(0, SchemeAttribute(engine(), 1) & 0xF0);
  justification_ = Justification::kLeft;
  first_line_ = 0;
  refresh_interval_ = static_cast<uint8_t>((record.flags & control_flag::kRefreshPeriodMask) >> 8);
  refresh_countdown_ = refresh_interval_;
  return {};
}

base::Result<void> TextAreaControl::SetDimensions(uint16_t width, uint16_t height) {
  return BaseControl::SetDimensions(width, height);
}

base::Result<void> TextAreaControl::SetJustification(uint8_t justification) {
  if (justification > 2) return base::kInvalidParameter;
  justification_ = static_cast<Justification>(justification);
  return {};
}

base::Result<base::Text> TextAreaControl::ReadText() const {
  std::optional<base::Text> text = ReadPopupString(engine(), control().hii_handle, OpcodePrompt(control().question));
  if (!text.has_value()) return base::kOutOfResources;
  return std::move(*text);
}

base::Result<uint32_t> TextAreaControl::GetControlHeight(std::optional<uint32_t> frame_width) {
  if (frame_width.has_value()) {
    (void)SetDimensions(static_cast<uint16_t>(*frame_width > 4 ? *frame_width - 4 : 1), height());
  }
  const base::Text text = TRY(ReadText());
  const WrappedText wrapped = TRY(engine().text().WrapText(text.view(), std::max<uint16_t>(width(), 1)));
  return static_cast<uint32_t>(wrapped.lines);
}

base::Result<void> TextAreaControl::Draw() {
  const base::Text text = TRY(ReadText());
  TextScreen& screen = engine().text();
  const WrappedText wrapped = TRY(screen.WrapText(text.view(), std::max<uint16_t>(width(), 1)));
  for (uint16_t r = 0; r < height(); ++r) screen.FillBox(column(), row() + r, width(), 1, attribute());

  const bool scrolling = frame_type() == FrameType::kHelp && wrapped.lines > height();
  if (scrolling) {
    const size_t most = wrapped.lines - height();
    if (first_line_ > most) first_line_ = static_cast<uint16_t>(most);
  } else {
    first_line_ = 0;
  }
  base::Ucs2View rest = wrapped.text.view();
  uint16_t line = 0;
  uint16_t drawn = 0;
  while (!rest.empty()) {
    const size_t end = rest.find(u'\n');
    if (line >= first_line_) {
      if (scrolling && drawn >= height()) break;
      screen.PutStringJustified(column(), column() + width(), row() + drawn, justification_, rest.substr(0, end),
                                attribute());
      ++drawn;
    }
    ++line;
    rest = end == base::Ucs2View::npos ? base::Ucs2View() : rest.substr(end + 1);
  }
  lines_drawn_ = drawn;
  if (frame_type() == FrameType::kHelp && !scrolling) {
    for (uint16_t r = 0; r < height(); ++r) screen.FillBox(column() + width(), row() + r, 1, 1, attribute());
  }
  screen.MarkRowsDirty(row(), row() + std::max<uint16_t>(height(), drawn));
  if (scrolling) screen.FlushScreen();
  return {};
}

base::Result<void> TextAreaControl::HandleAction(ActionSource& source) {
  if (const TimerTicks* ticks = source.ticks()) {
    if (refresh_interval_ == 0) return base::kUnsupported;
    const uint32_t count = ticks->count;
    if (count < refresh_countdown_) {
      refresh_countdown_ = static_cast<uint8_t>(refresh_countdown_ - count);
      return base::kUnsupported;
    }
    refresh_countdown_ = refresh_interval_;
    return {};
  }
  const KeyRecord* key = source.key();
  if (key == nullptr || frame_type() != FrameType::kHelp) return base::kUnsupported;
  const KeyAction action = GetKeyAction(engine(), *key);
  if (action == KeyAction::kLetterK && first_line_ > 0) {
    --first_line_;
    (void)Draw();
  } else if (action == KeyAction::kLetterM) {
    ++first_line_;
    (void)Draw();
  }
  return base::kUnsupported;
}

}  // namespace engine
