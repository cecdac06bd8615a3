#include "engine/forms/engine_forms.h"

#include <new>

#include "engine/core/engine.h"
#include "engine/forms/question_callbacks.h"
#include "engine/forms/question_fields.h"
#include "engine/support/status_report.h"
#include "protocols/post_services.h"
#include "uefi/firmware.h"

namespace engine {

namespace {

// Question values in the current-value cache.
class CacheStore final : public QuestionStore {
 public:
  explicit CacheStore(Engine& engine) : engine_(engine) {}
  base::Status Read(uint32_t variable, uint32_t offset, uint32_t width, uint8_t* out) override {
    return engine_.variables().ReadCachedValue(variable, offset, width, out, Defaults::kCurrent);
  }
  base::Status Write(uint32_t variable, uint32_t offset, uint32_t width, const uint8_t* value) override {
    return engine_.variables().SetCachedValue(variable, offset, width, value);
  }

 private:
  Engine& engine_;
};

// Texts through the engine's HII strings; a changed or new text goes to every setup language.
class EngineText final : public TextServices {
 public:
  explicit EngineText(Engine& engine) : engine_(engine) {}

  base::Result<base::Text> StringText(uefi::HiiHandle formset, uint16_t id) override {
    base::Text text = TRY(engine_.strings().GetHiiString(formset, id));
    if (text.empty()) return base::kNotFound;
    return text;
  }
  base::Result<uint16_t> SetString(uefi::HiiHandle formset, uint16_t id, base::Ucs2View text) override {
    base::Text copy = TRY(base::Text::Copy(text));
    EngineLanguageList& languages = engine_.languages();
    uefi::StringId current = id;
    for (size_t i = 0; i < languages.count(); ++i) {
      const base::Ucs2String language = base::AsciiToUcs2(languages.code(i));
      const uefi::StringId set =
          engine_.strings().SetStringInLanguage(formset, current, language.c_str(), copy.c_str());
      if (set != kNoStringId) current = set;
    }
    if (current == 0 || current == kNoStringId) return base::kNotFound;
    return current;
  }
  base::Status ChangeCase(LetterCase to, base::Text& text) override {
    if (engine_.strings().collation() == nullptr) TRY(engine_.strings().LocateUnicodeCollation());
    uefi::UnicodeCollation* collation = engine_.strings().collation();
    if (collation == nullptr) return base::kUnsupported;
    (to == LetterCase::kLower ? collation->StrLwr : collation->StrUpr)(collation, text.data());
    return base::kSuccess;
  }
  base::Result<bool> MetaiMatch(base::Ucs2View string, base::Ucs2View pattern) override {
    if (engine_.strings().collation() == nullptr) TRY(engine_.strings().LocateUnicodeCollation());
    uefi::UnicodeCollation* collation = engine_.strings().collation();
    if (collation == nullptr) return base::kUnsupported;
    base::Text s = TRY(base::Text::Copy(string));
    base::Text p = TRY(base::Text::Copy(pattern));
    return collation->MetaiMatch(collation, s.c_str(), p.c_str()) != 0;
  }
  base::Result<base::Text> DevicePathText(uefi::HiiHandle formset) override {
    return engine::DevicePathTextOf(formset);
  }

 private:
  Engine& engine_;
};

// A failed check's text in the POST services' message box, one button, no answer wanted.
class PostCheckMessages final : public CheckMessages {
 public:
  explicit PostCheckMessages(Engine& engine) : engine_(engine) {}
  bool ShowCheckFailure(EngineKind check, uefi::HiiHandle formset, uint16_t error_string) override {
    base::Result<protocols::PostServicesProtocol*> post = uefi::LocateProtocol<protocols::PostServicesProtocol>();
    if (!post.ok()) return false;
    const uint16_t title_id =
        check == EngineKind::kInconsistentIf ? strings::kInconsistencyError : strings::kSubmitError;
    base::Result<base::Text> title = engine_.strings().GetHiiString(kEngineStrings, title_id);
    base::Result<base::Text> message = base::Text();
    if (error_string != kNoStringId) message = engine_.strings().GetHiiString(formset, error_string);
    constexpr uint8_t kOneButton = 1;
    return (*post)->MessageBox(title.ok() ? title->c_str() : u"", message.ok() ? message->c_str() : nullptr, kOneButton,
                               nullptr) == 0;
  }

 private:
  Engine& engine_;
};

}  // namespace

EngineForms::EngineForms(Engine& engine, std::unique_ptr<QuestionStore> store, std::unique_ptr<TextServices> text,
                         std::unique_ptr<CheckMessages> messages)
    : engine_(engine),
      store_(std::move(store)),
      text_(std::move(text)),
      messages_(std::move(messages)),
      environment_(engine.tables(), *store_, *text_),
      evaluator_(environment_),
      conditions_(engine.tables(), evaluator_, environment_, engine.post().access_level),
      updates_(engine),
      rebuilder_(engine, &updates_),
      walk_(engine) {}

EngineForms::~EngineForms() = default;

base::Status EngineForms::LoadSetupForms() {
  TRY(rebuilder_.RebuildFormTables());
  engine_.questions().CallAllQuestionCallbacks(CallbackAction::kFormOpen);
  TRY(engine_.variables().LoadDefaultsCaches());
  TRY(engine_.variables().LoadVariableCache(Defaults::kStandard));
  engine_.questions().CallAllQuestionCallbacks(CallbackAction::kRetrieve);
  engine_.variables().FreeVariableSnapshot();
  return base::kSuccess;
}

namespace {

struct FormsetFigures {
  uint32_t pages = 0, controls = 0, questions = 0, values = 0, shown = 0, greyed = 0, hidden = 0, checks = 0;
};

}  // namespace

void EngineForms::ReportForms() {
  FormTables& tables = engine_.tables();
  const bool consistent = CheckTablesConsistent(tables);
  uint32_t formsets = 0;
  for (FormsetRecord& record : tables.formsets()) {
    if (record.handle == nullptr || record.package.size() < 22) continue;
    FormsetFigures f;
    for (uint32_t p = 0; p < tables.page_count(); ++p) {
      const FormPage& page = **tables.GetPage(p);
      if (p == 0 || page.record().hii_handle != HandleValue(record.handle)) continue;
      ++f.pages;
      for (uint32_t c = 0; c < page.control_count(); ++c) {
        const uint32_t index = page.control_index(c);
        if (index >= tables.control_count()) continue;
        const FormControl& control = tables.control_at(index);
        ++f.controls;
        switch (conditions_.EvaluateConditions(control)) {
          case ConditionCode::kNone:
            ++f.shown;
            break;
          case ConditionCode::kGreyedOut:
            ++f.greyed;
            break;
          case ConditionCode::kInconsistent:
          case ConditionCode::kNoSubmit:
            ++f.checks;
            break;
          default:
            ++f.hidden;
            break;
        }
        const base::Bytes op = control.question_opcode();
        const uint32_t width = op.empty() ? 0 : GetQuestionWidth(op);
        if (width == 0 || width > 8) continue;
        ++f.questions;
        uint64_t value = 0;
        const uint32_t offset = GetQuestionOffset(op, tables, control.record().hii_handle);
        if (store_->Read(control.record().variable_index, offset, width, reinterpret_cast<uint8_t*>(&value)).ok()) {
          ++f.values;
        }
      }
    }
    if (f.pages == 0) continue;
    ++formsets;
    const uefi::Guid guid = uefi::GuidFromBytes(record.package.data() + 6);
    DebugLine(
        u"Forms: formset %g: %d pages, %d controls (%d shown, %d greyed, %d hidden, %d checks holding), "
        u"%d of %d values read\n",
        &guid, f.pages, f.controls, f.shown, f.greyed, f.hidden, f.checks, f.values, f.questions);
  }
  DebugLine(u"Forms: %d formsets, %d pages, %d controls, %d variables, %d parsed; tables %a\n", formsets,
            tables.page_count(), tables.control_count(), tables.variable_count(), tables.state.dynamic_page_count,
            consistent ? "consistent" : "INCONSISTENT");

  // Template rows: a control whose condition compares a list variable with 0xFFFF stands for one row per entry of
  // that list, as many as the variable's first word counts.
  for (uint32_t index = 0; index < tables.control_count(); ++index) {
    const FormControl& control = tables.control_at(index);
    if (control.record().hii_handle == 0 || control.record().page_index >= tables.page_count()) continue;
    SpecialVariableRecord special;
    if (walk_.GetConditionValue(control, special) != 0xFFFF || special.kind == special_kind::kNone) continue;
    const uint32_t variable = walk_.FindConditionVarIndex(control);
    uint16_t entries = 0;
    const bool read = store_->Read(variable, 0, 2, reinterpret_cast<uint8_t*>(&entries)).ok();
    DebugLine(u"Forms: template row on page %d (form %d): list of kind %d in variable %d, %d entries%a\n",
              control.record().page_index, (**tables.GetPage(control.record().page_index)).record().form_id,
              special.kind, variable, entries, read ? "" : " (unread)");
  }

  // Parsed again from the same forms, the tables come out the same.
  const uint32_t pages = tables.page_count(), controls = tables.control_count(), variables = tables.variable_count();
  const base::Status again = rebuilder_.RebuildFormTables();
  const bool same = again.ok() && tables.page_count() == pages && tables.control_count() == controls &&
                    tables.variable_count() == variables;
  DebugLine(u"Forms: rebuilt again (%r): %a, tables %a\n", again.raw(), same ? "the same" : "DIFFERENT",
            CheckTablesConsistent(tables) ? "consistent" : "INCONSISTENT");
}

base::Result<std::unique_ptr<EngineForms>> EngineForms::Create(Engine& engine) {
  std::unique_ptr<QuestionStore> store(new (std::nothrow) CacheStore(engine));
  std::unique_ptr<TextServices> text(new (std::nothrow) EngineText(engine));
  std::unique_ptr<CheckMessages> messages(new (std::nothrow) PostCheckMessages(engine));
  if (!store || !text || !messages) return base::kOutOfResources;
  std::unique_ptr<EngineForms> forms(new (std::nothrow)
                                         EngineForms(engine, std::move(store), std::move(text), std::move(messages)));
  if (!forms) return base::kOutOfResources;
  return forms;
}

}  // namespace engine
