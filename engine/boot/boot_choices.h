// The choices of the order questions: setup shows BootOrder and DriverOrder as one one-of question per position,
// whose choices are no driver's forms but the engine's own, written at run time into the control's own copy of its
// opcodes: one per option, named by its description, and a last "Disabled" whose value is the placeholder number.
#pragma once

#include <cstdint>
#include <span>

#include "base/list.h"
#include "base/result.h"
#include "uefi/hii.h"

namespace engine {

class Engine;
class FormControl;

struct OptionChoice {
  uint16_t text = 0;
  uint64_t value = 0;
};

// Writes the choices behind the control's question opcode, each a copy of the question's first ONE_OF_OPTION with
// its text, value and flags (0x11 for the one at `default_position`, else 0x01), then an END. The control keeps its
// opcodes when there is no option to copy or its copy cannot be made.
base::Status WriteGeneratedChoices(Engine& engine, FormControl& control, std::span<const OptionChoice> choices,
                                   uint16_t default_position);

// The language question's choices: one per language of the engine's list, named in the engine's own package, whose
// value is the language's index; the control's prompt and help move into the engine's package with it.
base::Status BuildLanguageChoices(Engine& engine, FormControl& control);

enum class ChoiceList : uint8_t { kBoot, kDriver };

class BootChoices {
 public:
  explicit BootChoices(Engine& engine) : engine_(engine) {}

  // The order question's choices: every option of the list in order, then "Disabled".
  base::Status BuildOptionChoices(ChoiceList list, FormControl& control, uint16_t default_position);
  // A legacy-device priority question's choices: every device of the selected legacy option's group, named as a
  // new string, whose value is its BBS index, then "Disabled". A one-of question is moved to address the group's
  // words inside LegacyDevOrder.
  base::Status BuildBbsDeviceChoices(FormControl& control, uint16_t default_position);
  // The string of an option's name in a formset. For the formset that last built choices the id is kept while no
  // setting has changed, and its text follows a renamed option; otherwise the name is added as a new string.
  base::Result<uint16_t> GetOptionStringId(ChoiceList list, uefi::HiiHandle formset, size_t index);

 private:
  struct Cache {
    uefi::HiiHandle page = nullptr;
    base::List<uint16_t> ids;  // per option; 0xFFFF: none
  };
  Cache& CacheOf(ChoiceList list) { return list == ChoiceList::kBoot ? boot_ : driver_; }

  Engine& engine_;
  Cache boot_;
  Cache driver_;
};

}  // namespace engine
