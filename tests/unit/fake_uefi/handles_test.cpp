// The protocol database rules that callers depend on: all-or-nothing multiple installs across the variadic
// ms_abi call, install notifications one handle at a time, open records per agent, longest device-path match.
#include <gtest/gtest.h>

#include <cstring>

#include "base/status.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"

namespace {

using test::FirmwareTest;
using Handles = FirmwareTest;

// Made-up protocol GUIDs that stand for no real interface, so nothing else in the firmware is
// found under them.
constexpr uefi::Guid kAlpha = uefi::MakeGuid("A0000000-0000-0000-0000-000000000001");
constexpr uefi::Guid kBeta = uefi::MakeGuid("B0000000-0000-0000-0000-000000000002");
// Only the addresses of these matter: the database hands interfaces back as opaque pointers and
// their values are never read.
int alpha_interface, beta_interface;

TEST_F(Handles, InstallMultipleIsAllOrNothing) {
  uefi::Handle handle = nullptr;
  // A null handle asks for a new one. The variadic list is made of GUID and interface pairs, and
  // the null after the last pair ends it.
  ASSERT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &kAlpha, &alpha_interface, &kBeta, &beta_interface,
                                                           nullptr),
            0u);
  EXPECT_EQ(firmware.handles().Find(handle, kBeta), &beta_interface);

  // Beta is already there: gamma, installed first, must not stay behind.
  constexpr uefi::Guid kGamma = uefi::MakeGuid("C0000000-0000-0000-0000-000000000003");
  // The same handle is passed again, so both pairs aim at a handle that already carries beta.
  // Gamma goes in, beta is refused as a duplicate, and gamma has to be taken out again.
  EXPECT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &kGamma, &alpha_interface, &kBeta, &beta_interface,
                                                           nullptr),
            base::kInvalidParameter.raw());
  EXPECT_EQ(firmware.handles().Find(handle, kGamma), nullptr);

  // These are the last two protocols on the handle, so removing them ends the handle itself.
  EXPECT_EQ(uefi::Boot().UninstallMultipleProtocolInterfaces(handle, &kAlpha, &alpha_interface, &kBeta, &beta_interface,
                                                             nullptr),
            0u);
  EXPECT_FALSE(firmware.handles().IsHandle(handle)) << "a handle without protocols is gone";
}

TEST_F(Handles, UninstallMultipleRestoresWhatItRemovedOnFailure) {
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &kAlpha, &alpha_interface, nullptr), 0u);
  // Alpha matches and is removed first, then beta turns out not to be installed. The failure must
  // put alpha back with the interface it had.
  EXPECT_EQ(uefi::Boot().UninstallMultipleProtocolInterfaces(handle, &kAlpha, &alpha_interface, &kBeta, &beta_interface,
                                                             nullptr),
            base::kInvalidParameter.raw());
  EXPECT_EQ(firmware.handles().Find(handle, kAlpha), &alpha_interface);
  // Alpha is on the handle, but with another interface pointer, and an uninstall must name both
  // correctly.
  EXPECT_EQ(uefi::Boot().UninstallProtocolInterface(handle, &kAlpha, &beta_interface), base::kNotFound.raw())
      << "the interface must match";
}

// Carries state between a test and its notify function through the event's context. It must stay
// alive until the event is closed, and the registration must be filled in before the first signal.
struct Seen {
  int signals = 0;
  void* registration = nullptr;
  std::vector<uefi::Handle> handles;
};
// Signals given while the event is pending merge into one run, so a single run may have several
// new handles to collect. It keeps asking until the call fails, which is how the end is reported;
// stopping after one handle would lose the others.
void EFIAPI TakeNewHandles(uefi::Event, void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->signals;
  for (;;) {
    uefi::Handle* buffer = nullptr;
    uint64_t count = 0;
    // This search goes by the registration alone, so no protocol GUID is passed.
    if (uefi::Boot().LocateHandleBuffer(uefi::LocateSearch::kByRegisterNotify, nullptr, seen->registration, &count,
                                        &buffer) != 0) {
      return;
    }
    EXPECT_EQ(count, 1u) << "one handle per call";
    seen->handles.push_back(buffer[0]);
    // The buffer comes from the pool and belongs to the caller, once for each round of the loop.
    uefi::Boot().FreePool(buffer);
  }
}

// A registration walks the protocol's instances from the first one installed: the signal given at once after
// registering finds those that were there before, as callers on the platform rely on.
TEST_F(Handles, RegisterNotifyReportsEveryInstanceOnceInInstallOrder) {
  // Installed before there is any registration, to show that older instances are reported too.
  uefi::Handle earlier = nullptr;
  uefi::Boot().InstallProtocolInterface(&earlier, &kAlpha, uefi::InterfaceType::kNative, &alpha_interface);
  Seen seen;
  uefi::Event event = nullptr;
  // The context is handed over while its registration is still null. This works because nothing
  // signals the event before the registration is made.
  ASSERT_EQ(uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, TakeNewHandles, &seen, &event), 0u);
  ASSERT_EQ(uefi::Boot().RegisterProtocolNotify(&kAlpha, event, &seen.registration), 0u);
  EXPECT_EQ(seen.signals, 0) << "registering signals nothing";
  // Runs the notify at once, as the TPL is at application level; this is the first of the two
  // signals counted below.
  uefi::Boot().SignalEvent(event);
  EXPECT_EQ(seen.handles, (std::vector<uefi::Handle>{earlier}));

  uefi::Handle first = nullptr, second = nullptr;
  // Holding the notify's own level lets both installs happen before it can run. The restore then
  // gives one run that collects two handles, so the count goes from 1 to 2 while the list grows
  // from one to three.
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplCallback);
  uefi::Boot().InstallProtocolInterface(&first, &kAlpha, uefi::InterfaceType::kNative, &alpha_interface);
  uefi::Boot().InstallProtocolInterface(&second, &kAlpha, uefi::InterfaceType::kNative, &alpha_interface);
  uefi::Boot().RestoreTPL(old);
  EXPECT_EQ(seen.handles, (std::vector<uefi::Handle>{earlier, first, second}));
  EXPECT_EQ(seen.signals, 2) << "the second install signalled while the first was pending";

  void* interface = nullptr;
  // Three instances are installed, but the notify has already taken them all through this
  // registration, so there is no new one to give.
  EXPECT_EQ(uefi::Boot().LocateProtocol(&kAlpha, seen.registration, &interface), base::kNotFound.raw())
      << "LocateProtocol shares the registration's place";
  int other_interface;
  // Swaps the interface on the same handle and signals the event, which runs the notify inside
  // this call.
  uefi::Boot().ReinstallProtocolInterface(first, &kAlpha, &alpha_interface, &other_interface);
  EXPECT_EQ(seen.handles.back(), first) << "a reinstall is seen again";

  // The event goes first, since its context points at a local of this test.
  ASSERT_EQ(uefi::Boot().CloseEvent(event), 0u);
  uefi::Boot().UninstallProtocolInterface(earlier, &kAlpha, &alpha_interface);
  // After the reinstall this handle carries the new interface, and the uninstall has to name that
  // one.
  uefi::Boot().UninstallProtocolInterface(first, &kAlpha, &other_interface);
  uefi::Boot().UninstallProtocolInterface(second, &kAlpha, &alpha_interface);
}

TEST_F(Handles, OpenByDriverIsExclusiveToItsAgentAndBlocksUninstall) {
  uefi::Handle device = nullptr;
  uefi::Boot().InstallProtocolInterface(&device, &kAlpha, uefi::InterfaceType::kNative, &alpha_interface);
  uefi::Handle driver = firmware.image();
  uefi::Handle other = firmware.core_handle();
  void* interface = nullptr;
  // The fourth argument is the agent that opens and the fifth the controller it opens for. The
  // pair identifies the open record, and closing needs the same pair.
  EXPECT_EQ(uefi::Boot().OpenProtocol(device, &kAlpha, &interface, driver, device, uefi::kOpenByDriver), 0u);
  // The same agent asking again is told that it already has the protocol, while another agent is
  // denied.
  EXPECT_EQ(uefi::Boot().OpenProtocol(device, &kAlpha, &interface, driver, device, uefi::kOpenByDriver),
            base::kAlreadyStarted.raw());
  EXPECT_EQ(uefi::Boot().OpenProtocol(device, &kAlpha, &interface, other, device, uefi::kOpenByDriver),
            base::kAccessDenied.raw());
  // The driver's open record still stands, so the protocol cannot be removed from under it.
  EXPECT_EQ(uefi::Boot().UninstallProtocolInterface(device, &kAlpha, &alpha_interface), base::kAccessDenied.raw());
  // Beta is not on this handle. The open fails and the out pointer is null afterwards, so a caller
  // cannot go on with an old interface.
  EXPECT_EQ(uefi::Boot().OpenProtocol(device, &kBeta, &interface, driver, nullptr, uefi::kOpenGetProtocol),
            base::kUnsupported.raw());
  EXPECT_EQ(interface, nullptr);

  uefi::OpenProtocolInformationEntry* entries = nullptr;
  uint64_t count = 0;
  ASSERT_EQ(uefi::Boot().OpenProtocolInformation(device, &kAlpha, &entries, &count), 0u);
  // Only the first open left a record; the repeated and the refused ones added none.
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(entries[0].AgentHandle, driver);
  EXPECT_EQ(entries[0].Attributes, uefi::kOpenByDriver);
  uefi::Boot().FreePool(entries);

  // The first close removes the record, so a second one finds nothing, and the uninstall refused
  // earlier now succeeds.
  EXPECT_EQ(uefi::Boot().CloseProtocol(device, &kAlpha, driver, device), 0u);
  EXPECT_EQ(uefi::Boot().CloseProtocol(device, &kAlpha, driver, device), base::kNotFound.raw());
  EXPECT_EQ(uefi::Boot().UninstallProtocolInterface(device, &kAlpha, &alpha_interface), 0u);
}

TEST_F(Handles, LocateDevicePathTakesTheLongestMatchingPrefix) {
  // PciRoot(0) and PciRoot(0)/Pci(1,0); the wanted path goes one node deeper.
  std::vector<uint8_t> root = test::Hex("02010c00 d041030a 00000000 7fff0400");
  // The first node has 12 bytes, the PCI node 6 and the end node 4. Both this path and the shorter
  // one are prefixes of the wanted path, so the search has a real choice.
  std::vector<uint8_t> bridge = test::Hex("02010c00 d041030a 00000000 01010600 0001 7fff0400");
  std::vector<uint8_t> wanted = test::Hex("02010c00 d041030a 00000000 01010600 0001 01010600 0000 7fff0400");
  uefi::Handle root_handle = nullptr, bridge_handle = nullptr;
  // The device path interface is the vector's own buffer, so the uninstall at the end passes the
  // same pointer.
  uefi::Boot().InstallMultipleProtocolInterfaces(&root_handle, &uefi::DevicePathNode::kGuid, root.data(), &kAlpha,
                                                 &alpha_interface, nullptr);
  uefi::Boot().InstallMultipleProtocolInterfaces(&bridge_handle, &uefi::DevicePathNode::kGuid, bridge.data(), &kAlpha,
                                                 &alpha_interface, nullptr);
  // The path pointer is both input and output: the search moves it past the nodes that matched.
  // The matched part is 12 + 6 = 18 bytes, which leaves the last PCI node and the end node.
  auto* path = reinterpret_cast<uefi::DevicePathNode*>(wanted.data());
  uefi::Handle found = nullptr;
  ASSERT_EQ(uefi::Boot().LocateDevicePath(&kAlpha, &path, &found), 0u);
  EXPECT_EQ(found, bridge_handle);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(path) - wanted.data(), 18) << "the rest starts after the matched nodes";

  uefi::Handle duplicate = nullptr;
  // A device path names one handle only, so installing the bridge's path on a new handle is
  // refused.
  EXPECT_EQ(
      uefi::Boot().InstallMultipleProtocolInterfaces(&duplicate, &uefi::DevicePathNode::kGuid, bridge.data(), nullptr),
      base::kAlreadyStarted.raw());
  uefi::Boot().UninstallMultipleProtocolInterfaces(root_handle, &uefi::DevicePathNode::kGuid, root.data(), &kAlpha,
                                                   &alpha_interface, nullptr);
  uefi::Boot().UninstallMultipleProtocolInterfaces(bridge_handle, &uefi::DevicePathNode::kGuid, bridge.data(), &kAlpha,
                                                   &alpha_interface, nullptr);
}

TEST_F(Handles, LocateHandleReportsTheSizeItNeeds) {
  // Zero room and no buffer ask only for the size, which comes back in bytes and not as a count of
  // handles.
  uint64_t size = 0;
  EXPECT_EQ(uefi::Boot().LocateHandle(uefi::LocateSearch::kByProtocol, &uefi::SimpleTextOutput::kGuid, nullptr, &size,
                                      nullptr),
            base::kBufferTooSmall.raw());
  EXPECT_EQ(size, 2 * sizeof(uefi::Handle)) << "console out and standard error";
  // Nothing carries beta, and that is reported in place of a size.
  EXPECT_EQ(uefi::Boot().LocateHandle(uefi::LocateSearch::kByProtocol, &kBeta, nullptr, &size, nullptr),
            base::kNotFound.raw());
}

TEST(Firmware, LeaksAndBadFreesAreSeen) {
  // Uses a firmware of its own instead of the fixture; constructing it is enough for the Boot
  // calls below to reach it.
  fake::Firmware firmware;
  void* block = nullptr;
  ASSERT_EQ(uefi::Boot().AllocatePool(uefi::MemoryType::kBootServicesData, 24, &block), 0u);
  ASSERT_EQ(firmware.pool().Live().size(), 1u);
  EXPECT_EQ(firmware.pool().Live()[0].size, 24u);
  int local = 0;
  // The address of a local never came from the pool. The free is refused with a status and also
  // recorded as a fault.
  EXPECT_EQ(uefi::Boot().FreePool(&local), base::kInvalidParameter.raw());
  EXPECT_EQ(firmware.faults().size(), 1u);
  EXPECT_EQ(uefi::Boot().FreePool(block), 0u);
  EXPECT_TRUE(firmware.pool().Live().empty());

  // Counting starts at this call: the first allocation after it succeeds and the second gives
  // null.
  firmware.pool().FailNth(2);
  void* first = uefi::PoolAllocate(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(uefi::PoolAllocate(8), nullptr);
  uefi::PoolFree(first);
}

TEST(Firmware, BindsItsTablesAndChecksumsThem) {
  fake::Firmware firmware;
  EXPECT_EQ(uefi::Fw().system, firmware.system());
  EXPECT_EQ(uefi::Fw().image, firmware.image());
  EXPECT_NE(uefi::Fw().system->ConsoleInHandle, uefi::Fw().system->ConsoleOutHandle);
  uefi::SystemTable copy = *firmware.system();
  // The checksum is taken with its own field set to zero. The work is done on a copy so that the
  // live table stays intact.
  copy.Hdr.Crc32 = 0;
  EXPECT_EQ(fake::Crc32(&copy, sizeof copy), firmware.system()->Hdr.Crc32);
  // This is the well-known check value of the standard CRC-32 for these nine digits, so it tests
  // the function apart from the table.
  EXPECT_EQ(fake::Crc32("123456789", 9), 0xCBF43926u);
}

}  // namespace
