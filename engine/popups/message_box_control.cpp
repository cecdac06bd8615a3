#include "engine/popups/message_box_control.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/objects/action_source.h"
#include "engine/objects/modal_loop.h"
#include "resources/strings/string_ids.h"

namespace engine {
namespace {

constexpr char16_t kBlock = u'\u2588';
constexpr char16_t kTrack = u'\u2591';
constexpr uint32_t kLongestLabel = 10;

uint8_t StyleAttribute(uint32_t style) {
  switch (style & 0xFF) {
    case 1:
      return 0x71;
    case 3:
      return 0x2F;
    case 4:
    case 5:
      return 0x4F;
    case 6:
    case 7:
      return 0x7F;
    default:
      return 0x1F;
  }
}

}  // namespace

size_t GetMultiLineColumns(const TextScreen& screen, base::Ucs2View text) {
  size_t widest = 0;
  while (true) {
    const size_t end = text.find_first_of(u"\r\n");
    widest = std::max(widest, screen.TextColumns(text.substr(0, end)));
    if (end == base::Ucs2View::npos) return widest;
    size_t next = end + 1;
    if (text[end] == u'\r' && next < text.size() && text[next] == u'\n') ++next;
    text = text.substr(next);
  }
}

base::Result<std::unique_ptr<MessageBoxControl>> CreateMessageBox(Engine& engine) {
  std::unique_ptr<MessageBoxControl> box(new (std::nothrow) MessageBoxControl(engine));
  if (box == nullptr) return base::kOutOfResources;
  box->text_area_ = TRY(CreateObject<TextAreaControl>(engine));
  return box;
}

base::Result<std::unique_ptr<MessageBoxControl>> MessageBoxControl::Create(Engine& engine) {
  return CreateMessageBox(engine);
}

ButtonKind MessageBoxControl::kind() const {
  const uint8_t low = type_ & 0x0F;
  if (low == 0) return ButtonKind::kNone;
  if (low > 5) return ButtonKind::kOk;
  return static_cast<ButtonKind>(low);
}

base::Result<void> MessageBoxControl::SetLabels(std::span<const uint16_t> labels) {
  labels_.reset();
  label_count_ = 0;
  if (labels.empty()) return {};
  labels_.reset(new (std::nothrow) uint16_t[labels.size()]);
  if (labels_ == nullptr) return base::kOutOfResources;
  std::copy(labels.begin(), labels.end(), labels_.get());
  label_count_ = static_cast<uint16_t>(labels.size());
  return {};
}

void MessageBoxControl::SetTextString(uint16_t id) { std::memcpy(&text_opcode_[2], &id, sizeof id); }

base::Result<void> MessageBoxControl::Initialize(const SetupControl& record) {
  TRY(BaseControl::Initialize(record));
  const uint8_t colours = StyleAttribute(style_);
  (void)SetAttributes(colours & 0x0F, colours & 0xF0);
  set_border(true);
  const auto& tmpl =
      *reinterpret_cast<const MessageBoxTemplate*>(record.question);  // NOLINT(performance-no-int-to-ptr)
  TextScreen& screen = engine().text();

  if (tmpl.title != 0) {
    std::optional<base::Text> title = ReadPopupString(engine(), tmpl.hii_handle, tmpl.title);
    set_title(title.has_value() ? std::move(*title) : TRY(base::Text::Copy(u" ")));
  }
  std::optional<base::Text> text = ReadPopupString(engine(), tmpl.hii_handle, tmpl.text);
  size_t columns = text.has_value() ? GetMultiLineColumns(screen, text->view()) : 0;
  columns = std::max(columns, screen.TextColumns(title().view())) + 4;
  if (!footer_.empty() && screen.TextColumns(footer_.view()) > columns)
    columns = screen.TextColumns(footer_.view()) + 8;
  const auto box_width = static_cast<uint16_t>(std::min<size_t>(columns, kWidestBox));

  const PostState state = engine().post().state;
  if (state == PostState::kInSetup || keeps_screen_) SaveScreen();
  if (state == PostState::kBooting) {
    (void)TextScreen::ClearGopScreen();
    screen.ClearTextScreen();
  }

  SetTextString(tmpl.text);
  SetupControl text_record{};
  text_record.hii_handle = tmpl.hii_handle;
  text_record.flags = control_flag::kParsed;
  text_record.question = reinterpret_cast<uint64_t>(text_opcode_);
  TRY(text_area_->Initialize(text_record));
  (void)text_area_->SetDimensions(static_cast<uint16_t>(box_width - 2), 1);
  base::Result<uint32_t> lines = text_area_->GetControlHeight(std::nullopt);
  const uint32_t line_count = lines.ok() ? std::max<uint32_t>(*lines, 1) : 1;
  (void)text_area_->SetAttributes(foreground(), background());
  (void)text_area_->SetDimensions(static_cast<uint16_t>(box_width - 2), static_cast<uint16_t>(line_count + 1));
  (void)text_area_->SetJustification(0);
  (void)SetDimensions(box_width, static_cast<uint16_t>(line_count + 4));
  return {};
}

void MessageBoxControl::SetMessageBoxType(uint8_t type) {
  type_ = type;
  if ((type & 0x0F) != 0) (void)SetDimensions(width(), static_cast<uint16_t>(height() + 2));
  // A row of labels gets slots wide enough for its widest label with a blank on each side.
  if (kind() == ButtonKind::kLabels && label_count_ != 0) {
    size_t widest = 0;
    for (uint16_t j = 0; j < label_count_ && labels_[j] != kNoStringId; ++j) {
      if (std::optional<base::Text> label = ReadPopupString(engine(), kEngineHandleValue, labels_[j])) {
        widest = std::max(widest, engine().text().TextColumns(label->view()));
      }
    }
    const size_t wanted = std::min<size_t>((widest + 4) * label_count_ + 2, kWidestBox);
    if (wanted > width()) {
      (void)SetDimensions(static_cast<uint16_t>(wanted), height());
      (void)text_area_->SetDimensions(static_cast<uint16_t>(wanted - 2), text_area_->height());
    }
  }
}

base::Result<void> MessageBoxControl::Draw() {
  TRY(PopupControl::Draw());
  DrawButtons();
  (void)text_area_->SetPosition(column() + 1, row() + 2);
  (void)text_area_->SetJustification(static_cast<uint8_t>(type_ >> 4));
  (void)text_area_->Draw();
  if (kind() == ButtonKind::kNone && !footer_.empty()) DrawFooterOn(row() + height() - 1u);
  engine().text().MarkRowsDirty(row(), row() + height() + 1u);
  engine().text().FlushScreen();
  return {};
}

void MessageBoxControl::DrawFooterOn(uint32_t at) {
  base::Result<base::Text> shown = EllipsizeToBox(engine().text(), footer_.view(), width());
  if (shown.ok()) DrawPopupTitle(shown->view(), at);
}

void MessageBoxControl::DrawLabel(uint32_t at, uint16_t id, uint32_t columns, bool selected) {
  std::optional<base::Text> label = ReadPopupString(engine(), kEngineHandleValue, id);
  if (!label.has_value()) return;
  TextScreen& screen = engine().text();
  const base::Ucs2View text = label->view().substr(0, screen.FitColumns(label->view(), columns));
  const uint8_t shown = selected ? kSelectedAttribute : attribute();
  // The highlight reaches one cell past each end, so that the chosen button reads as a key cap.
  if (selected && at > column()) screen.PutString(at - 1, row() + height() - 2u, u" ", shown);
  screen.PutString(at, row() + height() - 2u, text, shown);
  if (selected)
    screen.PutString(at + static_cast<uint32_t>(screen.TextColumns(text)), row() + height() - 2u, u" ", shown);
}

void MessageBoxControl::DrawButtons() {
  const ButtonKind k = kind();
  if (type_ == 0 || k == ButtonKind::kNone) return;
  TextScreen& screen = engine().text();
  const uint32_t bar_row = row() + height() - 2u;
  const uint32_t separator_row = row() + height() - 3u;
  char16_t line[kMaxScreenColumns];
  const uint32_t w = std::min<uint32_t>(width(), kMaxScreenColumns);
  if (w >= 2) {
    line[0] = u'\u251C';
    std::fill_n(&line[1], w - 2, u'\u2500');
    line[w - 1] = u'\u2524';
    screen.PutString(column(), separator_row, base::Ucs2View(line, w), 0);
  }
  const uint32_t third = width() / 3;
  switch (k) {
    case ButtonKind::kOkCancel:
    case ButtonKind::kYesNo: {
      const bool yes_no = k == ButtonKind::kYesNo;
      const uint32_t first = column() + (third >= 2 ? third - 2 : 0);
      const uint32_t second = column() + (2 * third >= 2 ? 2 * third - 2 : 0);
      DrawLabel(first, yes_no ? strings::kButtonYes : strings::kButtonOk, kLongestLabel, selected_ == 0);
      DrawLabel(second, yes_no ? strings::kButtonNo : strings::kButtonCancel, kLongestLabel, selected_ == 1);
      break;
    }
    case ButtonKind::kLabels: {
      // A list without labels has no slots to divide the box into: "Ok" stands alone, as for kind 1.
      if (label_count_ == 0) {
        DrawLabel(column() + width() / 2u - 1u, strings::kButtonOk, kLongestLabel, true);
        break;
      }
      const uint32_t slot = width() / label_count_;
      for (uint16_t j = 0; j < label_count_ && labels_[j] != kNoStringId; ++j) {
        std::optional<base::Text> label = ReadPopupString(engine(), kEngineHandleValue, labels_[j]);
        const uint32_t columns =
            label.has_value() ? static_cast<uint32_t>(std::min<size_t>(screen.TextColumns(label->view()), slot)) : 0;
        DrawLabel(column() + slot * j + (slot - columns) / 2, labels_[j], slot, selected_ == j);
      }
      break;
    }
    case ButtonKind::kProgress:
      DrawProgress(bar_row, separator_row);
      break;
    default:
      DrawLabel(column() + width() / 2u - 1u, strings::kButtonOk, kLongestLabel, true);
      break;
  }
}

void MessageBoxControl::DrawProgress(uint32_t bar_row, uint32_t separator_row) {
  TextScreen& screen = engine().text();
  const uint64_t percent = std::min<uint64_t>(percent_, 100);
  const uint32_t room = width() > 2 ? width() - 2u : 0u;
  // The bar spans the box and fills in proportion, so that it grows evenly and is full exactly at 100 %.
  const auto filled = static_cast<uint32_t>(percent * room / 100);
  const uint8_t block = static_cast<uint8_t>(background() | 3);
  for (uint32_t i = 0; i < room; ++i) {
    screen.PutString(column() + 1u + i, bar_row, base::Ucs2View(i < filled ? &kBlock : &kTrack, 1), block);
  }
  char16_t digits[8];
  size_t n = 0;
  uint64_t value = percent;
  char16_t reversed[4];
  size_t r = 0;
  do {
    reversed[r++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  digits[n++] = u' ';
  while (r != 0) digits[n++] = reversed[--r];
  digits[n++] = u'%';
  digits[n++] = u' ';
  screen.PutStringJustified(column(), column() + width(), separator_row, Justification::kCentre,
                            base::Ucs2View(digits, n), 0);
  if (!footer_.empty()) DrawFooterOn(row() + height() - 1u);
}

void MessageBoxControl::Answer(uint64_t answer) {
  if (cookie() == nullptr) return;
  *cookie() = ButtonAnswer{answer};
  Report(cookie());
}

base::Result<void> MessageBoxControl::HandleAction(ActionSource& source) {
  const KeyRecord* key = source.key();
  if (key == nullptr) return base::kUnsupported;
  const ButtonKind k = kind();
  switch (GetKeyAction(engine(), *key)) {
    case KeyAction::kLeft:
      if (k == ButtonKind::kLabels) {
        if (selected_ > 0) --selected_;
      } else if (k != ButtonKind::kOk && selected_ == 1) {
        selected_ = 0;
      }
      (void)Draw();
      break;
    case KeyAction::kRight:
      if (k == ButtonKind::kLabels) {
        if (selected_ + 1 < label_count_) ++selected_;
      } else if (k != ButtonKind::kOk && selected_ == 0) {
        selected_ = 1;
      }
      (void)Draw();
      break;
    case KeyAction::kEnter:
      if (type_ != 0) Answer(selected_);
      break;
    case KeyAction::kEscape:
      selected_ = 1;
      Answer(1);
      source.ClearAction();
      break;
    default:
      break;
  }
  return {};
}

uint8_t RunMessageBox(Engine& engine, const MessageBoxTemplate& tmpl, uint8_t type, ScreenUnderBox under) {
  ActionSource* source = engine.shared_actions().get();
  if (source == nullptr) return ModalLoop::kNoResult;
  base::Result<std::unique_ptr<MessageBoxControl>> box = MessageBoxControl::Create(engine);
  if (!box.ok()) return ModalLoop::kNoResult;
  (*box)->set_keeps_screen(under == ScreenUnderBox::kPutBack);
  SetupControl record{};
  record.hii_handle = tmpl.hii_handle;
  record.flags = control_flag::kParsed;
  record.question = reinterpret_cast<uint64_t>(&tmpl);
  if (!(*box)->Initialize(record).ok()) return ModalLoop::kNoResult;
  (*box)->SetMessageBoxType(type);
  MessageBoxLoop loop;
  const uint8_t answer = loop.Run(**box, *source, engine.text());
  box->reset();
  engine.text().FlushScreen();
  return answer;
}

}  // namespace engine
