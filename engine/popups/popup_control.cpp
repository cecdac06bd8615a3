#include "engine/popups/popup_control.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/text/color_sequence.h"

namespace engine {
namespace {

constexpr base::Ucs2View kEllipsis = u"...";

}  // namespace

std::optional<base::Text> ReadPopupString(Engine& engine, uint64_t hii_handle, uint16_t id) {
  if (id == 0 || id == kNoStringId) return std::nullopt;
  base::Result<base::Text> text = engine.strings().GetHiiString(reinterpret_cast<uefi::HiiHandle>(hii_handle),
                                                                id);  // NOLINT(performance-no-int-to-ptr)
  if (!text.ok() || text->empty()) return std::nullopt;
  return std::move(*text);
}

uint16_t OpcodePrompt(uint64_t opcode_address) {
  if (opcode_address == 0) return 0;
  uint16_t prompt = 0;
  std::memcpy(&prompt, reinterpret_cast<const uint8_t*>(opcode_address) + 2,
              sizeof prompt);  // NOLINT(performance-no-int-to-ptr)
  return prompt;
}

uint8_t OpcodeKind(uint64_t opcode_address) {
  if (opcode_address == 0) return 0;
  return *reinterpret_cast<const uint8_t*>(opcode_address);  // NOLINT(performance-no-int-to-ptr)
}

PopupControl::~PopupControl() { RestoreScreen(); }

TextScreen& PopupControl::screen() const { return engine().text(); }

void PopupControl::SaveScreen() {
  if (saved_.has_value()) return;
  base::Result<SavedTextScreen> copy = screen().SaveTextScreen();
  if (copy.ok()) saved_ = std::move(*copy);
}

void PopupControl::RestoreScreen() {
  if (!saved_.has_value()) return;
  (void)screen().RestoreTextScreen(std::move(*saved_));
  saved_.reset();
  screen().MarkAllRowsDirty();
}

uint32_t PopupControl::CountHelpLines(base::Ucs2View text) {
  uint32_t lines = 1;
  for (char16_t c : text) {
    if (c == u'\n') ++lines;
  }
  return lines;
}

base::Result<base::Text> PopupControl::EllipsizeToBox(const TextScreen& screen, base::Ucs2View text, uint32_t width) {
  if (width < 5 || screen.TextColumns(text) <= width - 2) return base::Text::Copy(text);
  const size_t keep = screen.FitColumns(text, width - 5);
  base::Text out = TRY(base::Text::WithLength(keep + kEllipsis.size()));
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(keep), out.data());
  std::copy(kEllipsis.begin(), kEllipsis.end(), out.data() + keep);
  return out;
}

void PopupControl::DrawPopupTitle(base::Ucs2View text, uint32_t row) {
  TextScreen& s = screen();
  base::Result<base::Text> stripped = StripEscapeSequences(text);
  base::Ucs2View shown = stripped.ok() ? stripped->view() : text;
  // A title wider than the box keeps what fits, less four columns, and ends in "...".
  base::Text shortened;
  if (s.TextColumns(shown) > width()) {
    const size_t fit = s.FitColumns(shown, width());
    const size_t keep = fit > 4 ? fit - 4 : 0;
    base::Result<base::Text> cut = base::Text::WithLength(keep + kEllipsis.size());
    if (!cut.ok()) return;
    std::copy(shown.begin(), shown.begin() + static_cast<ptrdiff_t>(keep), cut->data());
    std::copy(kEllipsis.begin(), kEllipsis.end(), cut->data() + keep);
    shortened = std::move(*cut);
    shown = shortened.view();
  }
  base::Result<base::Text> framed = base::Text::WithLength(shown.size() + 2);
  if (!framed.ok()) return;
  framed->data()[0] = u' ';
  std::copy(shown.begin(), shown.end(), framed->data() + 1);
  framed->data()[shown.size() + 1] = u' ';
  s.PutStringJustified(0, s.size().columns - 1, row, Justification::kCentre, framed->view(), 0);
}

base::Result<void> PopupControl::Draw() {
  const ScreenSize size = screen().size();
  uint16_t w = width();
  if (w > size.columns) w = static_cast<uint16_t>(size.columns - 10);
  const uint16_t h = height();
  (void)SetDimensions(w, h);
  const uint32_t r = size.rows > h ? (size.rows - h) / 2 : 0;
  const uint32_t c = size.columns > w ? (size.columns - w) / 2 : 0;
  (void)SetPosition(static_cast<uint16_t>(c), static_cast<uint16_t>(r));
  if (help_layout_ == 0) {
    DrawPlain();
  } else {
    DrawWithHelpAreas();
  }
  return {};
}

void PopupControl::DrawPlain() {
  TextScreen& s = screen();
  s.FillBox(column() + 2, row() + 1, width(), height(), 0);
  s.FillBox(column(), row(), width(), height(), attribute());
  if (border_) s.DrawBoxFrame(column(), row(), width(), height());
  if (!title_.empty()) DrawPopupTitle(title_.view(), row());
  s.MarkRowsDirty(row(), row() + height() + 1u);
}

void PopupControl::DrawWithHelpAreas() {
  TextScreen& s = screen();
  const uint32_t title_rows = title_.empty() ? 0 : 2;
  const uint32_t help_rows = help_text_.empty() ? 0 : CountHelpLines(help_text_.view()) + 1;
  const uint32_t top = row() >= title_rows ? row() - title_rows : 0;
  const uint32_t total = height() + title_rows + help_rows;
  s.FillBox(column(), top, width(), total, attribute());
  if (border_) {
    if (title_rows != 0) s.DrawBoxFrame(column(), top, width(), title_rows + 1);
    if (help_rows != 0) s.DrawBoxFrame(column(), row() + height() - 1u, width(), help_rows + 1);
    s.DrawBoxFrame(column(), top, width(), total);
    // Where the inner frames meet the outer one they join it.
    const auto join = [&](uint32_t at) {
      s.PutString(column(), at, u"\u251C", 0);
      s.PutString(column() + width() - 1u, at, u"\u2524", 0);
    };
    if (title_rows != 0) join(top + title_rows);
    if (help_rows != 0) join(row() + height() - 1u);
  }
  if (title_rows != 0) DrawPopupTitle(title_.view(), row() - 1u);
  if (help_rows != 0) {
    base::Ucs2View rest = help_text_.view();
    for (uint32_t i = 0; !rest.empty() || i == 0; ++i) {
      size_t end = rest.find_first_of(u"\r\n");
      base::Ucs2View line = rest.substr(0, end);
      base::Result<base::Text> shown = EllipsizeToBox(s, line, width());
      if (shown.ok() && !shown->empty()) DrawPopupTitle(shown->view(), row() + height() + i);
      if (end == base::Ucs2View::npos) break;
      if (rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n') ++end;
      rest = rest.substr(end + 1);
    }
  }
  s.MarkRowsDirty(top, top + total);
}

}  // namespace engine
