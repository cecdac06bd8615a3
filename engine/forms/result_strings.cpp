#include "engine/forms/result_strings.h"

#include "engine/forms/expression_environment.h"

namespace engine {

void ResultStrings::BeginEvaluation() {
  for (Slot& slot : slots_) slot.taken = 0;
}

ResultStrings::Slot* ResultStrings::SlotFor(uefi::HiiHandle formset) {
  Slot* free = nullptr;
  for (Slot& slot : slots_) {
    if (slot.in_use && slot.formset == formset) return &slot;
    if (!slot.in_use && free == nullptr) free = &slot;
  }
  if (free != nullptr) {
    *free = Slot{};
    free->in_use = true;
    free->formset = formset;
  }
  return free;
}

base::Result<uint16_t> ResultStrings::Make(ExpressionEnvironment& environment, uefi::HiiHandle formset,
                                           base::Ucs2View text) {
  Slot* slot = SlotFor(formset);
  if (slot == nullptr) return base::kOutOfResources;
  if (slot->taken < slot->held) {
    uint16_t& id = slot->ids[slot->taken];
    // A package list registered again may have lost the string; a new one then takes its place.
    base::Result<uint16_t> reused = environment.SetString(formset, id, text);
    id = reused.ok() ? *reused : TRY(environment.SetString(formset, 0, text));
    ++slot->taken;
    return id;
  }
  if (slot->held == kStringsPerEvaluation) return base::kOutOfResources;
  const uint16_t id = TRY(environment.SetString(formset, 0, text));
  slot->ids[slot->held++] = id;
  slot->taken = slot->held;
  return id;
}

void ResultStrings::ForgetFormset(uefi::HiiHandle formset) {
  for (Slot& slot : slots_) {
    if (slot.in_use && slot.formset == formset) slot = Slot{};
  }
}

}  // namespace engine
