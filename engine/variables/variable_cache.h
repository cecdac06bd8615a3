// The variable caches. Every setting lives in a variable; while the user works the engine edits an in-memory copy
// of each, the current-value cache, addressed by variable index, byte offset and width. Variables reach NVRAM only
// when saved (the language, which is written at once, and WriteVariableByIndex aside). Beside the current values the
// engine keeps the manufacturing and standard defaults, built from stored values, control defaults and the two
// NVAR default stores.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/array.h"
#include "base/buffer.h"
#include "base/result.h"
#include "engine/forms/records.h"
#include "uefi/types.h"

namespace engine {

class Engine;
class FormControl;
class NvarStore;

// True when the handle's device path holds a USB messaging node (USB, USB class or USB WWID).
bool IsUsbDevicePath(uefi::Handle handle);

// Engine variable indexes whose meaning is fixed.
namespace var_index {
inline constexpr uint32_t kLanguage = 1;
inline constexpr uint32_t kTimeout = 2;
inline constexpr uint32_t kUserDefaults = 3;
inline constexpr uint32_t kFormLinks = 4;
inline constexpr uint32_t kEngineSettings = 5;  // QelZebSetup: two password slots and the quiet-boot byte
inline constexpr uint32_t kDriveSecurity = 6;
inline constexpr uint32_t kBootOrder = 7;
inline constexpr uint32_t kLegacyDevOrder = 8;
inline constexpr uint32_t kBootOptionCount = 11;
inline constexpr uint32_t kBootMenuCount = 12;
inline constexpr uint32_t kLegacyDeviceCount = 15;
inline constexpr uint32_t kDefaultedWord = 18;  // its first two bytes always start at the standard default
inline constexpr uint32_t kDriverOptionCount = 22;
inline constexpr uint32_t kDriverOrder = 23;
}  // namespace var_index

// Bytes 0-79 of QelZebSetup are the two password slots: no defaults store ever replaces them.
inline constexpr size_t kPasswordSlotBytes = 80;
inline constexpr size_t kEngineSettingsSize = 81;

struct CacheEntry {
  base::Buffer data;          // empty: not loaded, or the variable does not exist
  bool from_storage = false;  // the contents came from the variable as stored
};
using VariableCache = base::Array<CacheEntry>;

enum class Access { kRead, kWrite };
enum class Defaults { kCurrent, kStandard };

// What the caches need of the engine's later parts: the Config Routing route of non-EFI variables, the language
// list, and the boot, driver and legacy orders. A part that the build does not have reports that it has nothing.
class CacheNeighbours {
 public:
  virtual ~CacheNeighbours() = default;

  virtual base::Result<base::Buffer> ReadByConfig(const SetupVariable& variable, uint16_t offset, uint16_t width) = 0;
  virtual base::Status WriteByConfig(const SetupVariable& variable, base::Bytes data) = 0;

  // The ASCII codes of the engine's language list, in order.
  virtual size_t LanguageCount() = 0;
  virtual std::string_view LanguageCode(size_t index) = 0;

  // Order variables: the stored form of a control value written at byte `offset` of BootOrder, LegacyDevOrder or
  // DriverOrder, and the placeholder that a disabled entry shows as. kNotReady while the option lists do not exist.
  virtual base::Result<base::Buffer> ConvertOrder(uint32_t index, uint32_t offset, base::Bytes value) = 0;
  virtual std::optional<uint16_t> DisabledPlaceholder(uint32_t index, uint16_t entry) = 0;
  virtual base::Result<base::Buffer> RebuildLegacyDevOrder(base::Bytes stored) = 0;

  // Where a question's value lives in its variable.
  virtual uint32_t QuestionOffset(const FormControl& control) = 0;
};

class VariableCaches {
 public:
  VariableCaches(Engine& engine, CacheNeighbours& neighbours) : engine_(engine), neighbours_(neighbours) {}

  // (Re)builds the current values from the snapshot; a variable missing from storage takes the given defaults.
  base::Status LoadVariableCache(Defaults defaults);
  base::Result<VariableCache> CopyVariableValues();
  void FreeVariableSnapshot();
  base::Status LoadDefaultsCaches();
  base::Status BuildDefaultsCaches();
  void LoadDefaultsFromStore(uint32_t index, const NvarStore& store, CacheEntry& entry);
  // A page added at run time: its control defaults go into both defaults caches, and into the current values of
  // variables from first_new_index on that hold nothing stored.
  void CopyControlDefaults(const SetupPage& page, uint32_t first_new_index);

  base::Result<base::Buffer> ReadVariableByIndex(uint32_t index);
  base::Status WriteVariableByIndex(uint32_t index, base::Bytes data);
  base::Status ReadCachedValue(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out, Defaults from);
  base::Status SetCachedValue(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value);
  base::Status SetCachedOrderValue(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value);
  base::Status AccessCachedValue(Access direction, VariableCache& cache, uint32_t index, uint32_t offset,
                                 uint32_t width, uint8_t* buffer);
  void ReloadCacheEntry(CacheEntry& entry, uint32_t index);
  base::Status RefreshCachedVariable(uint32_t index);
  base::Result<base::Buffer> GetCachedVariable(uint32_t index, size_t size);
  base::Result<base::Buffer> ReadVariableCachedFirst(uint32_t index);
  // The defaults and current values built again; a QelZebSetup stored shorter than 81 bytes is written at full
  // size from the cache, and both defaults take it.
  base::Status RestoreEngineDefaults();

  // The record whose varstore id is 0xF017, and its index.
  std::optional<uint32_t> FindSpecialVariable() const;

  bool has_current() const { return current_.has_value(); }
  VariableCache* current() { return current_ ? &*current_ : nullptr; }
  VariableCache* manufacturing() { return manufacturing_ ? &*manufacturing_ : nullptr; }
  VariableCache* standard() { return standard_ ? &*standard_ : nullptr; }
  const base::Buffer& language_on_entry() const { return language_on_entry_; }

  // Set by SetCachedValue for every variable whose change counts as a setting change.
  bool settings_changed = false;

  void Release();
  // The tables now have `count` variables: the current values and both defaults keep the entries of the indexes
  // that remain, new ones start empty.
  base::Status ResizeForVariables(uint32_t count);

 private:
  bool UsesNvram(uint32_t index) const;
  base::Status ConvertOrderValue(uint32_t index, uint32_t& offset, uint32_t& width, const uint8_t* value,
                                 base::Buffer& converted);
  void LanguageCodeToIndex(uint32_t index, uint32_t width, uint8_t* buffer);
  base::Status ReadSnapshot();
  void ShowDisabledAsPlaceholders(VariableCache& cache);
  void WriteControlDefaults(const SetupPage& page, uint32_t first_new_index, bool into_current);

  Engine& engine_;
  CacheNeighbours& neighbours_;
  std::optional<VariableCache> current_;
  std::optional<VariableCache> manufacturing_;
  std::optional<VariableCache> standard_;
  std::optional<VariableCache> snapshot_;
  uint32_t snapshot_count_ = 0;
  base::Buffer language_on_entry_;
};

}  // namespace engine
