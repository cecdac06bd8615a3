// The exit actions on the current values: save every variable, take the stored values back (discard), load the
// standard or manufacturing defaults, and keep or restore the user's own defaults. Each may first ask a yes/no
// question; the graphical setup asks its own and calls them without one. Two flags carry the outcome to the exit
// of setup: values were saved since setup was entered, and the system must be reset when setup ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "base/result.h"
#include "engine/variables/variable_cache.h"

namespace engine {

class Engine;

// A question's title and text: string ids of the engine's own package.
struct SaveQuestion {
  uint16_t title;
  uint16_t text;
};

namespace save_question {
inline constexpr SaveQuestion kDiscard{32, 33};
inline constexpr SaveQuestion kManufacturingDefaults{34, 36};
inline constexpr SaveQuestion kStandardDefaults{37, 39};
inline constexpr SaveQuestion kSaveAndExit{40, 42};
inline constexpr SaveQuestion kSaveAndReset{43, 45};
inline constexpr SaveQuestion kSave{46, 47};
inline constexpr SaveQuestion kExitWithoutSaving{48, 49};
inline constexpr SaveQuestion kResetWithoutSaving{50, 51};
inline constexpr SaveQuestion kSaveUserDefaults{52, 47};
inline constexpr SaveQuestion kRestoreUserDefaults{53, 54};
}  // namespace save_question

// The actions that saving runs question callbacks with (the engine's codes of CallbackAction).
namespace callback_action {
inline constexpr uint32_t kRetrieve = 2;
inline constexpr uint32_t kDefaultStandard = 0x1000;
inline constexpr uint32_t kDefaultManufacturing = 0x1001;
}  // namespace callback_action

enum class OrderKind : uint8_t { kBoot, kDriver };

// Load-option attribute bits that saving reads and writes.
namespace order_attribute {
inline constexpr uint32_t kActive = 0x1;
inline constexpr uint32_t kHidden = 0x8;
}  // namespace order_attribute

// What the actions need of the engine's other parts: the question box, the checks of the page, the option lists,
// the legacy device groups and the question callbacks. A part that the build does not have answers that it has
// nothing: no box (the question is not answered yes), no options (the order is left as stored).
class SaveNeighbours {
 public:
  virtual ~SaveNeighbours() = default;

  // The yes/no box; true only for yes.
  virtual bool Ask(SaveQuestion question) = 0;
  // True when a control's no-submit check holds; the check has shown its box.
  virtual bool NoSubmitBlocks() = 0;

  // The option lists as the boot phase built them; false before they exist.
  virtual bool OptionsReady(OrderKind kind) = 0;
  virtual size_t OptionCount(OrderKind kind) = 0;
  virtual uint16_t OptionNumber(OrderKind kind, size_t position) = 0;
  virtual uint32_t OptionAttributes(OrderKind kind, size_t position) = 0;
  virtual void SetOptionAttributes(OrderKind kind, size_t position, uint32_t attributes) = 0;
  // The number that a disabled option shows as in the cached order.
  virtual uint16_t Placeholder(OrderKind kind) = 0;
  // Options removed in setup: their numbers, and forgetting them once their variables are gone.
  virtual size_t DeletedCount(OrderKind kind) = 0;
  virtual uint16_t DeletedNumber(OrderKind kind, size_t position) = 0;
  virtual void ForgetDeleted(OrderKind kind) = 0;

  // LegacyDevOrder: stored from the cache entry (which keeps what is displayed), and fitted from the defaults.
  virtual base::Status SaveLegacyDevOrder(CacheEntry& entry) = 0;
  virtual base::Status ApplyDefaultLegacyDevOrder(const CacheEntry& defaults, CacheEntry& current) = 0;
  // The BBS group whose devices the legacy page shows, kept across a reload by its option number.
  virtual void RememberSelectedGroup() = 0;
  virtual void RestoreSelectedGroup() = 0;

  // Question callbacks: every callback question with an action, and one control's default action, whose
  // kUnsupported means the driver leaves the default to the engine.
  virtual void CallAllQuestionCallbacks(uint32_t action) = 0;
  virtual base::Status CallDefaultCallback(uint32_t control_index, uint32_t action) = 0;
};

class SaveActions {
 public:
  SaveActions(Engine& engine, SaveNeighbours& neighbours);

  // Writes every variable from the current values. kAborted when a no-submit check holds (nothing is written);
  // otherwise every variable is tried, and the first failure is returned. Empty entries, variables that are
  // never written back and write-protected ones are no failure.
  base::Status SaveChanges();
  // Asks the question when one is given, then saves; true when it saved.
  bool SaveEngineValues(const SaveQuestion* question);
  // "Save & reset": on success the values count as saved and setup ends with a reset.
  bool SaveValuesAndReset();
  // Discard: the stored values back in the cache, and the language of the last save (or of the entry to setup).
  // kAborted when asked and not answered yes.
  base::Status ReloadSavedValues(bool ask);
  bool ConfirmExitWithoutSave();
  // Loads the standard or the manufacturing defaults into the current values.
  void ApplyDefaults(const VariableCache& defaults, const SaveQuestion* question);
  void StoreUserDefaults();
  void ApplyUserDefaults();

  bool values_saved = false;
  uint8_t& reset_on_exit;  // the POST globals' flag, which the exit of setup reads
  bool loading_defaults = false;

 private:
  base::Status SaveOrder(OrderKind kind, VariableCache& cache, uint32_t index);
  base::Status DeleteRemovedOptions(OrderKind kind);
  base::Status WriteResetWord();

  Engine& engine_;
  SaveNeighbours& neighbours_;
  base::Buffer saved_language_;  // the language of the last save; empty: the one on entry
};

}  // namespace engine
