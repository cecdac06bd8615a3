/*
 * Turns the switch's text into an action and hands it on as a single byte in a variable; a byte
 * that cannot be read or is out of range comes back as a halt.
 */
#include "boards/qemu/boot_target_action.h"

#include "uefi/firmware.h"

namespace board {
namespace {
constexpr char16_t kName[] = u"QuorBootTarget";
constexpr uint32_t kVolatile = 0x6;
}  // namespace

TargetAction ParseTargetAction(std::u16string_view value) {
  if (value == u"reset") return TargetAction::kReset;
  if (value == u"return") return TargetAction::kReturn;
  return TargetAction::kHalt;
}

void WriteTargetAction(TargetAction action) {
  const auto value = static_cast<uint8_t>(action);
  uefi::Runtime().SetVariable(kName, &kBoardVariableGuidForTarget, kVolatile, sizeof value, &value);
}

TargetAction ReadTargetAction() {
  uint8_t value = 0;
  uint64_t size = sizeof value;
  if (uefi::Runtime().GetVariable(kName, &kBoardVariableGuidForTarget, nullptr, &size, &value) != 0) {
    return TargetAction::kHalt;
  }
  // The bound is the last enumerator, 2, so a stored 3 halts; an action added after it must move
  // the bound.
  return value <= static_cast<uint8_t>(TargetAction::kReturn) ? static_cast<TargetAction>(value) : TargetAction::kHalt;
}

}  // namespace board
