#include "setup/frontend/setup_dialogs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/question_callbacks.h"
#include "engine/forms/question_fields.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/passwords/passwords.h"
#include "engine/strings/engine_string.h"
#include "engine/text/color_sequence.h"
#include "engine/variables/save_actions.h"
#include "setup/frontend/save_summary.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/start_pages.h"
#include "uefi/firmware.h"
#include "uefi/guid.h"

namespace setup {
namespace {

// Every dialog node shows its item; the trees are small, so a showing refreshes them whole.
void ShowDialogItems(PageItemNode& node, DialogHost& host) {
  ShowDialogItem(node, host);
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ShowDialogItems(*c, host);
}

bool IsDialogRoot(const PageItemNode& root) {
  if (root.record == nullptr) return false;
  switch (root.record->kind) {
    case kind::kDialogRoot:
    case kind::kPopupRoot:
    case kind::kProgressRoot:
    case kind::kPasswordRoot:
      return true;
    default:
      return false;
  }
}

// The formsets whose settings the save summary compares, and the forms of theirs it leaves out.
constexpr uefi::Guid kComparedFormsets[] = {uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915"),
                                            uefi::MakeGuid("B04535E3-3004-4946-9EB7-149428983053")};
constexpr uint16_t kUncomparedForms[] = {10082, 10005, 10081, 10038, 10025, 10022, 10023, 10024, 10259, 10275};
constexpr uint32_t kComparedOnlyAsForm7000 = 0x20;
constexpr uint16_t kForm7000 = 0x7000;
constexpr uint16_t kNoCondition = 0xFFFE;
constexpr uint8_t kDisplayMask = 0x30;
constexpr uint8_t kDisplayHex = 0x20;
constexpr uint8_t kDisplayUnsigned = 0x10;

// Every option counts for the summary: a value names its option whether or not the option is shown now.
class AllOptions final : public engine::OptionConditions {
 public:
  bool IsSuppressed(base::Bytes) override { return false; }
};

bool Compared(const engine::FormTables& tables, uint32_t index, const engine::SetupPage& page) {
  if (page.hii_handle == 0 || page.hii_handle == 0xFFFF || page.form_id == 0) return false;
  if ((page.flags & kComparedOnlyAsForm7000) != 0 && page.form_id != kForm7000) return false;
  const engine::PageIdInfo* id = tables.PageIdentity(index);
  if (id == nullptr || std::find(std::begin(kComparedFormsets), std::end(kComparedFormsets), id->formset) ==
                           std::end(kComparedFormsets)) {
    return false;
  }
  return std::find(std::begin(kUncomparedForms), std::end(kUncomparedForms), page.form_id) ==
         std::end(kUncomparedForms);
}

uint64_t Number(const uint8_t* bytes, uint32_t width) {
  uint64_t v = 0;
  std::memcpy(&v, bytes, std::min<uint32_t>(width, 8));
  return v;
}

}  // namespace

class SetupDialogs::Host final : public DialogHost {
 public:
  explicit Host(SetupSession& session) : session_(session) {}

  void ShowPage(PageItemNode* root, ItemRecord* focus) override {
    session_.display().ShowPage(root, focus);
    if (root != nullptr && IsDialogRoot(*root)) ShowDialogItems(*root, *this);
  }
  PageItemNode* CurrentPage() override { return session_.display().current_page(); }
  PageItemNode* ReturnPage() override { return session_.pages().return_page; }
  ItemRecord* ReturnItem() override { return session_.pages().return_item; }
  void SetReturnPage(PageItemNode* page, ItemRecord* item) override {
    session_.pages().return_page = page;
    session_.pages().return_item = item;
  }
  // The setup pages keep one main page, which dialogs return to: it stands for the Advanced Mode page, whose
  // questions (Escape, F1, F2, F5, F10) it asks. The other main pages are not part of this build.
  ItemRecord* AdvancedReturnItem() override { return session_.pages().return_item; }
  PageItemNode* Page(MainPage which) override {
    if (which == MainPage::kAdvanced) return session_.pages().return_page;
    if (which == MainPage::kQv && session_.pages().qv() != nullptr && session_.pages().qv()->page() != nullptr) {
      return session_.pages().qv()->page()->root();
    }
    if (which == MainPage::kFavourites) {
      DialogSession* dialogs = DialogSession::Current();
      return dialogs != nullptr ? dialogs->favourites.page_root() : nullptr;
    }
    if (StartPages* start = session_.pages().start()) {
      if (which == MainPage::kStart) return start->start_page();
      if (which == MainPage::kBoot) return start->boot_page();
      if (which == MainPage::kBbs) return start->bbs_page();
    }
    return nullptr;
  }
  void RefreshItemTreeValues(PageItemNode& page) override { Refresh(page); }
  void RefreshFormRows(PageItemNode& page) override { Refresh(page); }

  gui::Application& App() override { return session_.gui().app(); }
  const WidgetFactoryContext& Factory() override { return session_.factory(); }
  ScaleFactors Scale() override { return session_.scale(); }

  std::u16string GetString(uint64_t hii_handle, uint16_t id) override {
    engine::Engine& engine = session_.engine();
    base::Result<base::Text> text =
        engine.strings().GetHiiString(reinterpret_cast<uefi::HiiHandle>(hii_handle), id);  // NOLINT
    if (!text) return std::u16string();
    return std::u16string(text->view());
  }
  uint16_t SetEngineString(uint16_t id, std::u16string_view text) override {
    engine::Engine& engine = session_.engine();
    const std::u16string copy(text);
    const uefi::StringId set = engine::AddEngineString(engine.strings(), engine.languages().entries(),
                                                       engine::kEngineStrings, copy.c_str(), id);
    return set == engine::kNoStringId ? 0 : set;
  }
  void SetPointerShown(bool shown) override {
    if (gui::View* cursor = session_.gui().cursor()) cursor->SetVisible(shown);
  }

 private:
  // Every value of the page read again: the whole tree waits for a value refresh at its next showing.
  static void Refresh(PageItemNode& node) {
    RaiseDirty(node.dirty, DirtyLevel::kValue);
    for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) Refresh(*c);
  }

  SetupSession& session_;
};

class SetupDialogs::Actions final : public SetupActions {
 public:
  explicit Actions(SetupSession& session) : session_(session), engine_(session.engine()) {}

  base::Status SaveChanges() override {
    // What the Qv Mode page holds back (a dragged boot order, the tuning profile) goes into the values first.
    if (QvVisit* qv = session_.pages().qv(); qv != nullptr && qv->page() != nullptr) qv->page()->ApplyPendingChanges();
    TRY(engine_.saves().SaveChanges());
    // The start page's tiles keep a dragged order once setup saves.
    if (StartPages* start = session_.pages().start()) start->SaveLayoutOrder();
    return base::kSuccess;
  }
  base::Status ReloadSavedValues() override { return engine_.saves().ReloadSavedValues(false); }
  void LoadDefaults() override {
    if (QvVisit* qv = session_.pages().qv(); qv != nullptr && qv->page() != nullptr) qv->page()->DropPendingBootOrder();
    // So does an order dragged on the boot page and not yet written.
    if (DialogSession* dialogs = DialogSession::Current()) dialogs->confirm.pending_boot_order = base::Buffer();
    if (engine::VariableCache* defaults = engine_.variables().standard()) {
      engine_.saves().ApplyDefaults(*defaults, nullptr);
    }
  }
  void StoreUserDefaults() override { engine_.saves().StoreUserDefaults(); }
  void ApplyUserDefaults() override { engine_.saves().ApplyUserDefaults(); }
  void RememberLanguageAtSave() override { session_.pages().RememberSavedLanguage(); }
  void DiscardBoardState() override { session_.pages().DiscardBoardState(); }
  base::Status SaveFavourites() override {
    DialogSession* dialogs = DialogSession::Current();
    return dialogs != nullptr ? dialogs->favourites.Save() : base::kNotStarted;
  }
  base::Status WriteBootOrder(base::Bytes order) override {
    const uefi::EfiStatus status = uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, kNvBsRt,
                                                               order.size(), const_cast<uint8_t*>(order.data()));
    // The cache follows, or a later save would write the old order back.
    (void)engine_.variables().RefreshCachedVariable(engine::var_index::kBootOrder);
    return base::Status(status);
  }
  std::vector<std::u16string> ChangedSettings() override {
    std::vector<std::u16string> lines;
    const engine::VariableCache* entry = session_.pages().entry_values();
    if (!engine_.has_tables() || entry == nullptr) return lines;
    engine::FormTables& tables = engine_.tables();
    for (uint32_t p = 0; p < tables.page_count(); ++p) {
      base::Result<engine::FormPage*> page = tables.GetPage(p);
      if (!page || !Compared(tables, p, (*page)->record())) continue;
      for (uint32_t i = 0; i < (*page)->control_count(); ++i) {
        const uint32_t index = (*page)->control_index(i);
        if (index >= tables.control_count()) continue;
        std::optional<std::u16string> line = ChangeLineOf(tables.control_at(index), *entry);
        if (line) lines.push_back(std::move(*line));
      }
    }
    return lines;
  }
  std::optional<PasswordLimits> PasswordLimitsOf(const ItemRecord& record) override {
    engine::FormControl* control = ControlOf(record);
    if (control == nullptr || control->record().kind != engine::EngineKind::kPassword) return std::nullopt;
    const base::Bytes opcode = control->question_opcode();
    PasswordLimits limits;
    limits.width = engine::GetQuestionWidth(opcode);
    limits.minimum = static_cast<uint16_t>(std::min<uint64_t>(engine::GetQuestionMinimum(opcode), 0xFFFF));
    limits.maximum = static_cast<uint16_t>(std::min<uint64_t>(engine::GetQuestionMaximum(opcode), 0xFFFF));
    const uint32_t variable = control->record().variable_index;
    limits.drive = variable == engine::var_index::kDriveSecurity;
    limits.upper_case = limits.drive || variable == engine::var_index::kEngineSettings;
    if (limits.width == 0) return std::nullopt;
    return limits;
  }
  bool PasswordIsSet(const ItemRecord& record) override {
    engine::FormControl* control = ControlOf(record);
    std::optional<PasswordLimits> limits = PasswordLimitsOf(record);
    if (control == nullptr || !limits) return false;
    // A drive's password is set when the drive page's record says its security is on (and, for the master
    // password, that the master password is usable).
    if (limits->drive) return engine::HddPasswordCallback(engine_, DriveQuestionOffset(*control), nullptr, false).ok();
    // The whole of the stored value is looked at, however long the question's maximum is.
    base::Result<base::Buffer> stored = ReadStored(*control, limits->width);
    if (!stored) return false;
    return std::any_of(stored->span().begin(), stored->span().end(), [](uint8_t b) { return b != 0; });
  }
  bool PasswordMatches(const ItemRecord& record, std::u16string_view typed) override {
    engine::FormControl* control = ControlOf(record);
    std::optional<PasswordLimits> limits = PasswordLimitsOf(record);
    if (control == nullptr || !limits) return false;
    if (limits->drive) {
      // The drive itself judges the current password: it is sent to unlock the drive.
      std::u16string copy(typed);
      const bool unlocked =
          engine::HddPasswordCallback(engine_, DriveQuestionOffset(*control), copy.c_str(), true).ok();
      std::fill(copy.begin(), copy.end(), u'\0');
      return unlocked;
    }
    base::Result<base::Buffer> stored = ReadStored(*control, limits->width);
    base::Result<base::Buffer> value = StoredForm(*control, typed, limits->width);
    if (!stored || !value) return false;
    return std::memcmp(stored->data(), value->data(), limits->width) == 0;
  }
  base::Status StorePassword(const ItemRecord& record, std::u16string_view text) override {
    engine::FormControl* control = ControlOf(record);
    std::optional<PasswordLimits> limits = PasswordLimitsOf(record);
    if (control == nullptr || !limits) return base::kUnsupported;
    if (limits->drive) {
      // A drive password goes to the drive; kDeviceError when the drive refuses it, and the page shows its state.
      std::u16string copy(text);
      const base::Status sent = engine::HddPasswordChangeCallback(engine_, control->record().variable_index,
                                                                  DriveQuestionOffset(*control), copy.c_str());
      std::fill(copy.begin(), copy.end(), u'\0');
      engine::RefreshHddSecurityPage(engine_);
      return sent;
    }
    const uint32_t index = TRY(engine_.tables().ResolveIndex(record.control));
    const std::u16string copy(text);
    engine_.questions().SaveOldString(&index, copy);
    engine_.questions().SaveOldValue(&index);
    base::Buffer value = TRY(StoredForm(*control, text, limits->width));
    const engine::SetupControl& c = control->record();
    const uint32_t offset = engine::GetQuestionOffset(control->question_opcode(), engine_.tables(), c.hii_handle);
    TRY(engine_.variables().SetCachedValue(c.variable_index, offset, limits->width, value.data()));
    std::fill(value.span().begin(), value.span().end(), 0);
    if ((c.flags & kHasCallback) != 0) {
      // A driver that refuses the password leaves the old one in place, and the dialog says so.
      TRY(engine_.questions().CallQuestionCallback(index, engine::CallbackAction::kChanging));
    }
    return base::kSuccess;
  }
  base::Status RunFlashTool() override {
    DialogSession* dialogs = DialogSession::Current();
    return dialogs != nullptr ? dialogs->flash.Start() : base::kNotStarted;
  }
  void ResetSystemCold() override { uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr); }

  bool reset_on_exit() override { return engine_.post().reset_on_exit != 0; }
  void set_reset_on_exit(bool on) override { engine_.post().reset_on_exit = on ? 1 : 0; }
  bool saved_since_entry() override { return engine_.saves().values_saved; }
  void set_saved_since_entry(bool on) override { engine_.saves().values_saved = on; }

 private:
  static constexpr uint32_t kNvBsRt = 7;  // non-volatile, boot-service and runtime access
  // Where a drive password question stores in the drive record: the user's at 18, the master's after it.
  uint32_t DriveQuestionOffset(const engine::FormControl& control) {
    return engine::GetQuestionOffset(control.question_opcode(), engine_.tables(), control.record().hii_handle);
  }

  static constexpr uint32_t kHasCallback = 0x20;

  // The engine's control that an item names; null for a stale handle.
  engine::FormControl* ControlOf(const ItemRecord& record) {
    if (record.control.empty() || !engine_.has_tables()) return nullptr;
    base::Result<engine::FormControl*> control = engine_.tables().Resolve(record.control);
    return control ? *control : nullptr;
  }
  base::Result<base::Buffer> ReadStored(engine::FormControl& control, uint32_t width) {
    const engine::SetupControl& c = control.record();
    const uint32_t offset = engine::GetQuestionOffset(control.question_opcode(), engine_.tables(), c.hii_handle);
    base::Buffer stored = TRY(base::Buffer::Allocate(width));
    std::memset(stored.data(), 0, width);
    TRY(engine_.variables().ReadCachedValue(c.variable_index, offset, width, stored.data(),
                                            engine::Defaults::kCurrent));
    return stored;
  }
  // The bytes that the store keeps for a text: encoded when the store keeps passwords encoded.
  base::Result<base::Buffer> StoredForm(engine::FormControl& control, std::u16string_view text, uint32_t width) {
    base::Buffer value = TRY(base::Buffer::Allocate(width));
    std::memset(value.data(), 0, width);
    std::memcpy(value.data(), text.data(), std::min<size_t>(text.size() * 2, width));
    if (!text.empty() && engine_.forms().walk().IsEncodedPasswordStore(control)) {
      // The encoding reads the whole width: the text is given as a zero-filled slot of that width, as the prompt
      // at entry encodes what is typed there.
      std::u16string copy(text.substr(0, width / 2));
      copy.resize(width / 2 + 1, u'\0');
      base::Buffer encoded = TRY(engine::EncodePassword(engine_, copy.c_str(), width));
      std::fill(copy.begin(), copy.end(), u'\0');
      std::memset(value.data(), 0, width);
      std::memcpy(value.data(), encoded.data(), std::min<size_t>(encoded.size(), width));
      std::fill(encoded.span().begin(), encoded.span().end(), 0);
    }
    return value;
  }

  std::u16string Text(uint64_t handle, uint16_t id) {
    if (id == 0xFFFF || id == 0) return std::u16string();
    base::Result<base::Text> text =
        engine_.strings().GetHiiString(reinterpret_cast<uefi::HiiHandle>(handle), id);  // NOLINT
    if (!text) return std::u16string();
    base::Result<base::Text> plain = engine::StripEscapeSequences(text->view());
    return std::u16string(plain ? plain->view() : text->view());
  }

  // The line of one control when its value differs from its value on entry; none when it is equal, is not a
  // compared kind, is hidden or governed by a special condition, or cannot be read.
  std::optional<std::u16string> ChangeLineOf(engine::FormControl& control, const engine::VariableCache& entry) {
    const engine::SetupControl& c = control.record();
    const engine::EngineKind kind = c.kind;
    if (kind != engine::EngineKind::kOneOf && kind != engine::EngineKind::kCheckbox &&
        kind != engine::EngineKind::kNumeric && kind != engine::EngineKind::kString) {
      return std::nullopt;
    }
    engine::EngineForms& forms = engine_.forms();
    if (!control.condition_code().empty()) {
      const engine::ConditionCode code = forms.conditions().EvaluateConditions(control);
      if (code != engine::ConditionCode::kNone && code != engine::ConditionCode::kGreyedOut) return std::nullopt;
    }
    if (forms.walk().GetConditionValue(control) != kNoCondition) return std::nullopt;
    const base::Bytes opcode = control.question_opcode();
    const uint32_t width = engine::GetQuestionWidth(opcode);
    if (width == 0 || width > 0x10000) return std::nullopt;
    const uint32_t offset = engine::GetQuestionOffset(opcode, engine_.tables(), c.hii_handle);
    base::Result<base::Buffer> now = base::Buffer::Allocate(width + 2);
    base::Result<base::Buffer> then = base::Buffer::Allocate(width + 2);
    if (!now || !then) return std::nullopt;
    std::memset(now->data(), 0, width + 2);
    std::memset(then->data(), 0, width + 2);
    if (!engine_.variables()
             .ReadCachedValue(c.variable_index, offset, width, now->data(), engine::Defaults::kCurrent)
             .ok()) {
      return std::nullopt;
    }
    if (!engine_.variables()
             .AccessCachedValue(engine::Access::kRead, const_cast<engine::VariableCache&>(entry), c.variable_index,
                                offset, width, then->data())
             .ok()) {
      return std::nullopt;
    }
    std::u16string old_text, new_text;
    if (kind == engine::EngineKind::kNumeric) {
      const uint8_t flags = opcode.size() > engine::question::kHeaderEnd ? opcode[engine::question::kHeaderEnd] : 0;
      const uint8_t display = flags & kDisplayMask;
      const NumberDisplay shown = display == kDisplayHex        ? NumberDisplay::kHex
                                  : display == kDisplayUnsigned ? NumberDisplay::kUnsigned
                                                                : NumberDisplay::kSigned;
      old_text = NumberToText(Number(then->data(), width), width, shown);
      new_text = NumberToText(Number(now->data(), width), width, shown);
    } else if (kind == engine::EngineKind::kString) {
      const size_t chars = (width & ~1u) / 2;
      old_text.assign(reinterpret_cast<const char16_t*>(then->data()), chars);  // NOLINT
      new_text.assign(reinterpret_cast<const char16_t*>(now->data()), chars);   // NOLINT
      old_text.resize(std::u16string_view(old_text.c_str()).size());
      new_text.resize(std::u16string_view(new_text.c_str()).size());
    } else {
      AllOptions all;
      base::Result<engine::ControlOptions> options = engine::GetControlOptions(control.question_code(), all);
      if (!options || options->list.count == 0) return std::nullopt;
      const uint64_t handle = options->engine_strings ? ~uint64_t{0} : c.hii_handle;
      const uint64_t now_value = Number(now->data(), width), then_value = Number(then->data(), width);
      size_t now_at = 0, then_at = 0;
      for (size_t k = 0; k < options->list.count; ++k) {
        if (options->list.items[k].value == now_value) {
          now_at = k;
          break;
        }
      }
      for (size_t k = 0; k < options->list.count; ++k) {
        if (options->list.items[k].value == then_value) {
          then_at = k;
          break;
        }
      }
      old_text = Text(handle, options->list.items[then_at].text);
      new_text = Text(handle, options->list.items[now_at].text);
    }
    if (old_text == new_text) return std::nullopt;
    return FormatChangeLine(Text(c.hii_handle, engine::GetQuestionPrompt(opcode)), old_text, new_text);
  }
  SetupSession& session_;
  engine::Engine& engine_;
};

SetupDialogs::SetupDialogs(SetupSession& session)
    : host_(new Host(session)), actions_(new Actions(session)), dialogs_(*host_, *actions_) {}

SetupDialogs::~SetupDialogs() = default;

void SetupDialogs::Start() {
  dialogs_.Build();
  base::Result<protocols::PostServicesProtocol*> services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (services) loan_.emplace(**services);
}

}  // namespace setup
