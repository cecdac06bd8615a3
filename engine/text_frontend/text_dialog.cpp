// The text-mode setup screen's modal box.
#include <algorithm>
#include <string>

#include "engine/text_frontend/text_frontend.h"

namespace engine {
namespace {

constexpr uint8_t kBoxAttribute = 0x1F;       // white on blue
constexpr uint8_t kSelectedAttribute = 0x71;  // blue on grey
constexpr uint8_t kFieldAttribute = 0x70;     // black on grey
constexpr uint32_t kMinimumWidth = 24;

base::Result<base::Text> CopyOrBlank(base::Ucs2View text) { return base::Text::Copy(text); }

// The lines of a text, split at its line feeds.
size_t LineCount(base::Ucs2View text) {
  if (text.empty()) return 0;
  return static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
}

base::Ucs2View Line(base::Ucs2View text, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    const size_t next = text.find(u'\n', start);
    if (next == base::Ucs2View::npos) return {};
    start = next + 1;
  }
  const size_t end = text.find(u'\n', start);
  return text.substr(start, end == base::Ucs2View::npos ? base::Ucs2View::npos : end - start);
}

}  // namespace

base::Status TextDialog::Open(const Request& request, base::Ucs2View yes, base::Ucs2View no, base::Ucs2View ok) {
  Close();
  title_ = TRY(CopyOrBlank(request.title));
  text_ = TRY(CopyOrBlank(request.text));
  yes_label_ = TRY(CopyOrBlank(yes));
  no_label_ = TRY(CopyOrBlank(no));
  ok_label_ = TRY(CopyOrBlank(ok));
  maximum_ = request.maximum;
  typed_ = TRY(base::Text::WithLength(maximum_));
  length_ = std::min<size_t>(request.preset.size(), maximum_);
  std::copy(request.preset.begin(), request.preset.begin() + static_cast<std::ptrdiff_t>(length_), typed_.data());
  kind_ = request.kind;
  masked_ = request.masked;
  client_ = request.client;
  tag_ = request.tag;
  yes_ = true;
  entries_ = kind_ == Kind::kList ? LineCount(text_.view()) : 0;
  selected_ = entries_ == 0 ? 0 : std::min(request.selected, entries_ - 1);
  open_ = true;
  return base::kSuccess;
}

void TextDialog::Close() {
  typed_.Wipe();
  length_ = 0;
  open_ = false;
}

void TextDialog::Finish(DialogAnswer answer) {
  DialogClient* client = client_;
  const uint32_t tag = tag_;
  if (kind_ == Kind::kList && answer == DialogAnswer::kOk) chosen_ = selected_;
  base::Text typed = std::move(typed_);
  const size_t length = length_;
  length_ = 0;
  open_ = false;
  // The client may open the next box from here.
  if (client != nullptr) client->DialogDone(tag, answer, base::Ucs2View(typed.c_str(), length));
  typed.Wipe();
}

base::Result<void> TextDialog::HandleKey(const KeyRecord& key) {
  if (!open_) return base::kUnsupported;
  const KeyAction action = KeyToAction(key);
  switch (kind_) {
    case Kind::kMessage:
      if (action == KeyAction::kEnter || action == KeyAction::kEscape) Finish(DialogAnswer::kOk);
      return {};
    case Kind::kQuestion:
      if (action == KeyAction::kLeft || action == KeyAction::kRight || action == KeyAction::kTab) yes_ = !yes_;
      if (action == KeyAction::kEnter) Finish(yes_ ? DialogAnswer::kYes : DialogAnswer::kNo);
      if (action == KeyAction::kEscape || key.unicode_char == u'n' || key.unicode_char == u'N') {
        Finish(DialogAnswer::kNo);
      } else if (key.unicode_char == u'y' || key.unicode_char == u'Y') {
        Finish(DialogAnswer::kYes);
      }
      return {};
    case Kind::kList:
      if (action == KeyAction::kUp && entries_ != 0) selected_ = selected_ == 0 ? entries_ - 1 : selected_ - 1;
      if (action == KeyAction::kDown && entries_ != 0) selected_ = (selected_ + 1) % entries_;
      if (action == KeyAction::kEnter) Finish(DialogAnswer::kOk);
      if (action == KeyAction::kEscape) Finish(DialogAnswer::kCancelled);
      return {};
    case Kind::kEdit:
      break;
  }
  if (action == KeyAction::kEnter) {
    Finish(DialogAnswer::kOk);
  } else if (action == KeyAction::kEscape) {
    Finish(DialogAnswer::kCancelled);
  } else if (action == KeyAction::kBackspace) {
    if (length_ != 0) typed_.data()[--length_] = 0;
  } else if (key.scan_code == 0 && key.unicode_char >= u' ' && (!masked_ || key.unicode_char <= u'~')) {
    if (length_ < maximum_) typed_.data()[length_++] = key.unicode_char;
  }
  return {};
}

void TextDialog::Draw(TextScreen& screen) {
  if (!open_) return;
  const ScreenSize size = screen.size();
  std::u16string buttons;
  if (kind_ == Kind::kQuestion) {
    buttons = u"[ " + std::u16string(yes_label_.view()) + u" ]   [ " + std::u16string(no_label_.view()) + u" ]";
  } else if (kind_ == Kind::kMessage) {
    buttons = u"[ " + std::u16string(ok_label_.view()) + u" ]";
  }
  const size_t lines = LineCount(text_.view());
  size_t inner = std::max<size_t>(kMinimumWidth, screen.TextColumns(title_.view()) + 4);
  for (size_t i = 0; i < lines; ++i) inner = std::max(inner, screen.TextColumns(Line(text_.view(), i)) + 2);
  inner = std::max(inner, screen.TextColumns(buttons) + 2);
  if (kind_ == Kind::kEdit) inner = std::max<size_t>(inner, size_t{maximum_} + 3);
  inner = std::min<size_t>(inner, size.columns > 8 ? size.columns - 8 : size.columns);
  const uint32_t width = static_cast<uint32_t>(inner) + 2;
  const uint32_t body = static_cast<uint32_t>(kind_ == Kind::kEdit ? 1 : lines + (buttons.empty() ? 0 : 2));
  const uint32_t height = std::min(body + 2, size.rows > 2 ? size.rows - 2 : size.rows);
  const uint32_t left = (size.columns - width) / 2;
  const uint32_t top = (size.rows - height) / 2;
  screen.DrawBox(left, top, width, height, kBoxAttribute, BoxFrame::kSingleLine, BoxShadow::kDropShadow);
  if (!title_.empty()) {
    std::u16string title = u" " + std::u16string(title_.view()) + u" ";
    screen.PutStringJustified(left + 1, left + width - 1, top, Justification::kCentre,
                              base::Ucs2View(title).substr(0, screen.FitColumns(title, inner)), kBoxAttribute);
  }
  const uint32_t inside = left + 2;
  const uint32_t room = width - 4;
  if (kind_ == Kind::kEdit) {
    std::u16string shown = masked_ ? std::u16string(length_, u'*') : std::u16string(typed());
    // The end of a long text stays in sight.
    while (screen.TextColumns(shown) >= room) shown.erase(0, 1);
    screen.FillBox(inside, top + 1, room, 1, kFieldAttribute);
    screen.PutString(inside, top + 1, shown, kFieldAttribute);
    screen.MarkRowsDirty(top, top + height);
    return;
  }
  for (size_t i = 0; i < lines && top + 1 + i < top + height - 1; ++i) {
    const base::Ucs2View line = Line(text_.view(), i);
    const uint32_t row = static_cast<uint32_t>(top + 1 + i);
    if (kind_ == Kind::kList) {
      const uint8_t attribute = i == selected_ ? kSelectedAttribute : kBoxAttribute;
      screen.FillBox(inside - 1, row, room + 2, 1, attribute);
      screen.PutString(inside, row, line.substr(0, screen.FitColumns(line, room)), attribute);
    } else {
      screen.PutStringJustified(inside, inside + room, row, Justification::kCentre,
                                line.substr(0, screen.FitColumns(line, room)), kBoxAttribute);
    }
  }
  if (!buttons.empty()) {
    const uint32_t row = top + height - 2;
    screen.PutStringJustified(inside, inside + room, row, Justification::kCentre, buttons, kBoxAttribute);
    // The chosen button in the selected colours.
    const size_t start = (room - std::min<size_t>(room, screen.TextColumns(buttons))) / 2;
    if (kind_ == Kind::kQuestion) {
      const size_t yes_width = yes_label_.view().size() + 4;
      const size_t offset = yes_ ? 0 : yes_width + 3;
      const size_t span = yes_ ? yes_width : no_label_.view().size() + 4;
      screen.PutString(static_cast<uint32_t>(inside + start + offset), row,
                       base::Ucs2View(buttons).substr(offset, span), kSelectedAttribute);
    } else {
      screen.PutString(static_cast<uint32_t>(inside + start), row, buttons, kSelectedAttribute);
    }
  }
  screen.MarkRowsDirty(top, top + height);
}

}  // namespace engine
