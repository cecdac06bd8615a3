// The boot-flow table: what the boot phase does for a pending start-up request. Other drivers (and resets) leave a
// value in BootFlow; the boot phase finds its row, runs its callback, may show a page of setup and decides whether
// setup may run, and after the boot options have failed the row says what comes next.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace engine {

class Engine;
struct BootFlowEntry;

using BootFlowCallback = base::Status (*)(Engine& engine, const BootFlowEntry& row);

struct BootFlowEntry {
  uint32_t flow;
  uint16_t page_class;  // 0: no page
  uint16_t page_subclass;
  uint16_t form_id;
  uint16_t message;  // engine string; 0: none
  uint16_t message_seconds;
  bool go_to_page;
  bool return_callback_status;
  bool fallback_not_started;
  bool try_removable_and_shell;
  bool no_setup;
  BootFlowCallback callback;
};

std::span<const BootFlowEntry> BootFlowTable();

// The row of the current boot-flow value runs: EFI_UNSUPPORTED for a row that keeps the callback's status to
// itself, EFI_NOT_STARTED for a row that allows no setup.
base::Status RunBootFlowEntry(Engine& engine);
// After every option failed: EFI_NOT_STARTED sends the boot phase round again, anything else ends it in setup.
base::Status RunBootFlowFallback(Engine& engine);

// Requests setup on the first page that the row names.
void SelectBootFlowPage(Engine& engine, const BootFlowEntry& row);

// The page that a boot-flow row asked for, which setup opens first; kNoBootFlowPage when none.
inline constexpr uint32_t kNoBootFlowPage = 0xFFFFFFFF;
uint32_t BootFlowPageIndex();

}  // namespace engine
