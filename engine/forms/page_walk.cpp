#include "engine/forms/page_walk.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_callbacks.h"
#include "engine/forms/question_fields.h"
#include "engine/support/hex_text.h"
#include "engine/variables/config_route.h"
#include "uefi/firmware.h"
#include "uefi/hii_config_access.h"

namespace engine {

using base::Buffer;
using base::ByteReader;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uint8_t kStorageMask = 0x30;
constexpr uint8_t kStorageRtc = 0x10;
constexpr uint8_t kStorageWakeup = 0x20;
constexpr uint8_t kIfrTypeUint64 = 3;
constexpr uefi::BrowserAction kActionChanged = 1;
constexpr uint32_t kEncodedSettingsIndex = 5;  // QelZebSetup
constexpr uint32_t kEncodedDriveIndex = 6;     // IDESecDev
constexpr size_t kCloneEntry = 28;
constexpr size_t kCloneSlack = 40;

bool IsLink(EngineKind kind) { return kind == EngineKind::kRef || kind == EngineKind::kSubmenuLink; }

uint8_t StorageBits(Bytes op) { return op.size() > 13 ? (op[13] & kStorageMask) : 0; }

// Options hidden by a SUPPRESS_IF inside their question, judged by the engine's evaluator.
class EvaluatedOptions final : public OptionConditions {
 public:
  EvaluatedOptions(ExpressionEvaluator& evaluator, const SetupControl& control)
      : evaluator_(evaluator), site_{HandleOf(control.hii_handle), control.page_index, control.question_id, nullptr} {}
  bool IsSuppressed(Bytes condition) override {
    Result<Evaluation> result = evaluator_.EvaluateIfrExpression(site_, condition);
    return result.ok() && result->result.value[0] != 0;
  }

 private:
  ExpressionEvaluator& evaluator_;
  ExpressionSite site_;
};

}  // namespace

// --- Controls by page ---

Result<FormControl*> PageWalk::GetPageControl(uint32_t page, uint32_t position) {
  FormTables& tables = engine_.tables();
  const SetupPage* record = TRY(tables.GetPageRecord(page));
  if (record->hii_handle == 0) return base::kNotFound;
  return tables.PageControl(page, position);
}

Result<uint32_t> PageWalk::GetPageControlCount(uint32_t page) {
  const SetupPage* record = TRY(engine_.tables().GetPageRecord(page));
  return record->control_count;
}

Result<uint32_t> PageWalk::FindControlByQuestionId(uint32_t page, uint16_t question_id) {
  const uint32_t count = TRY(GetPageControlCount(page));
  for (uint32_t c = 0; c < count; ++c) {
    Result<FormControl*> control = engine_.tables().PageControl(page, c);
    if (!control.ok()) continue;
    const Bytes op = (*control)->question_opcode();
    if (!op.empty() && IsQuestionOpcode(op[0]) && op[0] != ifr::kResetButton && GetQuestionId(op) == question_id) {
      return c;
    }
  }
  return base::kNotFound;
}

// --- Page walk ---

bool PageWalk::IsPageVisited(uint32_t page) const {
  for (const uint32_t visited : visited_) {
    if (visited == page) return true;
  }
  return false;
}

void PageWalk::MarkPageVisited(uint32_t page) {
  // An entry that cannot be added is dropped; the walk then may enter the page once more.
  (void)visited_.Append(page);
}

uint32_t PageWalk::StoredWidth(const FormControl& control) const {
  const Bytes op = control.question_opcode();
  if (op.empty()) return 0;
  if (op[0] == ifr::kOrderedList) {
    EvaluatedOptions options(engine_.forms().evaluator(), control.record());
    const std::optional<OptionWidth> width = GetOptionValueWidth(control.question_code(), options);
    return width ? uint32_t{width->width} * (op.size() > 13 ? op[13] : 0) : 0;
  }
  return GetQuestionWidth(op);
}

Status PageWalk::WriteStored(uint32_t index, Bytes data) {
  SetupVariable& variable = engine_.tables().variable(index);
  if (!IsEfiVarStore(index, variable)) return ConfigRoute(engine_.callbacks()).WriteVariableByConfig(variable, data);
  char16_t name[kVariableNameChars];
  std::memcpy(name, variable.name, sizeof name);
  name[kVariableNameChars - 1] = 0;
  const uefi::Guid guid = variable.guid;
  if (variable.attributes == 0) variable.attributes = 7;
  return uefi::ToStatus(uefi::Runtime().SetVariable(name, &guid, variable.attributes, data.size(), data.data()));
}

Status PageWalk::WalkPage(uint32_t page, bool submit) {
  MarkPageVisited(page);
  Result<uint32_t> count = GetPageControlCount(page);
  if (!count.ok()) return submit ? base::kSuccess : count.status();
  FormTables& tables = engine_.tables();
  VariableCaches& caches = engine_.variables();
  Status status = base::kSuccess;
  for (uint32_t c = 0; c < *count; ++c) {
    Result<FormControl*> found = GetPageControl(page, c);
    if (!found.ok()) return found.status();
    const FormControl& control = **found;
    const SetupControl& r = control.record();
    if (control.question_code().empty()) continue;
    if (IsLink(r.kind) && r.destination_page != 0xFFFF && !IsPageVisited(r.destination_page)) {
      status = WalkPage(r.destination_page, submit);
      if (submit) continue;
    }
    if (submit && IsLink(r.kind)) continue;
    Result<Buffer> stored = caches.ReadVariableByIndex(r.variable_index);
    if (!stored.ok()) continue;
    const uint32_t offset = GetQuestionOffset(control.question_opcode(), tables, r.hii_handle);
    const uint32_t width = StoredWidth(control);
    if (width == 0) continue;
    // A value that would reach past the stored variable's end is not copied: the store does not have it.
    if (uint64_t{offset} + width > stored->size()) continue;
    if (submit) {
      if (caches.ReadCachedValue(r.variable_index, offset, width, stored->data() + offset, Defaults::kCurrent)
              .IsError()) {
        continue;
      }
      if (r.variable_index >= tables.variable_count()) continue;
      const SetupVariable& variable = tables.variable(r.variable_index);
      if ((variable.flags & variable_flag::kNeverWrittenBack) != 0) continue;
      // Written past the cache: a refresh of the cached variable here would take back the edits of the page's
      // other questions in it that the walk has not reached yet.
      status = WriteStored(r.variable_index, *stored);
    } else if (VariableCache* current = caches.current()) {
      status =
          caches.AccessCachedValue(Access::kWrite, *current, r.variable_index, offset, width, stored->data() + offset);
    }
  }
  return status;
}

Status PageWalk::SubmitPageValues(uint32_t page) { return WalkPage(page, /*submit=*/true); }
Status PageWalk::ReloadPageValues(uint32_t page) { return WalkPage(page, /*submit=*/false); }

// --- Question values ---

uint32_t PageWalk::GetQuestionValueSize(const FormControl& control) const {
  const Bytes op = control.question_opcode();
  switch (control.record().kind) {
    case EngineKind::kText:
      return 2;
    case EngineKind::kDate:
      return 4;
    case EngineKind::kTime:
      return 3;
    case EngineKind::kOneOf:
    case EngineKind::kCheckbox:
    case EngineKind::kGuidTaggedCheckbox:
    case EngineKind::kNumeric:
    case EngineKind::kPassword:
    case EngineKind::kString:
      return GetQuestionWidth(op);
    case EngineKind::kOrderedList:
      return op.size() > 13 ? op[13] : 0;
    default:
      return 0;
  }
}

bool PageWalk::IsEncodedPasswordStore(const FormControl& control) const {
  const Bytes op = control.question_opcode();
  const PageIdInfo* identity = engine_.tables().PageIdentity(control.record().page_index);
  if (!op.empty() && identity != nullptr && GetQuestionId(op) == encoded_password_row.question_id &&
      identity->formset == encoded_password_row.formset) {
    return encoded_password_row.encoded != 0;
  }
  const uint32_t index = control.record().variable_index;
  return index == kEncodedSettingsIndex || index == kEncodedDriveIndex;
}

Result<uefi::Time> PageWalk::GetDateTimeQuestionValue(const FormControl& control) {
  const Bytes op = control.question_opcode();
  uefi::Time time{};
  const uint8_t storage = op.empty() ? kStorageRtc : StorageBits(op);
  if (storage == kStorageRtc) {
    const uefi::EfiStatus status = uefi::Runtime().GetTime(&time, nullptr);
    if (status != 0) return uefi::ToStatus(status);
    return time;
  }
  if (storage == kStorageWakeup) {
    uint8_t enabled = 0, pending = 0;
    const uefi::EfiStatus status = uefi::Runtime().GetWakeupTime(&enabled, &pending, &time);
    if (status != 0) return uefi::ToStatus(status);
    return time;
  }
  if (storage != 0) return base::kUnsupported;
  const SetupControl& r = control.record();
  const uint32_t offset = GetQuestionOffset(op, engine_.tables(), r.hii_handle);
  uint8_t bytes[4] = {};
  const bool date = op[0] == ifr::kDate;
  if (engine_.variables()
          .ReadCachedValue(r.variable_index, offset, date ? 4 : 3, bytes, Defaults::kCurrent)
          .IsError()) {
    return base::kUnsupported;
  }
  if (date) {
    time.Year = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    time.Month = bytes[2];
    time.Day = bytes[3];
  } else {
    time.Hour = bytes[0];
    time.Minute = bytes[1];
    time.Second = bytes[2];
  }
  return time;
}

Status PageWalk::SetDateTimeQuestionValue(const FormControl& control, const uefi::Time& time) {
  const Bytes op = control.question_opcode();
  const uint8_t storage = op.empty() ? kStorageRtc : StorageBits(op);
  if (storage == kStorageRtc) return uefi::ToStatus(uefi::Runtime().SetTime(&time));
  if (storage == kStorageWakeup) {
    uefi::Time copy = time;
    return uefi::ToStatus(uefi::Runtime().SetWakeupTime(1, &copy));
  }
  if (storage != 0) return base::kUnsupported;
  // Fields out of range fall back to the current value, or to 1 (month, day) and 0 (time) when that is out of range
  // too: nothing out of range reaches the variable.
  const Result<uefi::Time> now = GetDateTimeQuestionValue(control);
  const uefi::Time current = now.ok() ? *now : uefi::Time{};
  auto fit = [](uint8_t wanted, uint8_t limit, uint8_t now, uint8_t fallback) -> uint8_t {
    if (wanted <= limit) return wanted;
    return now <= limit ? now : fallback;
  };
  const SetupControl& r = control.record();
  const uint32_t offset = GetQuestionOffset(op, engine_.tables(), r.hii_handle);
  if (op[0] == ifr::kDate) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(time.Year), static_cast<uint8_t>(time.Year >> 8),
                              fit(time.Month, 12, current.Month, 1), fit(time.Day, 31, current.Day, 1)};
    return engine_.variables().SetCachedValue(r.variable_index, offset, 4, bytes);
  }
  const uint8_t bytes[3] = {fit(time.Hour, 23, current.Hour, 0), fit(time.Minute, 59, current.Minute, 0),
                            fit(time.Second, 59, current.Second, 0)};
  return engine_.variables().SetCachedValue(r.variable_index, offset, 3, bytes);
}

Status PageWalk::RefreshControlFromStore(uint32_t control_index) {
  FormTables& tables = engine_.tables();
  if (control_index >= tables.control_count()) return base::kInvalidParameter;
  const FormControl& control = tables.control_at(control_index);
  const SetupControl& r = control.record();
  const Bytes op = control.question_opcode();
  if (op.empty()) return base::kUnsupported;
  const uint32_t offset = GetQuestionOffset(op, tables, r.hii_handle);
  uint32_t width = GetQuestionWidth(op);
  uint32_t read_size = GetQuestionValueSize(control);
  if (op[0] == ifr::kOrderedList) {
    EvaluatedOptions options(engine_.forms().evaluator(), r);
    const std::optional<OptionWidth> value_width = GetOptionValueWidth(control.question_code(), options);
    Result<QuestionOptionList> list = CollectOptions(control.question_code(), options);
    width = read_size = value_width && list.ok() ? uint32_t{value_width->width} * uint32_t(list->count) : 0;
  }
  if (r.variable_index >= tables.variable_count() || read_size == 0) return base::kSuccess;
  Result<Buffer> stored = engine_.variables().ReadVariableByIndex(r.variable_index);
  if (!stored.ok() || uint64_t{offset} + read_size > stored->size()) return base::kSuccess;  // nothing read
  if (read_size < width) return base::kUnsupported;
  if ((r.kind == EngineKind::kDate || r.kind == EngineKind::kTime) && StorageBits(op) != 0) return base::kSuccess;
  switch (r.kind) {
    case EngineKind::kOneOf:
    case EngineKind::kCheckbox:
    case EngineKind::kGuidTaggedCheckbox:
    case EngineKind::kNumeric:
    case EngineKind::kPassword:
    case EngineKind::kOrderedList:
    case EngineKind::kString:
      break;
    default:
      return base::kUnsupported;
  }
  if (width == 0) return base::kSuccess;
  Buffer cached = TRY(Buffer::Allocate(width));
  VariableCache* current = engine_.variables().current();
  if (current == nullptr) return base::kNotReady;
  TRY(engine_.variables().AccessCachedValue(Access::kRead, *current, r.variable_index, offset, width, cached.data()));
  if (std::memcmp(cached.data(), stored->data() + offset, width) != 0) {
    return engine_.variables().AccessCachedValue(Access::kWrite, *current, r.variable_index, offset, width,
                                                 stored->data() + offset);
  }
  if ((r.flags & control_flag::kCallback) != 0) {
    return engine_.questions().CallQuestionCallback(control_index, CallbackAction::kRetrieve);
  }
  return base::kSuccess;
}

Result<uint8_t*> PageWalk::CloneControlOpcodes(uint32_t extra, FormControl& control) {
  const Bytes question = control.question_code();
  const Bytes op = control.question_opcode();
  if (op.empty()) return base::kUnsupported;
  const Bytes condition = control.condition_code();
  const uint8_t* start = !condition.empty() && condition.data() <= question.data() ? condition.data() : question.data();
  const size_t prefix = static_cast<size_t>(question.data() - start);
  Buffer copy = TRY(Buffer::Allocate(prefix + op.size() + kCloneSlack + kCloneEntry * size_t{extra}));
  std::memcpy(copy.data(), start, prefix + op.size());
  uint8_t* new_question = copy.data() + prefix;
  const uint8_t* new_condition = condition.empty() ? nullptr : copy.data();
  TRY(control.AdoptCode(std::move(copy), new_question, new_condition));
  return new_question;
}

Status PageWalk::NotifyQuestionChanged(uefi::HiiHandle formset, uint16_t question_id, uint64_t value) {
  uint8_t bytes[22] = {};
  std::memcpy(bytes, &value, sizeof value);
  return engine_.questions().CallConfigAccess(formset, question_id, kIfrTypeUint64, bytes, kActionChanged);
}

Status PageWalk::RouteActionConfig(const FormControl* control) {
  if (control == nullptr) return base::kUnsupported;
  const Bytes op = control->question_opcode();
  if (op.empty()) return base::kUnsupported;
  if (op.size() != 15 || (op[13] | (op[14] << 8)) == 0) return base::kSuccess;
  const uint16_t config = static_cast<uint16_t>(op[13] | (op[14] << 8));
  Result<base::Text> text = engine_.strings().GetHiiString(HandleOf(control->record().hii_handle), config);
  if (!text.ok() || text->empty()) return base::kSuccess;
  TRY(engine_.strings().LocateHiiProtocols());
  uefi::HiiConfigRouting* routing = engine_.strings().config_routing();
  if (routing == nullptr) return base::kNotFound;
  char16_t* progress = nullptr;
  return uefi::ToStatus(routing->RouteConfig(routing, text->c_str(), &progress));
}

// --- Condition probes ---

std::optional<uint32_t> PageWalk::ConditionVarIndexFrom(const FormControl& control, size_t at) const {
  const Bytes package = control.package();
  ByteReader in(package.subspan(at < package.size() ? at : package.size()));
  Result<IfrOpcode> start = ReadIfrOpcode(in);
  if (!start.ok() || (start->code != ifr::kSuppressIf && start->code != ifr::kGrayOutIf)) return std::nullopt;
  Result<IfrOpcode> compare = ReadIfrOpcode(in);
  if (compare.ok() && compare->code == ifr::kNot) compare = ReadIfrOpcode(in);
  if (!compare.ok() || (compare->code != ifr::kEqIdVal && compare->code != ifr::kEqIdValList) ||
      compare->bytes.size() < 4) {
    return std::nullopt;
  }
  const uint16_t tested = static_cast<uint16_t>(compare->bytes[2] | (compare->bytes[3] << 8));
  const FormTables& tables = engine_.tables();
  const uint32_t own_page = control.record().page_index;
  auto search = [&](uint32_t page) -> std::optional<uint32_t> {
    Result<const FormPage*> found = tables.GetPage(page);
    if (!found.ok()) return std::nullopt;
    for (uint32_t c = 0; c < (*found)->control_count(); ++c) {
      const uint32_t index = (*found)->control_index(c);
      if (index < tables.control_count() && tables.control_at(index).record().question_id == tested &&
          !tables.control_at(index).question_code().empty()) {
        return tables.control_at(index).record().variable_index;
      }
    }
    return std::nullopt;
  };
  if (std::optional<uint32_t> found = search(own_page)) return found;
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    if (p == own_page || (*tables.GetPageRecord(p))->hii_handle != control.record().hii_handle) continue;
    if (std::optional<uint32_t> found = search(p)) return found;
  }
  return std::nullopt;
}

uint32_t PageWalk::FindConditionVarIndex(const FormControl& control) const {
  const Bytes condition = control.condition_code();
  if (condition.empty()) return 0;
  return ConditionVarIndexFrom(control, static_cast<size_t>(condition.data() - control.package().data())).value_or(0);
}

std::optional<ConditionProbe> PageWalk::FindConditionOpcode(const FormControl& control, uint32_t variable_index) const {
  const Bytes package = control.package();
  const Bytes condition = control.condition_code();
  const Bytes question = control.question_code();
  if (condition.empty()) return std::nullopt;
  size_t at = static_cast<size_t>(condition.data() - package.data());
  const size_t stop = question.empty() ? package.size() : static_cast<size_t>(question.data() - package.data());
  const SetupDataImage& image = engine_.tables().image();
  // Each condition scope in front of the question in turn; a bounded number of steps, one per scope.
  for (uint32_t variable = variable_index; at < stop;) {
    ByteReader in(package.subspan(at));
    Result<IfrOpcode> start = ReadIfrOpcode(in);
    if (!start.ok() || (start->code != ifr::kSuppressIf && start->code != ifr::kGrayOutIf)) return std::nullopt;
    const uint8_t* compare = nullptr;
    for (size_t depth = 1; depth > 0 && compare == nullptr;) {
      const size_t here = at + in.position();
      Result<IfrOpcode> op = ReadIfrOpcode(in);
      if (!op.ok()) return std::nullopt;
      if (op->code == ifr::kEqIdVal || op->code == ifr::kEqIdValList) compare = package.data() + here;
      if (op->code == ifr::kEnd) {
        --depth;
      } else if (op->opens_scope) {
        ++depth;
      }
    }
    if (compare == nullptr) return std::nullopt;
    if (variable < engine_.tables().variable_count()) {
      const uefi::Guid guid = engine_.tables().variable(variable).guid;
      for (uint32_t g = 0; g < image.guids().count(); ++g) {
        if (image.guid(g) == guid) return ConditionProbe{compare, variable, g};
      }
    }
    // Not a variable of the setup data: the next condition scope in front of the question.
    size_t length = 0;
    {
      ByteReader scope(package.subspan(at));
      Result<IfrOpcode> first = ReadIfrOpcode(scope);
      for (size_t depth = first.ok() && first->opens_scope ? 1 : 0; depth > 0;) {
        Result<IfrOpcode> op = ReadIfrOpcode(scope);
        if (!op.ok()) return std::nullopt;
        if (op->code == ifr::kEnd) {
          --depth;
        } else if (op->opens_scope) {
          ++depth;
        }
      }
      length = scope.position();
    }
    if (length == 0) return std::nullopt;
    at += length;
    variable = ConditionVarIndexFrom(control, at).value_or(0);
  }
  return std::nullopt;
}

uint16_t PageWalk::GetConditionValue(const FormControl& control) const {
  SpecialVariableRecord special;
  return GetConditionValue(control, special);
}

uint16_t PageWalk::GetConditionValue(const FormControl& control, SpecialVariableRecord& special) const {
  special = SpecialVariableRecord{};
  const std::optional<ConditionProbe> probe = FindConditionOpcode(control, FindConditionVarIndex(control));
  if (!probe) return kNoConditionValue;
  special = engine_.tables().image().special(probe->guid_record);
  const Bytes op = OpcodeBytes(probe->opcode);
  const size_t at = !op.empty() && op[0] == ifr::kEqIdVal ? 4 : 6;
  if (op.size() < at + 2) return kNoConditionValue;
  return static_cast<uint16_t>(op[at] | (op[at + 1] << 8));
}

// --- Defaults ---

Status PageWalk::LoadPageDefaultsById(const FormControl& control, uint16_t default_id) {
  FormTables& tables = engine_.tables();
  const uint32_t page = control.record().page_index;
  const SetupPage* record = TRY(tables.GetPageRecord(page));
  if (record->hii_handle == 0) return base::kUnsupported;
  Status status = base::kSuccess;
  for (uint32_t c = 0; c < record->control_count; ++c) {
    Result<FormControl*> found = tables.PageControl(page, c);
    if (!found.ok()) continue;
    const FormControl& item = **found;
    const SetupControl& r = item.record();
    const Bytes op = item.question_opcode();
    if (op.empty()) continue;
    const uint32_t offset = GetQuestionOffset(op, tables, r.hii_handle);
    const uint32_t width = GetQuestionWidth(op);
    for (uint8_t d = 0; d < r.default_count && r.default_width != 0; ++d) {
      if (item.default_id(d) != default_id) continue;
      const Bytes value = item.default_value(d);
      const uint32_t count = width != 0 && width < value.size() ? width : static_cast<uint32_t>(value.size());
      status = engine_.variables().SetCachedValue(r.variable_index, offset, count, value.data());
    }
    if ((r.flags & control_flag::kExpressionDefault) != 0 && width != 0 && width <= 8) {
      const ExpressionSite site{HandleOf(r.hii_handle), r.page_index, r.question_id, nullptr};
      Result<HiiValue> value = engine_.forms().evaluator().EvaluateDefaultExpression(site, item.question_code());
      if (!value.ok()) continue;
      status = engine_.variables().SetCachedValue(r.variable_index, offset, width, value->value);
      VariableCache* standard = engine_.variables().standard();
      if (default_id == 1 && standard != nullptr) {
        uint8_t bytes[8];
        std::memcpy(bytes, value->value, width);
        (void)engine_.variables().AccessCachedValue(Access::kWrite, *standard, r.variable_index, offset, width, bytes);
      }
    }
  }
  return status;
}

// --- HII strings ---

uint64_t PageWalk::GetStringColumns(uefi::HiiHandle formset, uint16_t id) {
  if (id == 0xFFFF) return 0;
  Result<base::Text> text = engine_.strings().GetHiiString(formset, id);
  if (!text.ok()) return 0;
  return engine_.strings().GetStringGlyphWidth(text->c_str()) / HiiStrings::kWidthUnitsPerColumn;
}

uint64_t PageWalk::GetMultiLineColumns(base::Ucs2View text) {
  uint64_t widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == base::Ucs2View::npos) end = text.size();
    Result<base::Text> line = base::Text::Copy(text.substr(start, end - start));
    if (line.ok()) {
      const uint64_t columns = engine_.strings().GetStringGlyphWidth(line->c_str()) / HiiStrings::kWidthUnitsPerColumn;
      if (columns > widest) widest = columns;
    }
    start = end + 2;
  }
  return widest;
}

uint16_t PageWalk::SetStringInAllLanguages(uefi::HiiHandle formset, uint16_t id, const char16_t* text) {
  EngineLanguageList& languages = engine_.languages();
  uint16_t current = id;
  for (size_t i = 0; i < languages.count(); ++i) {
    const base::Ucs2String language = base::AsciiToUcs2(languages.code(i));
    const uint16_t set = engine_.strings().SetStringInLanguage(formset, current, language.c_str(), text);
    if (set != kNoStringId) current = set;
  }
  return current;
}

void PageWalk::ClearStringInAllLanguages(uefi::HiiHandle formset, uint16_t id) {
  // The per-language setter leaves a string without a text as it is.
  EngineLanguageList& languages = engine_.languages();
  for (size_t i = 0; i < languages.count(); ++i) {
    const base::Ucs2String language = base::AsciiToUcs2(languages.code(i));
    (void)engine_.strings().SetStringInLanguage(formset, id, language.c_str(), nullptr);
  }
}

// --- Hex text ---

Status HexStringToBufferAlloc(Buffer& buffer, base::Ucs2View text) {
  const size_t needed = HexBytesNeeded(CountHexDigits(text));
  if (buffer.size() < needed) {
    Result<Buffer> grown = Buffer::Allocate(needed);
    if (!grown.ok()) {
      buffer = Buffer();
      return base::kOutOfResources;
    }
    buffer = std::move(*grown);
  }
  if (needed == 0) return base::kSuccess;
  std::memset(buffer.data(), 0, buffer.size());
  return HexTextToBytes(buffer.span(), text).status();
}

Status HexStringToBufferMin(Buffer& buffer, base::Ucs2View text, size_t minimum) {
  const size_t digits = CountHexDigits(text);
  if (HexBytesNeeded(digits) <= 8) {
    (void)HexStringToBufferAlloc(buffer, text);
    return base::kSuccess;
  }
  base::Text units = TRY(HexTextToUnits(text));
  const size_t needed = units.length() * 2;
  if (buffer.size() < needed) {
    buffer = TRY(Buffer::Allocate(needed > minimum ? needed : minimum));
  }
  std::memcpy(buffer.data(), units.c_str(), needed);
  return base::kSuccess;
}

}  // namespace engine
