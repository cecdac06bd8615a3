// Signals: the engine tells other drivers of its progress by installing a protocol with no interface under a GUID
// of its own and at once uninstalling it; they notice through protocol notifications.
#pragma once

#include "uefi/guid.h"

namespace engine {

namespace signal {
inline constexpr uefi::Guid kBeforeCmosChecks = uefi::MakeGuid("FEF8E123-4A35-404C-9495-DCCE763711EF");
inline constexpr uefi::Guid kPostWaitBegins = uefi::MakeGuid("1CBFC9B6-7F1E-4E9E-801F-FBCE4D92A76D");
inline constexpr uefi::Guid kPostWaitEnded = uefi::MakeGuid("CAD40D6E-C871-4398-910D-2D74EE94711A");
inline constexpr uefi::Guid kSetupReturned = uefi::MakeGuid("03CCB061-CDA8-4C45-9609-ECDBCFD9E239");
inline constexpr uefi::Guid kFirstBootAttemptReturned = uefi::MakeGuid("C48D651C-9D0E-4CE7-AD39-EDD1AB836B30");
inline constexpr uefi::Guid kSetupEntry = uefi::MakeGuid("71202EEE-5F53-40D9-AB3D-9E0C26D96657");
inline constexpr uefi::Guid kBeforeBuiltInShell = uefi::MakeGuid("06449BC5-4494-4F8C-8773-1D2464C0E7EC");
inline constexpr uefi::Guid kBeforeSave = uefi::MakeGuid("F7AE935C-E0CF-42C6-A634-E92D73AEB107");
inline constexpr uefi::Guid kAfterSave = uefi::MakeGuid("D84BEFF0-159A-4B60-9AB9-AC5C474BD3B1");
inline constexpr uefi::Guid kBootOrderChanged = uefi::MakeGuid("1B6BC809-C986-4937-934F-1EA58622FE50");
inline constexpr uefi::Guid kPreviousValues = uefi::MakeGuid("AD138458-C1BF-4D2A-A806-6DFDA004024F");
inline constexpr uefi::Guid kDefaultsLoaded = uefi::MakeGuid("855FBEB3-0535-4A69-9B6C-2A90E5739707");
}  // namespace signal

// Always succeeds: a signal nobody listens to is not a failure.
void SignalGuidEvent(const uefi::Guid& guid);

}  // namespace engine
