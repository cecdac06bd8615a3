// The strings that expressions make (TO_STRING, CATENATE, MID and the like). Each formset keeps a small set of
// string ids for them: an evaluation takes them in turn and gives them new text, and only when one evaluation needs
// more strings than any before it is a string added to the formset's package list. Repeated evaluation therefore
// adds no strings; an id handed out holds its text until a later evaluation reuses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "base/ucs2.h"
#include "uefi/hii.h"

namespace engine {

class ExpressionEnvironment;

class ResultStrings {
 public:
  static constexpr size_t kFormsets = 64;
  static constexpr size_t kStringsPerEvaluation = 32;

  // A new evaluation starts: every id held may be reused.
  void BeginEvaluation();
  // A string of the formset holding the text. kOutOfResources when one evaluation asks for more strings than the
  // set holds, or more formsets make strings than there are slots.
  base::Result<uint16_t> Make(ExpressionEnvironment& environment, uefi::HiiHandle formset, base::Ucs2View text);
  // The formset went away; its slot is freed.
  void ForgetFormset(uefi::HiiHandle formset);

 private:
  struct Slot {
    bool in_use = false;
    uefi::HiiHandle formset = nullptr;
    uint16_t ids[kStringsPerEvaluation] = {};
    uint8_t held = 0;
    uint8_t taken = 0;  // by the running evaluation
  };
  Slot* SlotFor(uefi::HiiHandle formset);

  Slot slots_[kFormsets];
};

}  // namespace engine
