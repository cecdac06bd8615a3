// Starting boot options: the one routine that hands a device path to the firmware, and the ways in to it (an
// option by number, a firmware-volume file by GUID, a file path on every file system).
#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/support/device_path_builder.h"
#include "uefi/device_path.h"
#include "uefi/guid.h"

namespace engine {

class Engine;

enum class ReportFailure { kNo, kYes };

// Signals ready-to-boot, runs the boot hooks and loads and starts the image at the path, falling back to the
// default boot file of the path's file system. PostState is booting for the launch and restored afterwards.
base::Status LaunchBootOption(Engine& engine, base::Bytes path, base::Bytes optional_data, ReportFailure report);

// Boots the option with that number, with BootCurrent set while it runs; EFI_NOT_FOUND when there is none. `order`
// is what is left of the order being booted, from this option on (empty for BootNext): the legacy groups in it take
// the BBS priorities.
base::Status BootOptionByNumber(Engine& engine, uint16_t number, std::span<const uint16_t> order = {});

// Boots the n-th boot-menu entry in list order, with BootCurrent set and the boot-menu marker installed while it
// runs: EFI_NOT_FOUND without boot options, EFI_OUT_OF_RESOURCES when there is no n-th entry.
base::Status BootEntryByIndex(Engine& engine, uint16_t n);

// A firmware-volume file (the built-in shell) from each volume in turn until one starts.
base::Status BootFirmwareFile(Engine& engine, const uefi::Guid& file);
// The file path on each file system in turn until one starts.
base::Status BootRemovableMedia(Engine& engine, const char16_t* file_path);

// The full path of a short hard-drive path (one that starts at its partition node): the partition whose number,
// signature type and signature match, with the rest of the short path after it. Nothing when no partition matches.
base::Result<DevicePath> ExpandShortHddPath(base::Bytes short_path);
// For a path that starts with a USB class or USB WWID node: the file-system handle under a USB device that the node
// describes on which the default boot file loads. kNotFound for any other path or when none does.
base::Result<uefi::Handle> ExpandRemovableMediaPath(Engine& engine, base::Bytes path);

// Shown after a boot that the firmware refused for its signature; access denied counts for UEFI images.
enum class ViolationKind { kLegacy, kUefiImage };
void ShowSecureBootViolation(Engine& engine, base::Status status, ViolationKind kind);

// Closes the shell watch, the POST key timer and the POST key query, so that nothing points into an unloaded driver.
void StopBootWatches(Engine& engine);

inline constexpr uefi::Guid kBuiltInShellFile = uefi::MakeGuid("C57AD6B7-0515-40A8-9D21-551652854E37");
inline constexpr char16_t kDefaultBootFile[] = u"\\EFI\\BOOT\\BOOTX64.EFI";

}  // namespace engine
