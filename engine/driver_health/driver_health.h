// Driver health: the drivers that report the health of their controllers, the controllers of the driver the setup
// page opened, one line each, and what choosing a line does: the driver's messages, a repair, its configuration
// form, a reconnect or a reboot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "base/text.h"
#include "uefi/device_path.h"
#include "uefi/driver_health.h"
#include "uefi/types.h"

namespace engine {

class Engine;
struct SetupControl;

inline constexpr uefi::Guid kDriverHealthCountGuid = uefi::MakeGuid("58279C2D-FB19-466E-B42E-CD437016DC25");
inline constexpr char16_t kDriverHealthCountName[] = u"DrvHealthCtrlCnt";
// The number of drivers with Driver Health (u16), counted when the setup page lists them.
inline constexpr uefi::Guid kDriverHealthDriversGuid = uefi::MakeGuid("6A1C4E2B-8F37-4D59-B0A4-3E9D27C58F11");
inline constexpr char16_t kDriverHealthDriversName[] = u"DrvHealthDrvCnt";
// At most this many of a driver's messages go into one box.
inline constexpr size_t kMostHealthMessages = 15;

struct DriverHealthNode {
  uefi::Handle controller = nullptr;
  uefi::Handle child = nullptr;  // null: the controller itself
  uefi::HealthStatus status = uefi::HealthStatus::kHealthy;
};

struct DriverHealthState {
  std::vector<DriverHealthNode> nodes;
  uefi::Handle driver = nullptr;
  uefi::DriverHealth* health = nullptr;
};

// The fixed text of a status; empty for a status that the protocol does not define.
const char16_t* DriverHealthStatusText(uefi::HealthStatus status);

// "name     status" for the n-th driver with Driver Health; kNotFound past the last.
base::Result<base::Text> GetDriverHealthName(Engine& engine, size_t n);
// Counts the drivers with Driver Health into DrvHealthDrvCnt; the write's status.
base::Status WriteDriverHealthCount();
// The controllers of the n-th driver; their count goes to DrvHealthCtrlCnt, whose write status is returned.
base::Status RebuildDriverHealthList(Engine& engine, size_t n);
size_t CollectDriverHealthNodes(Engine& engine, size_t n);
// "name     status" of a node, its status read again; kNotFound when the driver no longer answers.
base::Result<base::Text> GetControllerHealthName(Engine& engine, DriverHealthNode& node);
// Joins at most kMostHealthMessages messages into one box titled "Driver Health"; nothing without a text.
void ShowDriverHealthMessages(Engine& engine, const uefi::HealthMessage* messages);
// Acts on the n-th node's status; control is the setup control of its line (it may be pointed at the driver's
// configuration form).
void ProcessDriverHealthNode(Engine& engine, SetupControl* control, size_t n);

// A boot device that failed to load: when a driver with Driver Health manages the device the path leads to and
// reports that it needs repair, the repair runs. Success only when the device is healthy afterwards; kUnsupported
// otherwise (no such driver, a failed repair, or health still wanting).
base::Status RepairDeviceDriver(const uefi::DevicePathNode* path);

}  // namespace engine
