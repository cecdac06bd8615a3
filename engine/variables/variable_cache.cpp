#include "engine/variables/variable_cache.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/variables/nvar.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"

namespace engine {

using base::Buffer;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uefi::Guid kDefaultBootOrderGuid = uefi::MakeGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53");
constexpr uefi::Guid kDefaultDriverOrderGuid = uefi::MakeGuid("DE788BED-B6E2-4290-BDC8-2ABB65D62178");
constexpr uefi::Guid kDefaultLegacyDevOrderGuid = uefi::MakeGuid("3C4EAD08-45AE-4315-8D15-A60EAA8CAF69");
constexpr uint32_t kSpecialVarStoreId = 0xF017;
constexpr uint32_t kDefaultAttributes =
    uefi::kVariableNonVolatile | uefi::kVariableBootService | uefi::kVariableRuntime;

// Reads a whole variable: its size first, then into a buffer of that size.
Result<Buffer> GetVariable(const char16_t* name, const uefi::Guid& guid, uint32_t* attributes) {
  uint64_t size = 0;
  uefi::EfiStatus status = uefi::Runtime().GetVariable(name, &guid, attributes, &size, nullptr);
  if (status == 0) return Buffer();
  if (uefi::ToStatus(status) != base::kBufferTooSmall) return uefi::ToStatus(status);
  Buffer data = TRY(Buffer::Allocate(size));
  status = uefi::Runtime().GetVariable(name, &guid, attributes, &size, data.data());
  if (status != 0) return uefi::ToStatus(status);
  if (size < data.size()) TRY(data.Resize(size));
  return data;
}

// Variables whose change does not count as a change of settings.
bool IsBookkeeping(uint32_t index) {
  return index == 4 || (index >= 9 && index <= 15) || (index >= 17 && index <= 20) || index == 22 ||
         (index >= 24 && index <= 30);
}

Result<Buffer> CopyEntry(const CacheEntry& entry) { return Buffer::CopyOf(entry.data); }

}  // namespace

bool VariableCaches::UsesNvram(uint32_t index) const {
  const SetupVariable& variable = engine_.tables().variable(index);
  return (variable.flags & variable_flag::kEfiVarStore) != 0 || (index >= 1 && index <= 15) ||
         (index >= 22 && index <= 25) || (index >= 47 && index <= 54);
}

Result<Buffer> VariableCaches::ReadVariableByIndex(uint32_t index) {
  FormTables& tables = engine_.tables();
  if (index >= tables.variable_count()) return base::kInvalidParameter;
  SetupVariable& variable = tables.variable(index);
  if ((variable.flags & variable_flag::kCacheOnly) != 0) {
    if (!current_ || index >= current_->size() || (*current_)[index].data.empty()) return base::kNotFound;
    return CopyEntry((*current_)[index]);
  }
  if (UsesNvram(index)) {
    if (variable.attributes == 0) variable.attributes = kDefaultAttributes;
    char16_t name[kVariableNameChars];
    std::memcpy(name, variable.name, sizeof name);
    name[kVariableNameChars - 1] = 0;
    const uefi::Guid guid = variable.guid;  // records lie packed: copied out before it is bound to a reference
    return GetVariable(name, guid, nullptr);
  }
  return neighbours_.ReadByConfig(variable, 0, variable.size);
}

Status VariableCaches::ReadSnapshot() {
  const uint32_t count = engine_.tables().variable_count();
  VariableCache snapshot = TRY(VariableCache::Create(count));
  for (uint32_t index = 0; index < count; ++index) {
    Result<Buffer> stored = ReadVariableByIndex(index);
    if (stored.ok() && stored->empty()) {
      // A variable that reports a size but no data stands as zeros of its size.
      const uint16_t size = engine_.tables().variable(index).size;
      stored = Buffer::Allocate(size);
    }
    if (stored.ok()) {
      snapshot[index].data = std::move(*stored);
      snapshot[index].from_storage = true;
    }
  }
  snapshot_ = std::move(snapshot);
  snapshot_count_ = count;
  return base::kSuccess;
}

Result<VariableCache> VariableCaches::CopyVariableValues() {
  const uint32_t count = engine_.tables().variable_count();
  if (!snapshot_ || snapshot_count_ != count || engine_.post().state <= PostState::kEnteringSetup) {
    TRY(ReadSnapshot());
  }
  VariableCache copy = TRY(VariableCache::Create(count));
  for (uint32_t index = 0; index < count; ++index) {
    const CacheEntry& taken = (*snapshot_)[index];
    if (taken.data.empty()) continue;
    copy[index].data = TRY(CopyEntry(taken));
    copy[index].from_storage = taken.from_storage;
  }
  if (var_index::kDefaultedWord < count && copy[var_index::kDefaultedWord].data.size() >= 2 && standard_) {
    uint8_t word[2];
    if (ReadCachedValue(var_index::kDefaultedWord, 0, 2, word, Defaults::kStandard).ok()) {
      std::memcpy(copy[var_index::kDefaultedWord].data.data(), word, 2);
    }
  }
  return copy;
}

void VariableCaches::FreeVariableSnapshot() {
  snapshot_.reset();
  snapshot_count_ = 0;
}

Status VariableCaches::LoadVariableCache(Defaults defaults) {
  if (current_) {
    FreeVariableSnapshot();
    current_.reset();
  }
  if (engine_.tables().variable_count() == 0) return base::kNotFound;
  VariableCache cache = TRY(CopyVariableValues());

  Status result = base::kSuccess;
  VariableCache* fallback = defaults == Defaults::kStandard ? standard() : nullptr;
  for (uint32_t index = 0; index < cache.size(); ++index) {
    if (!cache[index].data.empty() || fallback == nullptr || index >= fallback->size()) continue;
    const CacheEntry& standard_entry = (*fallback)[index];
    if (standard_entry.data.empty()) continue;
    Result<Buffer> copy = CopyEntry(standard_entry);
    if (copy.ok()) {
      cache[index].data = std::move(*copy);
    } else {
      result = base::kOutOfResources;
    }
  }
  ShowDisabledAsPlaceholders(cache);
  current_ = std::move(cache);
  return result;
}

void VariableCaches::ShowDisabledAsPlaceholders(VariableCache& cache) {
  for (const uint32_t index : {var_index::kBootOrder, var_index::kDriverOrder}) {
    if (index >= cache.size()) continue;
    Buffer& order = cache[index].data;
    for (size_t at = 0; at + 2 <= order.size(); at += 2) {
      uint16_t entry;
      std::memcpy(&entry, order.data() + at, 2);
      if (const std::optional<uint16_t> placeholder = neighbours_.DisabledPlaceholder(index, entry)) {
        std::memcpy(order.data() + at, &*placeholder, 2);
      }
    }
  }
  if (var_index::kLegacyDevOrder >= cache.size()) return;
  // Groups of {u32 device type, u16 length, (length / 2 - 1) u16 entries}; a disabled device has a high byte set.
  Buffer& order = cache[var_index::kLegacyDevOrder].data;
  const std::optional<uint16_t> placeholder = neighbours_.DisabledPlaceholder(var_index::kLegacyDevOrder, 0xFFFF);
  size_t group = 0;
  while (group + 6 <= order.size()) {
    uint16_t length;
    std::memcpy(&length, order.data() + group + 4, 2);
    if (length == 0 || length >= order.size()) break;
    const size_t entries_end = group + 4 + length < order.size() ? group + 4 + length : order.size();
    for (size_t at = group + 6; at + 2 <= entries_end; at += 2) {
      if (order[at + 1] != 0 && placeholder) std::memcpy(order.data() + at, &*placeholder, 2);
    }
    group += 4 + size_t{length};
  }
}

Status VariableCaches::BuildDefaultsCaches() {
  FormTables& tables = engine_.tables();
  const uint32_t count = tables.variable_count();
  Result<VariableCache> manufacturing = VariableCache::Create(count);
  Result<VariableCache> standard = VariableCache::Create(count);
  if (!manufacturing.ok() || !standard.ok()) return base::kOutOfResources;
  manufacturing_ = std::move(*manufacturing);
  standard_ = std::move(*standard);

  for (uint32_t index = 0; index < count; ++index) {
    Result<Buffer> stored = ReadVariableByIndex(index);
    if (!stored.ok()) continue;
    if (stored->empty()) {
      stored = Buffer::Allocate(tables.variable(index).size);
      if (!stored.ok() || stored->empty()) continue;
    }
    Result<Buffer> copy = Buffer::CopyOf(*stored);
    if (!copy.ok()) return base::kOutOfResources;
    (*standard_)[index].data = std::move(*stored);
    (*manufacturing_)[index].data = std::move(*copy);
  }

  for (uint32_t page_index = 0; page_index < tables.page_count(); ++page_index) {
    Result<SetupPage*> page = tables.GetPageRecord(page_index);
    if (!page.ok() || (*page)->hii_handle == 0) continue;
    tables.current_page_index = page_index;
    WriteControlDefaults(**page, count, /*into_current=*/false);
  }

  for (const auto& [name, cache] :
       {std::pair{u"StdDefaults", &*standard_}, std::pair{u"MfgDefaults", &*manufacturing_}}) {
    Result<Buffer> store = GetVariable(name, kDefaultsStoreGuid, nullptr);
    if (!store.ok() || store->empty()) continue;
    const NvarStore nvar(*store);
    for (uint32_t index = 0; index < count; ++index) LoadDefaultsFromStore(index, nvar, (*cache)[index]);
  }
  return base::kSuccess;
}

void VariableCaches::WriteControlDefaults(const SetupPage& page, uint32_t first_new_index, bool into_current) {
  FormTables& tables = engine_.tables();
  for (uint32_t c = 0; c < page.control_count; ++c) {
    base::Result<FormControl*> form = tables.PageControl(page.own_index, c);
    if (!form.ok()) continue;
    const SetupControl& control = (*form)->record();
    const uint32_t index = control.variable_index;
    if (index == var_index::kLanguage || index == var_index::kBootOrder || index == var_index::kLegacyDevOrder)
      continue;
    if (control.default_width == 0 || control.question == 0 || index >= tables.variable_count()) continue;
    const uint32_t offset = neighbours_.QuestionOffset(**form);
    AccessCachedValue(Access::kWrite, *manufacturing_, index, offset, control.default_width,
                      const_cast<uint8_t*>(control.manufacturing_default()));
    AccessCachedValue(Access::kWrite, *standard_, index, offset, control.default_width,
                      const_cast<uint8_t*>(control.standard_default()));
    // A late driver's stored values stay: only a variable with nothing stored starts at its default. An entry
    // that was never loaded may name a variable stored since, so storage is asked first.
    if (into_current && index >= first_new_index && current_ && index < current_->size()) {
      CacheEntry& entry = (*current_)[index];
      if (entry.data.empty()) ReloadCacheEntry(entry, index);
      if (!entry.from_storage) {
        AccessCachedValue(Access::kWrite, *current_, index, offset, control.default_width,
                          const_cast<uint8_t*>(control.standard_default()));
      }
    }
  }
}

void VariableCaches::CopyControlDefaults(const SetupPage& page, uint32_t first_new_index) {
  if (!manufacturing_ || !standard_) return;
  WriteControlDefaults(page, first_new_index, /*into_current=*/true);
}

void VariableCaches::LoadDefaultsFromStore(uint32_t index, const NvarStore& store, CacheEntry& entry) {
  const SetupVariable& variable = engine_.tables().variable(index);
  char16_t name[kVariableNameChars];
  std::memcpy(name, variable.name, sizeof name);
  name[kVariableNameChars - 1] = 0;
  const uefi::Guid guid = variable.guid;
  Result<Bytes> found = store.Find(base::Ucs2Of(name), guid);
  if (!found.ok() || found->empty()) return;
  Result<Buffer> data = Buffer::CopyOf(*found);
  if (!data.ok()) return;
  if (index == var_index::kEngineSettings && data->size() > kPasswordSlotBytes &&
      entry.data.size() > kPasswordSlotBytes) {
    std::memcpy(data->data(), entry.data.data(), kPasswordSlotBytes);
  }
  if (entry.data.size() < data->size()) {
    entry.data = std::move(*data);
  } else {
    std::memcpy(entry.data.data(), data->data(), data->size());
  }
}

Status VariableCaches::LoadDefaultsCaches() {
  const Status status = BuildDefaultsCaches();
  if (status.IsError()) return status;
  for (VariableCache* cache : {manufacturing(), standard()}) {
    for (const uint32_t index : {var_index::kBootOrder, var_index::kLegacyDevOrder, var_index::kDriverOrder}) {
      if (index < cache->size()) (*cache)[index].data = Buffer();
    }
  }
  if (var_index::kLanguage < engine_.tables().variable_count()) {
    Result<Buffer> language = ReadVariableByIndex(var_index::kLanguage);
    language_on_entry_ = language.ok() ? std::move(*language) : Buffer();
  }
  VariableCache& standard_cache = *standard_;
  const auto place = [&](uint32_t index, Result<Buffer> value) {
    if (index < standard_cache.size() && value.ok()) standard_cache[index].data = std::move(*value);
  };
  place(var_index::kBootOrder, GetVariable(u"DefaultBootOrder", kDefaultBootOrderGuid, nullptr));
  place(var_index::kDriverOrder, GetVariable(u"DefaultDriverOrder", kDefaultDriverOrderGuid, nullptr));
  Result<Buffer> legacy = GetVariable(u"DefaultLegacyDevOrder", kDefaultLegacyDevOrderGuid, nullptr);
  if (legacy.ok()) {
    Result<Buffer> rebuilt = neighbours_.RebuildLegacyDevOrder(*legacy);
    place(var_index::kLegacyDevOrder, rebuilt.ok() ? std::move(rebuilt) : Result<Buffer>(Buffer()));
  }
  engine_.hooks().Call(engine_, Hook::kDefaultsCachesBuilt, nullptr);
  return status;
}

Status VariableCaches::WriteVariableByIndex(uint32_t index, Bytes data) {
  FormTables& tables = engine_.tables();
  if (data.data() == nullptr || index >= tables.variable_count()) return base::kInvalidParameter;
  SetupVariable& variable = tables.variable(index);
  Status status = base::kSuccess;
  if ((variable.flags & variable_flag::kNeverWrittenBack) == 0) {
    if (UsesNvram(index)) {
      char16_t name[kVariableNameChars];
      std::memcpy(name, variable.name, sizeof name);
      name[kVariableNameChars - 1] = 0;
      const uefi::Guid guid = variable.guid;
      status = uefi::ToStatus(uefi::Runtime().SetVariable(name, &guid, variable.attributes, data.size(), data.data()));
    } else {
      status = neighbours_.WriteByConfig(variable, data);
    }
    if (status.IsError()) return status;
  }
  const Status refreshed = RefreshCachedVariable(index);
  return refreshed.IsError() ? refreshed : status;
}

void VariableCaches::ReloadCacheEntry(CacheEntry& entry, uint32_t index) {
  Result<Buffer> stored = ReadVariableByIndex(index);
  if (!stored.ok()) return;
  entry.data = std::move(*stored);
  entry.from_storage = true;
}

Status VariableCaches::RefreshCachedVariable(uint32_t index) {
  if (!current_) return LoadVariableCache(Defaults::kCurrent);
  if (index >= current_->size()) return base::kInvalidParameter;
  ReloadCacheEntry((*current_)[index], index);
  return base::kSuccess;
}

Status VariableCaches::AccessCachedValue(Access direction, VariableCache& cache, uint32_t index, uint32_t offset,
                                         uint32_t width, uint8_t* buffer) {
  if (index >= cache.size() || buffer == nullptr || width == 0) return base::kInvalidParameter;
  const uint64_t end = uint64_t{offset} + width;
  CacheEntry& entry = cache[index];
  if (direction == Access::kWrite && entry.data.empty()) {
    Result<Buffer> fresh = Buffer::Allocate(end);
    if (!fresh.ok()) return base::kInvalidParameter;
    entry.data = std::move(*fresh);
  }
  if (entry.data.empty()) {
    Result<Buffer> stored = ReadVariableByIndex(index);
    if (!stored.ok() || stored->empty()) return base::kInvalidParameter;
    entry.data = std::move(*stored);
    entry.from_storage = true;
  }
  if (direction == Access::kWrite) {
    // Defaults of an unstored variable arrive a question at a time: the entry keeps room ahead to grow into.
    if (end > entry.data.size() && !entry.data.Grow(end).ok()) return base::kInvalidParameter;
    std::memcpy(entry.data.data() + offset, buffer, width);
    return base::kSuccess;
  }
  std::memset(buffer, 0, width);
  if (offset >= entry.data.size()) return base::kSuccess;
  const uint64_t stop = end < entry.data.size() ? end : entry.data.size();
  std::memcpy(buffer, entry.data.data() + offset, stop - offset);
  return base::kSuccess;
}

void VariableCaches::LanguageCodeToIndex(uint32_t index, uint32_t width, uint8_t* buffer) {
  if (index != var_index::kLanguage || !current_ || index >= current_->size()) return;
  const Buffer& cached = (*current_)[index].data;
  const std::string_view code(reinterpret_cast<const char*>(cached.data()),
                              ::strnlen(reinterpret_cast<const char*>(cached.data()), cached.size()));
  for (size_t i = 0; i < neighbours_.LanguageCount(); ++i) {
    if (neighbours_.LanguageCode(i) != code) continue;
    std::memset(buffer, 0, width);
    const uint16_t language = static_cast<uint16_t>(i);
    std::memcpy(buffer, &language, width < 2 ? width : 2);
    return;
  }
}

Status VariableCaches::ReadCachedValue(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out, Defaults from) {
  VariableCache* cache = (from == Defaults::kStandard || !current_) ? standard() : current();
  if (cache == nullptr) return base::kNotReady;
  const Status status = AccessCachedValue(Access::kRead, *cache, index, offset, width, out);
  if (status.ok()) LanguageCodeToIndex(index, width, out);
  return status;
}

Status VariableCaches::ConvertOrderValue(uint32_t index, uint32_t& offset, uint32_t& width, const uint8_t* value,
                                         Buffer& converted) {
  switch (index) {
    case 0:
      return base::kUnsupported;
    case var_index::kLanguage: {
      uint16_t language = 0;
      std::memcpy(&language, value, width < 2 ? width : 2);
      if (language >= neighbours_.LanguageCount()) return base::kInvalidParameter;
      const std::string_view code = neighbours_.LanguageCode(language);
      converted = TRY(Buffer::Allocate(code.size() + 1));
      std::memcpy(converted.data(), code.data(), code.size());
      offset = 0;
      width = static_cast<uint32_t>(converted.size());
      return base::kSuccess;
    }
    case var_index::kBootOrder:
    case var_index::kLegacyDevOrder:
    case var_index::kDriverOrder: {
      converted = TRY(neighbours_.ConvertOrder(index, offset, Bytes(value, width)));
      offset = 0;
      width = static_cast<uint32_t>(converted.size());
      return base::kSuccess;
    }
    default:
      return base::kInvalidParameter;
  }
}

Status VariableCaches::SetCachedValue(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) {
  if (!current_) return base::kNotReady;
  Buffer converted;
  const Status conversion = ConvertOrderValue(index, offset, width, value, converted);
  // A language index that names no language is refused: its raw bytes are no language code.
  if (index == var_index::kLanguage && conversion.IsError()) return conversion;
  uint8_t* bytes = conversion.ok() ? converted.data() : const_cast<uint8_t*>(value);
  Status status = AccessCachedValue(Access::kWrite, *current_, index, offset, width, bytes);
  if (status.ok() && index == var_index::kLanguage) status = WriteVariableByIndex(index, converted);
  if (!IsBookkeeping(index)) {
    engine_.hooks().Call(engine_, Hook::kCachedValueWritten, nullptr);
    settings_changed = true;
  }
  return status;
}

Status VariableCaches::SetCachedOrderValue(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) {
  if (!current_) return base::kNotReady;
  Buffer converted;
  const Status conversion = ConvertOrderValue(index, offset, width, value, converted);
  if (index == var_index::kLanguage && conversion.IsError()) return conversion;
  uint8_t* bytes = conversion.ok() ? converted.data() : const_cast<uint8_t*>(value);
  return AccessCachedValue(Access::kWrite, *current_, index, offset, width, bytes);
}

Result<Buffer> VariableCaches::GetCachedVariable(uint32_t index, size_t size) {
  if (!current_ || index >= current_->size()) return base::kNotFound;
  const Buffer& data = (*current_)[index].data;
  if (size == 0 || size > data.size()) size = data.size();
  if (size == 0) return base::kNotFound;
  return Buffer::CopyOf(Bytes(data.data(), size));
}

Result<Buffer> VariableCaches::ReadVariableCachedFirst(uint32_t index) {
  if (index >= engine_.tables().variable_count()) return base::kInvalidParameter;
  if (current_ && index < current_->size() && !(*current_)[index].data.empty()) return CopyEntry((*current_)[index]);
  return ReadVariableByIndex(index);
}

std::optional<uint32_t> VariableCaches::FindSpecialVariable() const {
  const FormTables& tables = engine_.tables();
  for (uint32_t index = 0; index < tables.variable_count(); ++index) {
    if (tables.variable(index).varstore_id == kSpecialVarStoreId) return index;
  }
  return std::nullopt;
}

Status VariableCaches::RestoreEngineDefaults() {
  Status status = LoadDefaultsCaches();
  if (status.ok()) status = LoadVariableCache(Defaults::kStandard);
  if (status.ok() && var_index::kEngineSettings < engine_.tables().variable_count()) {
    Result<Buffer> stored = ReadVariableByIndex(var_index::kEngineSettings);
    if (!stored.ok() || stored->size() <= kPasswordSlotBytes) {
      Result<Buffer> full = Buffer::Allocate(kEngineSettingsSize);
      if (!full.ok()) {
        status = full.status();
      } else {
        const Buffer& cached = (*current_)[var_index::kEngineSettings].data;
        std::memcpy(full->data(), cached.data(),
                    cached.size() < kEngineSettingsSize ? cached.size() : kEngineSettingsSize);
        status = WriteVariableByIndex(var_index::kEngineSettings, *full);
        if (status.ok()) {
          ReloadCacheEntry((*manufacturing_)[var_index::kEngineSettings], var_index::kEngineSettings);
          ReloadCacheEntry((*standard_)[var_index::kEngineSettings], var_index::kEngineSettings);
        }
      }
    }
  }
  FreeVariableSnapshot();
  return status;
}

bool IsUsbDevicePath(uefi::Handle handle) {
  base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
  if (!path.ok()) return false;
  constexpr uint8_t kUsb = 5, kUsbClass = 15, kUsbWwid = 16;
  constexpr size_t kWalkLimit = 64 * 1024;
  const auto* at = reinterpret_cast<const uint8_t*>(*path);
  for (size_t walked = 0; walked < kWalkLimit;) {
    const auto* node = reinterpret_cast<const uefi::DevicePathNode*>(at + walked);
    const uint16_t length = uefi::NodeLength(*node);
    if (uefi::IsEndNode(*node) || length < sizeof(uefi::DevicePathNode)) return false;
    if (node->Type == uefi::device_path::kMessaging &&
        (node->SubType == kUsb || node->SubType == kUsbClass || node->SubType == kUsbWwid)) {
      return true;
    }
    walked += length;
  }
  return false;
}

Status VariableCaches::ResizeForVariables(uint32_t count) {
  for (std::optional<VariableCache>* cache : {&current_, &manufacturing_, &standard_}) {
    if (!cache->has_value() || (*cache)->size() == count) continue;
    VariableCache resized = TRY(VariableCache::Create(count));
    for (uint32_t index = 0; index < count && index < (*cache)->size(); ++index) {
      resized[index] = std::move((**cache)[index]);
    }
    *cache = std::move(resized);
  }
  FreeVariableSnapshot();
  return base::kSuccess;
}

void VariableCaches::Release() {
  current_.reset();
  manufacturing_.reset();
  standard_.reset();
  FreeVariableSnapshot();
  language_on_entry_ = Buffer();
}

}  // namespace engine
