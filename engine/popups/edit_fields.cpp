#include "engine/popups/edit_fields.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/hooks/default_color_scheme.h"
#include "engine/objects/action_source.h"
#include "engine/popups/edit_control.h"
#include "engine/popups/popup_control.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

constexpr uint8_t kFocusedFieldForeground = 0x0F;
constexpr uint8_t kConfirmed = 0;
constexpr uint8_t kEscaped = 1;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A STRING opcode as the fields' edit controls read it: prompt at byte 2, maximum size at byte 13.
struct StringOpcode {
  uint8_t bytes[16] = {kStringOpcode, 16};
  void Set(uint16_t prompt, uint8_t maximum) {
    bytes[2] = static_cast<uint8_t>(prompt);
    bytes[3] = static_cast<uint8_t>(prompt >> 8);
    bytes[13] = maximum;
  }
};

struct Field {
  StringOpcode opcode;
  std::unique_ptr<PopupEditControl> edit;
  base::Text prompt;
};

class EditFieldsPopup {
 public:
  EditFieldsPopup(Engine& engine, EditFieldDefinition* fields, uint16_t count, FieldValidator validate)
      : engine_(engine), definitions_(fields), count_(count), validate_(validate) {}

  base::Result<void> Run(uint64_t hii_handle, uint16_t title);

 private:
  base::Result<void> MakeFields(uint64_t hii_handle);
  base::Result<void> Layout();
  void DrawEditField(uint16_t index);
  uint8_t RunEditFieldsLoop();
  void PlaceCursor();

  Engine& engine_;
  EditFieldDefinition* definitions_;
  uint16_t count_;
  FieldValidator validate_;
  std::unique_ptr<PopupControl> popup_;
  uint8_t title_opcode_[7] = {kSubtitleOpcode, 7};
  std::unique_ptr<Field[]> fields_;
  uint32_t field_offset_ = 0;
  uint16_t focus_ = 0;
};

base::Result<void> EditFieldsPopup::MakeFields(uint64_t hii_handle) {
  fields_.reset(new (std::nothrow) Field[count_]);
  if (fields_ == nullptr) return base::kOutOfResources;
  for (uint16_t i = 0; i < count_; ++i) {
    const EditFieldDefinition& definition = definitions_[i];
    if (definition.buffer == nullptr || definition.max_length == 0) return base::kInvalidParameter;
    Field& field = fields_[i];
    field.opcode.Set(definition.prompt, definition.max_length);
    field.edit = TRY(CreateObject<PopupEditControl>(engine_));
    SetupControl record{};
    record.hii_handle = hii_handle;
    record.flags = control_flag::kParsed;
    record.kind = EngineKind::kString;
    record.question = reinterpret_cast<uint64_t>(field.opcode.bytes);
    // The field shows what the caller's buffer holds, up to its length.
    const base::Ucs2View initial = base::Ucs2Of(definition.buffer);
    base::Text start = TRY(base::Text::Copy(initial.substr(0, definition.max_length)));
    TRY(field.edit->SetEditText(start.c_str()));
    start.Wipe();
    field.edit->SetEchoMode(definition.echo != 0 ? 1 : 0);
    TRY(field.edit->Initialize(record));
    field.edit->set_border(false);
    if (std::optional<base::Text> prompt = ReadPopupString(engine_, hii_handle, definition.prompt)) {
      field.prompt = std::move(*prompt);
    }
  }
  return {};
}

base::Result<void> EditFieldsPopup::Layout() {
  const TextScreen& screen = engine_.text();
  uint32_t widest_prompt = 0;
  uint32_t longest = 0;
  for (uint16_t i = 0; i < count_; ++i) {
    widest_prompt = std::max<uint32_t>(widest_prompt, static_cast<uint32_t>(screen.TextColumns(fields_[i].prompt)));
    longest = std::max<uint32_t>(longest, definitions_[i].max_length);
  }
  uint32_t width = widest_prompt + longest + 12;
  const auto title_columns = static_cast<uint32_t>(screen.TextColumns(popup_->title().view()));
  field_offset_ = widest_prompt + 6;
  if (title_columns + 8 > width) {
    width = title_columns + 8;
    field_offset_ = widest_prompt + (width - longest - widest_prompt - 2) / 2;
  }
  const uint32_t height = count_ + 2u;
  const ScreenSize size = screen.size();
  if (width > size.columns - 2 || height > size.rows - 2) return base::kUnsupported;
  return popup_->SetDimensions(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}

void EditFieldsPopup::DrawEditField(uint16_t index) {
  TextScreen& screen = engine_.text();
  const Field& field = fields_[index];
  const uint32_t r = popup_->row() + 1u + index;
  const uint32_t at = popup_->column() + field_offset_;
  const uint32_t length = definitions_[index].max_length;
  const uint8_t attribute = popup_->attribute();
  const auto prompt_columns = static_cast<uint32_t>(screen.TextColumns(field.prompt));
  if (at >= prompt_columns + 2) screen.PutString(at - 2 - prompt_columns, r, field.prompt.view(), attribute);
  screen.PutString(at, r, u"[", attribute);
  screen.PutString(at + 1 + length, r, u"]", attribute);
  const bool focused = index == focus_;
  // The focused field is a dark well in the box, its text bright; the field's cells are cleared first, so that a
  // shorter text leaves nothing behind.
  const uint8_t text_attribute = focused ? kFocusedFieldForeground : attribute;
  screen.FillBox(at + 1, r, length, 1, focused ? field.edit->foreground() : attribute);
  const base::Ucs2View text = field.edit->text().substr(0, length);
  if (field.edit->echo()) {
    char16_t masked[256];
    std::fill_n(masked, text.size(), PopupEditControl::kEchoCharacter);
    screen.PutString(at + 1, r, base::Ucs2View(masked, text.size()), text_attribute);
  } else {
    screen.PutString(at + 1, r, text.substr(0, screen.FitColumns(text, length)), text_attribute);
  }
  screen.MarkRowsDirty(0, 24);
}

void EditFieldsPopup::PlaceCursor() {
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  if (out == nullptr) return;
  const PopupEditControl& edit = *fields_[focus_].edit;
  const size_t length = edit.text().size();
  const uint32_t column = popup_->column() + field_offset_ + 1u + static_cast<uint32_t>(length);
  const TextScreen::ConsoleOffset origin = engine_.text().OriginOnConsole();
  out->SetCursorPosition(out, origin.column + column, origin.row + popup_->row() + 1u + focus_);
  out->EnableCursor(out, length < definitions_[focus_].max_length ? 1 : 0);
}

uint8_t EditFieldsPopup::RunEditFieldsLoop() {
  base::Result<std::unique_ptr<ActionSource>> made = ActionSource::Create();
  if (!made.ok()) return kEscaped;
  ActionSource& source = **made;
  for (;;) {
    (void)popup_->Draw();
    for (uint16_t i = 0; i < count_; ++i) DrawEditField(i);
    const uint32_t top = popup_->row() >= 2 ? popup_->row() - 2u : 0u;
    engine_.text().MarkRowsDirty(top, popup_->row() + popup_->height());
    engine_.text().FlushScreen();
    PlaceCursor();
    source.ClearAction();
    if (!source.GetAction().ok()) continue;
    const KeyRecord* key = source.key();
    if (key == nullptr) continue;
    const KeyAction action = GetKeyAction(engine_, *key);
    switch (action) {
      case KeyAction::kUp:
        if (focus_ > 0) --focus_;
        continue;
      case KeyAction::kDown:
      case KeyAction::kTab:
        if (focus_ + 1 < count_) ++focus_;
        continue;
      case KeyAction::kEscape:
        return kEscaped;
      case KeyAction::kHome:
        focus_ = 0;
        continue;
      case KeyAction::kEnd:
        focus_ = static_cast<uint16_t>(count_ - 1);
        continue;
      case KeyAction::kEnter:
        if (focus_ + 1 == count_) return kConfirmed;
        ++focus_;
        continue;
      case KeyAction::kBackspace:
        (void)fields_[focus_].edit->HandleAction(source);
        continue;
      default:
        break;
    }
    // Every typed character meets the field's filter, punctuation included.
    const char16_t c = key->unicode_char;
    if (c == 0) continue;
    PopupEditControl& edit = *fields_[focus_].edit;
    base::Result<base::Text> current = base::Text::Copy(edit.text());
    if (!current.ok()) continue;
    const bool admitted = FieldAdmits(definitions_[focus_].filter, validate_, focus_, c, current->c_str());
    current->Wipe();
    if (admitted) (void)edit.HandleAction(source);
  }
}

base::Result<void> EditFieldsPopup::Run(uint64_t hii_handle, uint16_t title) {
  popup_ = TRY(CreateObject<PopupControl>(engine_));
  title_opcode_[2] = static_cast<uint8_t>(title);
  title_opcode_[3] = static_cast<uint8_t>(title >> 8);
  SetupControl record{};
  record.hii_handle = hii_handle;
  record.flags = control_flag::kParsed;
  record.kind = EngineKind::kSubtitle;
  record.question = reinterpret_cast<uint64_t>(title_opcode_);
  TRY(popup_->Initialize(record));
  (void)popup_->SetAttributes(SchemeAttribute(engine_, 14), SchemeAttribute(engine_, 15));
  popup_->set_border(true);
  if (std::optional<base::Text> text = ReadPopupString(engine_, hii_handle, title)) popup_->set_title(std::move(*text));
  TRY(MakeFields(hii_handle));
  TRY(Layout());

  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  const bool cursor_was_visible = out != nullptr && out->Mode != nullptr && out->Mode->CursorVisible != 0;
  const uint8_t answer = RunEditFieldsLoop();
  if (out != nullptr) out->EnableCursor(out, cursor_was_visible ? 1 : 0);
  if (answer != kConfirmed) return base::kAborted;
  for (uint16_t i = 0; i < count_; ++i) {
    const base::Ucs2View text = fields_[i].edit->text();
    const size_t length = std::min<size_t>(text.size(), definitions_[i].max_length);
    std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(length), definitions_[i].buffer);
    definitions_[i].buffer[length] = 0;
  }
  return {};
}

}  // namespace

bool FieldAdmits(uint8_t filter, FieldValidator validate, uint16_t field, char16_t c, const char16_t* text) {
  switch (static_cast<FieldFilter>(filter)) {
    case FieldFilter::kDigits:
      return IsDigit(c);
    case FieldFilter::kLetters:
      return IsLetter(c);
    case FieldFilter::kLettersAndDigits:
      return IsDigit(c) || IsLetter(c);
    case FieldFilter::kValidated:
      return validate == nullptr || validate(field, c, text) != 0;
    default:
      return true;
  }
}

base::Result<void> RunEditFieldsPopup(Engine& engine, void* hii_handle, uint16_t title, EditFieldDefinition* fields,
                                      uint16_t count, FieldValidator validate) {
  if (hii_handle == nullptr) return base::kUnsupported;
  if (fields == nullptr || count == 0) return base::kInvalidParameter;
  base::Status status = base::kSuccess;
  {
    EditFieldsPopup popup(engine, fields, count, validate);
    status = popup.Run(reinterpret_cast<uint64_t>(hii_handle), title).status();
  }
  // The pop-up has put back what it covered.
  engine.text().FlushScreen();
  return status;
}

}  // namespace engine
