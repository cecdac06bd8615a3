#include "engine/hooks/hook_table.h"

namespace engine {

uint64_t EmptyHookRoutine(Engine&, uint64_t, uint64_t) { return 0; }

std::optional<std::span<const HookHandler>> HookTable::Find(Hook hook) const {
  for (const HookGroup& group : groups_) {
    if (group.hook == hook) return group.handlers;
  }
  return std::nullopt;
}

void HookTable::CallWithArgs(Engine& engine, Hook hook, HookHandler fallback, uint64_t a, uint64_t b) const {
  const std::optional<std::span<const HookHandler>> handlers = Find(hook);
  if (!handlers) {
    if (fallback != nullptr) fallback(engine, a, b);
    return;
  }
  for (HookHandler handler : *handlers) handler(engine, a, b);
}

uint64_t HookTable::CallWithResult(Engine& engine, Hook hook, HookHandler fallback, uint64_t a) const {
  const std::optional<std::span<const HookHandler>> handlers = Find(hook);
  if (!handlers) return fallback != nullptr ? fallback(engine, a, 0) : 0;
  uint64_t result = 0;
  for (HookHandler handler : *handlers) result = handler(engine, a, 0);
  return result;
}

uint64_t HookTable::CallPasswordHook(Engine& engine, HookHandler fallback) const {
  const std::optional<std::span<const HookHandler>> handlers = Find(Hook::kPostPassword);
  if (!handlers) return fallback != nullptr ? fallback(engine, 0, 0) : 0;
  uint64_t result = 0;
  uint8_t low_bytes = 0;
  for (HookHandler handler : *handlers) {
    result = handler(engine, 0, 0);
    low_bytes |= static_cast<uint8_t>(result);
  }
  return (result & ~uint64_t{0xFF}) | low_bytes;
}

}  // namespace engine
