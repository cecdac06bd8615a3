#include "engine/variables/save_actions.h"

#include <cstring>

#include "engine/boot/load_option.h"
#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/forms/question_fields.h"
#include "engine/variables/config_route.h"
#include "engine/variables/user_defaults.h"
#include "uefi/firmware.h"
#include "uefi/guid.h"
#include "uefi/system_table.h"

namespace engine {

using base::Buffer;
using base::Bytes;
using base::Status;

namespace {

constexpr uint32_t kOrderAttributes = uefi::kVariableNonVolatile | uefi::kVariableBootService | uefi::kVariableRuntime;

// The option variable's name: "Boot0001", "Driver000A".
struct VariableOfOption {
  VariableOfOption(OrderKind kind, uint16_t number) {
    OptionName(kind == OrderKind::kBoot ? OptionKind::kBoot : OptionKind::kDriver, number, text);
  }
  char16_t text[11] = {};
};

uint16_t LoadU16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, 2);
  return value;
}

bool SameBytes(Bytes a, Bytes b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// A refused write has lost nothing when the store holds these bytes already, or when it could be neither read nor
// written and the values are only the defaults that stood in for it (the platform's own drivers answer
// EFI_NOT_FOUND for stores they do not hand out). A changed value of such a store still makes the save fail.
bool NothingToSave(VariableCaches& caches, const CacheEntry& entry, uint32_t index, Bytes value) {
  base::Result<Buffer> stored = caches.ReadVariableByIndex(index);
  if (stored.ok()) return SameBytes(*stored, value);
  if (entry.from_storage) return false;
  const VariableCache* defaults = caches.standard();
  return defaults != nullptr && index < defaults->size() && SameBytes((*defaults)[index].data, value);
}

// Reads a whole variable; an empty buffer when it does not exist.
base::Result<Buffer> ReadWhole(const char16_t* name, const uefi::Guid& guid) {
  uint64_t size = 0;
  const Status probe = uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, nullptr, &size, nullptr));
  if (probe == base::kNotFound) return Buffer();
  if (probe != base::kBufferTooSmall) return probe.IsError() ? probe : base::kSuccess;
  Buffer data = TRY(Buffer::Allocate(size));
  TRY(uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, nullptr, &size, data.data())));
  return data;
}

// Variables that loading defaults leaves alone: the language, the user defaults, the drive-security record and the
// engine's bookkeeping of the boot pages.
bool TakesNoDefaults(uint32_t index) {
  switch (index) {
    case 1:
    case 3:
    case 6:
    case 9:
    case 10:
    case 13:
    case 15:
    case 24:
    case 25:
      return true;
    default:
      return false;
  }
}

// A variable that the user defaults leave out: themselves, the form links and the orders.
bool LeftOutOfUserDefaults(uint32_t index) {
  return index == var_index::kUserDefaults || index == var_index::kFormLinks || index == var_index::kBootOrder ||
         index == var_index::kLegacyDevOrder || index == var_index::kBootOptionCount ||
         index == var_index::kBootMenuCount;
}

void KeepFirstFailure(Status& first, Status status) {
  if (first.ok() && status.IsError() && status != base::kWriteProtected) first = status;
}

}  // namespace

SaveActions::SaveActions(Engine& engine, SaveNeighbours& neighbours)
    : reset_on_exit(engine.post().reset_on_exit), engine_(engine), neighbours_(neighbours) {}

Status SaveActions::WriteResetWord() {
  const std::optional<uint32_t> index = engine_.variables().FindSpecialVariable();
  if (!index) return base::kSuccess;
  const uint16_t one = 1;
  return engine_.variables().SetCachedValue(*index, 0, 2, reinterpret_cast<const uint8_t*>(&one));
}

Status SaveActions::DeleteRemovedOptions(OrderKind kind) {
  Status result = base::kSuccess;
  for (size_t i = 0; i < neighbours_.DeletedCount(kind); ++i) {
    const VariableOfOption name(kind, neighbours_.DeletedNumber(kind, i));
    const Status status =
        uefi::ToStatus(uefi::Runtime().SetVariable(name.text, &uefi::kGlobalVariableGuid, 0, 0, nullptr));
    if (status != base::kNotFound) KeepFirstFailure(result, status);
  }
  if (result.ok()) neighbours_.ForgetDeleted(kind);
  return result;
}

Status SaveActions::SaveOrder(OrderKind kind, VariableCache& cache, uint32_t index) {
  Status result = DeleteRemovedOptions(kind);
  // Without the option lists nothing says what the cached order's entries stand for: the stored order stays.
  if (!neighbours_.OptionsReady(kind)) return result;
  const size_t count = neighbours_.OptionCount(kind);
  const uint16_t placeholder = neighbours_.Placeholder(kind);
  Buffer order = TRY(Buffer::CopyOf(cache[index].data));
  const size_t entries = order.size() / 2;

  // 1. Active is what the order names; hidden options keep their bit as it is.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t attributes = neighbours_.OptionAttributes(kind, i);
    if ((attributes & order_attribute::kHidden) == 0) {
      neighbours_.SetOptionAttributes(kind, i, attributes & ~order_attribute::kActive);
    }
  }
  for (size_t e = 0; e < entries; ++e) {
    const uint16_t number = LoadU16(order.data() + 2 * e);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t attributes = neighbours_.OptionAttributes(kind, i);
      if (neighbours_.OptionNumber(kind, i) == number && (attributes & order_attribute::kHidden) == 0) {
        neighbours_.SetOptionAttributes(kind, i, attributes | order_attribute::kActive);
      }
    }
  }

  // 2. Each option variable takes its record's attributes.
  for (size_t i = 0; i < count; ++i) {
    const VariableOfOption name(kind, neighbours_.OptionNumber(kind, i));
    base::Result<Buffer> stored = ReadWhole(name.text, uefi::kGlobalVariableGuid);
    if (!stored || stored->size() < 4) continue;
    const uint32_t attributes = neighbours_.OptionAttributes(kind, i);
    if (std::memcmp(stored->data(), &attributes, 4) == 0) continue;
    std::memcpy(stored->data(), &attributes, 4);
    KeepFirstFailure(result,
                     uefi::ToStatus(uefi::Runtime().SetVariable(name.text, &uefi::kGlobalVariableGuid, kOrderAttributes,
                                                                stored->size(), stored->data())));
  }

  // 3. Each placeholder becomes the next disabled option in list order; one left over has no option to stand for
  // and is dropped, so that no placeholder reaches NVRAM.
  size_t next = 0;
  size_t kept = 0;
  for (size_t e = 0; e < entries && kept < count; ++e) {
    uint16_t number = LoadU16(order.data() + 2 * e);
    if (number == placeholder) {
      while (next < count &&
             (neighbours_.OptionAttributes(kind, next) & (order_attribute::kActive | order_attribute::kHidden)) != 0) {
        ++next;
      }
      if (next == count) continue;
      number = neighbours_.OptionNumber(kind, next++);
    }
    std::memcpy(order.data() + 2 * kept++, &number, 2);
  }
  const Bytes value(order.data(), 2 * kept);

  // 4. Others learn of a changed boot order.
  const char16_t* order_name = kind == OrderKind::kBoot ? u"BootOrder" : u"DriverOrder";
  if (kind == OrderKind::kBoot) {
    base::Result<Buffer> stored = ReadWhole(order_name, uefi::kGlobalVariableGuid);
    if (!stored || stored->size() != value.size() ||
        (!value.empty() && std::memcmp(stored->data(), value.data(), value.size()) != 0)) {
      SignalGuidEvent(signal::kBootOrderChanged);
    }
  }
  // 5. The order itself; empty deletes it.
  KeepFirstFailure(result,
                   uefi::ToStatus(uefi::Runtime().SetVariable(order_name, &uefi::kGlobalVariableGuid, kOrderAttributes,
                                                              value.size(), value.empty() ? nullptr : value.data())));
  return result;
}

Status SaveActions::SaveChanges() {
  if (neighbours_.NoSubmitBlocks()) return base::kAborted;
  VariableCaches& caches = engine_.variables();
  if (!caches.has_current()) return base::kNotReady;
  SignalGuidEvent(signal::kBeforeSave);
  Status result = base::kSuccess;
  if (reset_on_exit) KeepFirstFailure(result, WriteResetWord());

  VariableCache& cache = *caches.current();
  for (uint32_t index = 0; index < cache.size(); ++index) {
    switch (index) {
      case var_index::kBootOrder:
        KeepFirstFailure(result, SaveOrder(OrderKind::kBoot, cache, index));
        break;
      case var_index::kDriverOrder:
        KeepFirstFailure(result, SaveOrder(OrderKind::kDriver, cache, index));
        break;
      case var_index::kLegacyDevOrder:
        KeepFirstFailure(result, neighbours_.SaveLegacyDevOrder(cache[index]));
        break;
      default: {
        if (cache[index].data.empty()) break;
        // The write reloads the entry, so it goes from a copy.
        base::Result<Buffer> value = Buffer::CopyOf(cache[index].data);
        if (!value) {
          KeepFirstFailure(result, value.status());
          break;
        }
        Status written = caches.WriteVariableByIndex(index, *value);
        if (written.IsError() && NothingToSave(caches, cache[index], index, *value)) written = base::kSuccess;
        KeepFirstFailure(result, written);
        break;
      }
    }
  }
  if (var_index::kLanguage < cache.size()) {
    base::Result<Buffer> language = Buffer::CopyOf(cache[var_index::kLanguage].data);
    if (language && !language->empty()) saved_language_ = std::move(*language);
  }
  engine_.hooks().Call(engine_, Hook::kVariablesSaved, nullptr);
  SignalGuidEvent(signal::kAfterSave);
  return result;
}

bool SaveActions::SaveEngineValues(const SaveQuestion* question) {
  if (question != nullptr && !neighbours_.Ask(*question)) return false;
  return SaveChanges().ok();
}

bool SaveActions::SaveValuesAndReset() {
  if (!SaveEngineValues(&save_question::kSaveAndReset)) return false;
  values_saved = true;
  reset_on_exit = true;
  return true;
}

Status SaveActions::ReloadSavedValues(bool ask) {
  if (ask && !neighbours_.Ask(save_question::kDiscard)) return base::kAborted;
  neighbours_.RememberSelectedGroup();
  VariableCaches& caches = engine_.variables();
  caches.FreeVariableSnapshot();
  Status result = caches.LoadVariableCache(Defaults::kCurrent);
  // The language is written as soon as it is chosen, so the reload found the new one: put back the saved one.
  const Buffer& language = saved_language_.empty() ? caches.language_on_entry() : saved_language_;
  if (!language.empty() && var_index::kLanguage < engine_.tables().variable_count()) {
    base::Result<Buffer> copy = Buffer::CopyOf(language);
    if (copy) KeepFirstFailure(result, caches.WriteVariableByIndex(var_index::kLanguage, *copy));
  }
  engine_.hooks().Call(engine_, Hook::kSavedValuesReloaded, nullptr);
  neighbours_.RestoreSelectedGroup();
  if (!values_saved) reset_on_exit = false;
  neighbours_.CallAllQuestionCallbacks(callback_action::kRetrieve);
  SignalGuidEvent(signal::kPreviousValues);
  return result;
}

bool SaveActions::ConfirmExitWithoutSave() {
  if (!neighbours_.Ask(save_question::kExitWithoutSaving)) return false;
  if (!values_saved) reset_on_exit = false;
  ReloadSavedValues(false);
  values_saved = false;
  return true;
}

void SaveActions::ApplyDefaults(const VariableCache& defaults, const SaveQuestion* question) {
  if (question != nullptr && !neighbours_.Ask(*question)) return;
  VariableCaches& caches = engine_.variables();
  if (!caches.has_current()) return;
  VariableCache& current = *caches.current();
  FormTables& tables = engine_.tables();
  neighbours_.RememberSelectedGroup();
  loading_defaults = true;
  const uint32_t action =
      &defaults == caches.manufacturing() ? callback_action::kDefaultManufacturing : callback_action::kDefaultStandard;

  for (uint32_t page_index = 0; page_index < tables.page_count(); ++page_index) {
    base::Result<FormPage*> page = tables.GetPage(page_index);
    if (!page || (*page)->record().hii_handle == 0) continue;
    tables.current_page_index = page_index;
    for (uint32_t position = 0; position < (*page)->control_count(); ++position) {
      const uint32_t control_index = (*page)->control_index(position);
      if (control_index >= tables.control_count()) continue;
      const FormControl& control = tables.control_at(control_index);
      const SetupControl& record = control.record();
      const base::Bytes opcode = control.question_opcode();
      if (opcode.empty()) continue;
      if ((record.flags & control_flag::kCallback) != 0 &&
          neighbours_.CallDefaultCallback(control_index, action) != base::kUnsupported) {
        continue;  // the driver has set its own default
      }
      if ((record.flags & control_flag::kExpressionDefault) != 0) continue;
      const uint32_t index = record.variable_index;
      if (index >= defaults.size() || index >= current.size() || defaults[index].data.empty()) continue;
      if (TakesNoDefaults(index)) continue;
      const uint32_t width = record.kind == EngineKind::kOrderedList ? record.default_width : GetQuestionWidth(opcode);
      const uint32_t offset = GetQuestionOffset(opcode, tables, record.hii_handle);
      if (width == 0 || offset == 0xFFFF || uint64_t{offset} + width > defaults[index].data.size()) continue;
      switch (index) {
        case var_index::kBootOrder:
        case var_index::kDriverOrder: {
          base::Result<Buffer> copy = Buffer::CopyOf(defaults[index].data);
          if (copy) current[index].data = std::move(*copy);
          break;
        }
        case var_index::kLegacyDevOrder:
          neighbours_.ApplyDefaultLegacyDevOrder(defaults[index], current[index]);
          break;
        default:
          caches.AccessCachedValue(Access::kWrite, current, index, offset, width,
                                   const_cast<uint8_t*>(defaults[index].data.data() + offset));
          break;
      }
    }
  }
  SignalGuidEvent(signal::kDefaultsLoaded);
  loading_defaults = false;
  neighbours_.RestoreSelectedGroup();
  reset_on_exit = true;
  engine_.hooks().Call(engine_, Hook::kDefaultsLoaded, nullptr);
}

void SaveActions::StoreUserDefaults() {
  VariableCaches& caches = engine_.variables();
  if (!caches.has_current()) return;
  VariableCache& cache = *caches.current();
  if (var_index::kUserDefaults >= cache.size()) return;
  cache[var_index::kUserDefaults].data = Buffer();
  Buffer list;
  FormTables& tables = engine_.tables();
  for (uint32_t index = 0; index < cache.size() && index < tables.variable_count(); ++index) {
    if (LeftOutOfUserDefaults(index)) continue;
    const SetupVariable& variable = tables.variable(index);
    const uefi::Guid guid = variable.guid;
    // A variable too large or with too long a name for a record is left out; the rest are kept.
    (void)AppendUserDefault(list, index, guid, VariableName(variable), cache[index].data);
  }
  if (list.empty() && !list.Resize(4).ok()) return;
  caches.WriteVariableByIndex(var_index::kUserDefaults, list);
}

void SaveActions::ApplyUserDefaults() {
  VariableCaches& caches = engine_.variables();
  if (!caches.has_current()) return;
  VariableCache& cache = *caches.current();
  if (var_index::kUserDefaults >= cache.size() || cache[var_index::kUserDefaults].data.empty()) return;
  base::Result<Buffer> list = Buffer::CopyOf(cache[var_index::kUserDefaults].data);
  if (!list) return;
  FormTables& tables = engine_.tables();
  const uint32_t count =
      tables.variable_count() < cache.size() ? tables.variable_count() : static_cast<uint32_t>(cache.size());
  auto names_match = [&](uint32_t index, const UserDefault& record) {
    const SetupVariable& variable = tables.variable(index);
    const uefi::Guid guid = variable.guid;
    return guid == record.guid && VariableName(variable) == record.name;
  };
  auto place = [&](uint32_t index, const UserDefault& record) {
    base::Result<Buffer> copy = Buffer::CopyOf(record.data);
    if (copy) cache[index].data = std::move(*copy);
  };
  (void)ForEachUserDefault(*list, [&](const UserDefault& record) {
    if (record.index < count && cache[record.index].data.size() == record.data.size() &&
        names_match(record.index, record)) {
      place(record.index, record);
      return;
    }
    for (uint32_t index = 0; index < count; ++index) {
      if (tables.variable(index).size == record.data.size() && names_match(index, record)) {
        place(index, record);
        return;
      }
    }
  });
  engine_.hooks().Call(engine_, Hook::kUserDefaultsApplied, nullptr);
  reset_on_exit = true;
}

}  // namespace engine
