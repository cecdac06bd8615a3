#include "engine/forms/question_callbacks.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/strings/engine_string.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

// The IFR value field that a Callback reads and writes. Ordered lists longer than it get a buffer of their size,
// so that the driver sees every entry.
constexpr size_t kValueFieldSize = 22;

base::Result<uefi::BrowserAction> UefiAction(CallbackAction action) {
  switch (action) {
    case CallbackAction::kChanging:
      return uefi::BrowserAction{0};
    case CallbackAction::kRetrieve:
      return uefi::BrowserAction{2};
    case CallbackAction::kFormOpen:
      return uefi::BrowserAction{3};
    case CallbackAction::kFormClose:
      return uefi::BrowserAction{4};
    case CallbackAction::kDefaultStandard:
      return uefi::BrowserAction{0x1000};
    case CallbackAction::kDefaultManufacturing:
      return uefi::BrowserAction{0x1001};
  }
  return base::kUnsupported;
}
constexpr uefi::BrowserAction kChangingAction = 0;
constexpr uefi::BrowserAction kChangedAction = 1;
constexpr uefi::BrowserAction kFormOpenAction = 3;

// The questions that hear CHANGED after an accepted CHANGING.
bool HearsChanged(uint8_t code) {
  switch (code) {
    case ifr::kOneOf:
    case ifr::kCheckbox:
    case ifr::kNumeric:
    case ifr::kPassword:
    case ifr::kAction:
    case ifr::kDate:
    case ifr::kTime:
    case ifr::kString:
    case ifr::kOrderedList:
      return true;
    default:
      return false;
  }
}

bool IsText(uint8_t code) { return code == ifr::kString || code == ifr::kPassword; }

// Options hidden by a SUPPRESS_IF inside their question, judged by the engine's evaluator: an ordered list stores
// an entry for each option that is shown.
class ShownOptions final : public OptionConditions {
 public:
  ShownOptions(ExpressionEvaluator& evaluator, const SetupControl& control)
      : evaluator_(evaluator), site_{HandleOf(control.hii_handle), control.page_index, control.question_id, nullptr} {}
  bool IsSuppressed(base::Bytes condition) override {
    base::Result<Evaluation> result = evaluator_.EvaluateIfrExpression(site_, condition);
    return result.ok() && result->result.value[0] != 0;
  }

 private:
  ExpressionEvaluator& evaluator_;
  ExpressionSite site_;
};

}  // namespace

struct QuestionCallbacks::Site {
  uint32_t index;
  const FormControl& control;
  base::Bytes opcode;
  uint8_t code;
  uefi::HiiHandle formset;
  uint32_t variable;
  uint16_t question_id;
  uint32_t offset = 0;
  uint32_t width = 0;
};

base::Status QuestionCallbacks::CallConfigAccess(uefi::HiiHandle formset, uint16_t question_id, uint8_t type,
                                                 void* value, uefi::BrowserAction action) {
  uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());
  uefi::Handle driver = nullptr;
  TRY(uefi::ToStatus(database->GetPackageListHandle(database, formset, &driver)));
  uefi::HiiConfigAccess* access = TRY(uefi::HandleProtocol<uefi::HiiConfigAccess>(driver));
  if (access->Callback == nullptr) return base::kUnsupported;

  CallbackState& state = engine_.callbacks();
  uefi::BrowserAction request = action_request::kNone;
  base::Status status;
  {
    const InCallbackScope in_callback(state);
    const bool was_passing = state.pass;
    const uint64_t previous_action = state.action;
    state.pass = true;
    state.action = action;
    status = uefi::ToStatus(access->Callback(access, action, question_id, type, value, &request));
    state.pass = was_passing;
    state.action = previous_action;
  }
  if (status.IsError()) return status;
  neighbours_.DropRemovedPages();
  if (request != action_request::kNone) return PerformActionRequest(request);
  return status;
}

base::Status QuestionCallbacks::CallDriver(const Site& site, uefi::BrowserAction action, uint8_t type, uint8_t* value) {
  const ScopedCallbackContext context(engine_.callbacks().contexts, {site.formset, site.variable});
  return CallConfigAccess(site.formset, site.question_id, type, value, action);
}

base::Result<uint16_t> QuestionCallbacks::StringForValue(uefi::HiiHandle formset, base::Ucs2View text) {
  base::Text copy = TRY(base::Text::Copy(text));
  const auto known = value_strings_.find(formset);
  const uefi::StringId id = AddEngineString(engine_.strings(), engine_.languages().entries(), formset, copy.c_str(),
                                            known != value_strings_.end() ? known->second : 0);
  copy.Wipe();
  if (id == kNoStringId) return base::kOutOfResources;
  value_strings_[formset] = id;
  return static_cast<uint16_t>(id);
}

void QuestionCallbacks::BlankString(uefi::HiiHandle formset, uint16_t id) {
  AddEngineString(engine_.strings(), engine_.languages().entries(), formset, u"", id);
}

base::Status QuestionCallbacks::StoreResult(const Site& site, const uint8_t* value) {
  VariableCaches& caches = engine_.variables();
  if (!IsText(site.code)) return caches.SetCachedValue(site.variable, site.offset, site.width, value);
  uint16_t id;
  std::memcpy(&id, value, 2);
  base::Buffer text = TRY(base::Buffer::Allocate(site.width));
  auto stored = engine_.strings().GetHiiString(site.formset, id);
  if (stored) {
    const size_t bytes =
        stored->length() * sizeof(char16_t) < site.width ? stored->length() * sizeof(char16_t) : site.width;
    if (bytes != 0) std::memcpy(text.data(), stored->c_str(), bytes);
    const bool empty = stored->empty();
    stored->Wipe();
    if (site.code == ifr::kPassword && !empty && neighbours_.IsEncodedPasswordStore(site.control)) {
      neighbours_.EncodePassword(text.span());
    }
  }
  const base::Status status = caches.SetCachedValue(site.variable, site.offset, site.width, text.data());
  std::memset(text.data(), 0, text.size());
  return status;
}

base::Status QuestionCallbacks::CallQuestionCallback(uint32_t control_index, CallbackAction engine_action) {
  const uefi::BrowserAction action = TRY(UefiAction(engine_action));
  FormTables& tables = engine_.tables();
  if (control_index >= tables.control_count()) return base::kInvalidParameter;
  const FormControl& control = tables.control_at(control_index);
  const SetupControl& record = control.record();
  if (record.hii_handle == 0 || record.hii_handle == ~uint64_t{0}) return base::kSuccess;
  Site site{control_index,         control,           control.question_opcode(), 0, HandleOf(record.hii_handle),
            record.variable_index, record.question_id};
  if (site.opcode.empty()) return base::kNotFound;
  site.code = site.opcode[0];

  // The value as the driver receives it: the IFR value field, or the whole list for a long ordered list.
  base::Buffer value;
  uint8_t type = ifr_type::kUndefined;
  uint16_t value_string = 0;
  if (action == kFormOpenAction) {
    value = TRY(base::Buffer::Allocate(kValueFieldSize));
  } else if (site.code == ifr::kAction || site.code == ifr::kRef) {
    value = TRY(base::Buffer::Allocate(kValueFieldSize));
    if (site.code == ifr::kAction) {
      type = ifr_type::kOther;
      if (site.opcode.size() >= question::kHeaderEnd + 2) std::memcpy(value.data(), &site.opcode[13], 2);
    } else {
      type = ifr_type::kRef;
    }
  } else {
    site.offset = GetQuestionOffset(site.opcode, tables, record.hii_handle);
    if (record.kind == EngineKind::kOrderedList) {
      ShownOptions all(engine_.forms().evaluator(), record);
      const auto options = TRY(CollectOptions(control.question_code(), all));
      const auto width = GetOptionValueWidth(control.question_code(), all);
      site.width = static_cast<uint32_t>(options.count) * (width ? width->width : 1);
    } else {
      site.width = GetQuestionWidth(site.opcode);
    }
    const size_t extra = IsText(site.code) ? 2 : 0;
    base::Buffer current = TRY(base::Buffer::Allocate(site.width + extra));
    if (site.code == ifr::kPassword && has_old_string_) {
      const size_t bytes =
          old_string_.length() * sizeof(char16_t) < site.width ? old_string_.length() * sizeof(char16_t) : site.width;
      if (bytes != 0) std::memcpy(current.data(), old_string_.c_str(), bytes);
    } else if (site.width != 0) {
      TRY(engine_.variables().ReadCachedValue(site.variable, site.offset, site.width, current.data(),
                                              Defaults::kCurrent));
    }
    // During the call the cache holds the value from before the change; the driver is sent the new one.
    if (has_old_value_ && old_value_.size() == site.width && site.width != 0) {
      engine_.variables().SetCachedValue(site.variable, site.offset, site.width, old_value_.data());
    }

    value = TRY(base::Buffer::Allocate(site.width > kValueFieldSize ? site.width : kValueFieldSize));
    switch (site.code) {
      case ifr::kOneOf:
      case ifr::kNumeric:
        type =
            site.opcode.size() > question::kHeaderEnd ? (site.opcode[question::kHeaderEnd] & question::kSizeMask) : 0;
        break;
      case ifr::kCheckbox:
        type = ifr_type::kBoolean;
        break;
      case ifr::kDate:
        type = ifr_type::kDate;
        break;
      case ifr::kTime:
        type = ifr_type::kTime;
        break;
      case ifr::kOrderedList:
        type = ifr_type::kBuffer;
        break;
      case ifr::kString:
      case ifr::kPassword:
        type = ifr_type::kString;
        break;
      default:
        ReleaseSaved();
        return base::kSuccess;  // no other question has a callback
    }
    if (IsText(site.code)) {
      const auto* chars = reinterpret_cast<const char16_t*>(current.data());
      size_t length = 0;
      while (length < site.width / 2 && chars[length] != 0) ++length;
      auto id = StringForValue(site.formset, base::Ucs2View(chars, length));
      std::memset(current.data(), 0, current.size());
      if (!id) {
        ReleaseSaved();
        return id.status();
      }
      value_string = *id;
      std::memcpy(value.data(), &value_string, 2);
    } else if (site.width != 0) {
      std::memcpy(value.data(), current.data(), site.width);
    }
  }

  CallbackState& state = engine_.callbacks();
  state.discard_requested = false;
  base::Status status = CallDriver(site, action, type, value.data());
  if (record.kind == EngineKind::kRef) {
    ReleaseSaved();
    return status;
  }
  const bool accepted = status.ok() || status == base::kNotFound;
  if (action != kFormOpenAction && accepted && site.code != ifr::kAction && site.code != ifr::kRef &&
      !state.discard_requested && site.width != 0) {
    (void)StoreResult(site, value.data());
  }
  state.discard_requested = false;
  if (action == kChangingAction && status.ok() && HearsChanged(site.code)) {
    (void)CallDriver(site, kChangedAction, type, value.data());
    status = base::kSuccess;
  }
  // A typed password lives in the formset's strings only for the calls.
  if (site.code == ifr::kPassword && value_string != 0) BlankString(site.formset, value_string);
  std::memset(value.data(), 0, value.size());
  ReleaseSaved();
  return status;
}

base::Status QuestionCallbacks::CallActionCallback(uint32_t control_index) {
  FormTables& tables = engine_.tables();
  if (control_index >= tables.control_count()) return base::kInvalidParameter;
  const FormControl& control = tables.control_at(control_index);
  const SetupControl& record = control.record();
  const base::Bytes opcode = control.question_opcode();
  if (opcode.empty() || opcode[0] != ifr::kAction) return base::kInvalidParameter;
  Site site{control_index,         control,           opcode, ifr::kAction, HandleOf(record.hii_handle),
            record.variable_index, record.question_id};
  uint8_t value[kValueFieldSize] = {};
  const uint16_t prompt = GetQuestionPrompt(opcode);
  std::memcpy(value, &prompt, 2);
  return CallDriver(site, kChangingAction, ifr_type::kOther, value);
}

void QuestionCallbacks::CallAllQuestionCallbacks(CallbackAction action) {
  CallbackState& state = engine_.callbacks();
  const bool was_passing = state.pass;
  state.pass = true;
  FormTables& tables = engine_.tables();
  for (uint32_t page_index = 0; page_index < tables.page_count(); ++page_index) {
    base::Result<FormPage*> page = tables.GetPage(page_index);
    if (!page || (*page)->record().hii_handle == 0) continue;
    for (uint32_t position = 0; position < (*page)->control_count(); ++position) {
      // A callback may re-parse the forms: the page is looked up again for each control.
      page = tables.GetPage(page_index);
      if (!page || position >= (*page)->control_count()) break;
      const uint32_t control = (*page)->control_index(position);
      if (control >= tables.control_count()) continue;
      if ((tables.control_at(control).record().flags & control_flag::kCallback) == 0) continue;
      SaveOldValue(nullptr);
      (void)CallQuestionCallback(control, action);
    }
  }
  state.pass = was_passing;
}

base::Status QuestionCallbacks::PerformActionRequest(uint64_t request) {
  const uint32_t page = engine_.callbacks().current_page_index;
  switch (request) {
    case action_request::kReset:
      neighbours_.AskResetWithoutSaving();
      break;
    case action_request::kSubmit:
      neighbours_.AskSaveAndExit();
      break;
    case action_request::kExit:
      neighbours_.AskExitWithoutSaving();
      break;
    case action_request::kFormSubmitExit:
      neighbours_.SubmitPageValues(page);
      neighbours_.LeaveCurrentForm();
      break;
    case action_request::kFormDiscardExit:
      engine_.callbacks().discard_requested = true;
      neighbours_.ReloadPageValues(page);
      neighbours_.LeaveCurrentForm();
      break;
    case action_request::kFormApply:
      neighbours_.SubmitPageValues(page);
      break;
    case action_request::kFormDiscard:
      engine_.callbacks().discard_requested = true;
      neighbours_.ReloadPageValues(page);
      break;
    default:
      break;
  }
  neighbours_.ClearVisitedPages();
  return base::kSuccess;
}

void QuestionCallbacks::SaveOldValue(const uint32_t* control_index) {
  old_value_ = base::Buffer();
  has_old_value_ = false;
  if (control_index == nullptr || *control_index >= engine_.tables().control_count()) return;
  const FormControl& control = engine_.tables().control_at(*control_index);
  const SetupControl& record = control.record();
  if ((record.flags & control_flag::kCallback) == 0) return;
  const base::Bytes opcode = control.question_opcode();
  uint32_t width = GetQuestionWidth(opcode);
  if (record.kind == EngineKind::kOrderedList) {
    ShownOptions all(engine_.forms().evaluator(), record);
    auto options = CollectOptions(control.question_code(), all);
    const auto option_width = GetOptionValueWidth(control.question_code(), all);
    width = options ? static_cast<uint32_t>(options->count) * (option_width ? option_width->width : 1) : 0;
  }
  if (width == 0) return;
  auto copy = base::Buffer::Allocate(width);
  if (!copy) return;
  const uint32_t offset = GetQuestionOffset(opcode, engine_.tables(), record.hii_handle);
  if (engine_.variables()
          .ReadCachedValue(record.variable_index, offset, width, copy->data(), Defaults::kCurrent)
          .IsError()) {
    return;
  }
  old_value_ = std::move(*copy);
  has_old_value_ = true;
}

void QuestionCallbacks::SaveOldString(const uint32_t* control_index, base::Ucs2View text) {
  old_string_.Wipe();
  old_string_ = base::Text();
  has_old_string_ = false;
  if (control_index == nullptr || *control_index >= engine_.tables().control_count()) return;
  const FormControl& control = engine_.tables().control_at(*control_index);
  if ((control.record().flags & control_flag::kCallback) == 0) return;
  const size_t characters = GetQuestionWidth(control.question_opcode()) / 2;
  auto copy = base::Text::Copy(text.substr(0, characters));
  if (!copy) return;
  old_string_ = std::move(*copy);
  has_old_string_ = true;
}

void QuestionCallbacks::ReleaseSaved() {
  if (!old_value_.empty()) std::memset(old_value_.data(), 0, old_value_.size());
  old_value_ = base::Buffer();
  has_old_value_ = false;
  old_string_.Wipe();
  old_string_ = base::Text();
  has_old_string_ = false;
}

}  // namespace engine
