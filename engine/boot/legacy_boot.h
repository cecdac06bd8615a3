// Booting legacy (BBS) devices: the BBS table's boot priorities set from LegacyDevOrder before a legacy boot, the
// boot itself through the Legacy BIOS, and the retry of the other devices of a group when it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/boot/legacy_groups.h"
#include "uefi/legacy_bios.h"

namespace engine {

class Engine;
struct BootOptionRecord;
struct BbsDevice;

// How a group's enabled devices take the next priorities: in a boot by number every one that has not been given
// the first place or barred; in a boot of one device only the ones still unprioritized.
enum class PriorityClaim { kUnlessFirstOrBarred, kOnlyUnprioritized };

// Step one of every legacy boot: each entry that is not barred, lowest or ignored becomes unprioritized.
void ResetBbsPriorities(std::span<uefi::BbsTableEntry> table);
// The devices of an option that its group does not list may not boot; the group's enabled devices take the
// priorities from `next` on, in group order. Indexes past the table are passed over.
void PrioritizeBbsGroup(std::span<uefi::BbsTableEntry> table, const LegacyGroup& group,
                        std::span<const BbsDevice> devices, PriorityClaim claim, uint16_t& next);

// Before a legacy boot by number: the groups of the legacy options among the first `count` numbers of `order` take
// the priorities in that order; with no order the record's own group alone.
base::Status SetBbsPrioritiesForBoot(Engine& engine, const BootOptionRecord& record, std::span<const uint16_t> order);
// Before a boot of one device of a legacy option: that device first, then the other legacy options' groups in
// BootOrder order.
base::Status SetBbsPrioritiesForDevice(Engine& engine, const BootOptionRecord& record, size_t position);

// Hands a legacy path to the Legacy BIOS; returns only when the device did not boot.
base::Status LaunchLegacyDevice(Engine& engine, base::Bytes path);

// Hook handler for a legacy boot that returned: the option in BootCurrent is booted once more for each further
// device of its group.
uint64_t RetryLegacyGroup(Engine& engine, uint64_t, uint64_t);

// With no option left at the user's access level, the Legacy BIOS boots whatever it finds.
void BootAnyLegacyDevice();

}  // namespace engine
