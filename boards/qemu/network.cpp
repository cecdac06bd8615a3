#include "boards/qemu/network.h"

#include <array>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "uefi/firmware.h"
#include "uefi/ip4_config.h"
#include "uefi/simple_network.h"
#include "uefi/system_table.h"
#include "uefi/tcp4.h"

namespace board {
namespace {

constexpr uint32_t kStackAttributes = 0x7;  // non-volatile, boot and runtime access
constexpr size_t kStackSize = 8;
constexpr size_t kMostMarked = 4;

uefi::EfiStatus EFIAPI MarkerStart(uefi::Ip4Config*, uefi::Event, uefi::Event) { return base::kUnsupported.raw(); }
uefi::EfiStatus EFIAPI MarkerStop(uefi::Ip4Config*) { return base::kUnsupported.raw(); }
uefi::EfiStatus EFIAPI MarkerGetData(uefi::Ip4Config*, uint64_t*, uefi::Ip4IpConfigData*) {
  return base::kUnsupported.raw();
}

uefi::Ip4Config marker = {MarkerStart, MarkerStop, MarkerGetData};
std::array<uefi::Handle, kMostMarked> marked{};

}  // namespace

base::Result<bool> NetworkStack::Apply() {
  std::array<uint8_t, kStackSize> value{};
  uint64_t size = value.size();
  uint32_t attributes = 0;
  const base::Status read = uefi::ToStatus(
      uefi::Runtime().GetVariable(kNetworkStackVariable, &kNetworkStackVariableGuid, &attributes, &size, value.data()));
  if (read == base::kNotFound) {
    value = {};
    value[0] = Switches::Find(u"network_stack") == std::u16string_view(u"off") ? 0 : 1;
    TRY(base::Check(uefi::ToStatus(uefi::Runtime().SetVariable(kNetworkStackVariable, &kNetworkStackVariableGuid,
                                                               kStackAttributes, value.size(), value.data()))));
    LogLine("board").Text("seeded NetworkStackVar");
  } else if (read.IsError()) {
    return read;
  }
  const bool on = size >= 1 && value[0] == 1;
  if (!on) {
    auto handles = uefi::LocateHandles(uefi::SimpleNetwork::kGuid);
    if (handles) {
      for (uefi::Handle handle : handles->handles()) uefi::Boot().DisconnectController(handle, nullptr, nullptr);
    }
  }
  LogLine("board").Text(on ? "network stack on" : "network stack off");
  return on;
}

base::Result<void> Ip4ConfigMarker::Install() {
  auto handles = TRY(uefi::LocateHandles(uefi::Tcp4ServiceBinding::kGuid));
  size_t count = 0;
  for (uefi::Handle handle : handles.handles()) {
    if (count == kMostMarked) break;
    uefi::Handle target = handle;
    TRY(base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(&target, &uefi::Ip4Config::kGuid,
                                                                         uefi::InterfaceType::kNative, &marker))));
    marked[count++] = handle;
  }
  LogLine("board").Text("ip4 config marker on ").Decimal(count).Text(count == 1 ? " controller" : " controllers");
  return {};
}

void Ip4ConfigMarker::Uninstall() {
  for (uefi::Handle& handle : marked) {
    if (handle == nullptr) continue;
    uefi::Boot().UninstallProtocolInterface(handle, &uefi::Ip4Config::kGuid, &marker);
    handle = nullptr;
  }
}

}  // namespace board
