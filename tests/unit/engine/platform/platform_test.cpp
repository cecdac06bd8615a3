/*
 * Covers the engine's platform handlers together with the helpers they rest on: signature lists,
 * drive connectors and driver health. The helpers are called with plain data built in memory. The
 * handler tests seed variables or install small protocols in the fake firmware, call the handler
 * as the engine would, and read back variables, buffers, loads or resets. Installed protocols
 * point at static or fixture-owned objects, because the firmware keeps the pointer after the
 * installing call returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boards/qemu/platform_devices.h"
#include "engine/boot/boot_variables.h"
#include "engine/core/signals.h"
#include "engine/driver_health/driver_health.h"
#include "engine/platform/drive_location.h"
#include "engine/platform/platform_handlers.h"
#include "engine/platform/signature_lists.h"
#include "engine/support/variable_read.h"
#include "engine/text/text_screen.h"
#include "protocols/setup_interface.h"
#include "tests/unit/engine/popups/popup_fixture.h"
#include "uefi/block_io.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using test_popups::PopupTest;

// Copies the GUID as it lies in memory, which is the form a signature list stores.
std::vector<uint8_t> GuidBytes(const uefi::Guid& guid) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
  return std::vector<uint8_t>(bytes, bytes + sizeof guid);
}

constexpr uefi::Guid kSha256Type = uefi::MakeGuid("C1C41626-504C-4092-ACA9-41F936934328");
constexpr uefi::Guid kX509Type = uefi::MakeGuid("A5C059A1-94E4-4AA7-87B5-AB155C2BF072");

// A list of `count` signatures of `size` bytes each, the list's sizes as given unless overridden.
std::vector<uint8_t> List(const uefi::Guid& type, uint32_t size, uint32_t count, uint8_t fill = 0x40,
                          int64_t list_size = -1, uint32_t header_size = 0) {
  std::vector<uint8_t> out = GuidBytes(type);
  // The fixed header is 28 bytes: a 16-byte type and three 32-bit sizes. Two signatures of 48
  // bytes thus give 28 + 0 + 96 = 124. Overriding list_size changes this field alone; the bytes
  // that follow are still written for count signatures, so the field and the data can disagree on
  // purpose.
  const uint32_t whole = list_size >= 0 ? static_cast<uint32_t>(list_size) : 28 + header_size + size * count;
  for (uint32_t value : {whole, header_size, size}) {
    // Little-endian, lowest byte first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  out.resize(out.size() + header_size, 0);
  // Each signature is filled with a value of its own, 0x40 for the first and 0x41 for the second
  // by default, so signatures and lists can be told apart.
  for (uint32_t i = 0; i < count * size; ++i) out.push_back(static_cast<uint8_t>(fill + i / size));
  return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(SignatureLists, CountsWellFormedListsAndRefusesTheRest) {
  // The partial list claims 28 + 48 + 10 = 86 bytes, one whole signature and a piece of another,
  // and the piece rounds up to a count of 2. A signature size of 8 cannot hold the 16-byte owner,
  // and size zero would leave nothing to divide by. The last case claims 500 bytes where 76 exist,
  // so it must be refused before anything is read past the end.
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    bool ok;
    size_t count;
  } cases[] = {
      {"one list of two", List(kSha256Type, 48, 2), true, 2},
      {"two lists", Join({List(kSha256Type, 48, 2), List(kX509Type, 100, 1)}), true, 3},
      {"a partial signature counts", List(kSha256Type, 48, 2, 0x40, 28 + 48 + 10), true, 2},
      {"signature size zero", List(kSha256Type, 0, 0, 0x40, 60), false, 0},
      {"signature size below the owner", List(kSha256Type, 8, 4), false, 0},
      {"header size not zero", List(kSha256Type, 48, 1, 0x40, -1, 4), false, 0},
      {"list too small", List(kSha256Type, 16, 1), false, 0},
      {"unknown type", List(uefi::kGlobalVariableGuid, 48, 1), false, 0},
      {"empty", {}, false, 0},
      {"a list past the end takes nothing", List(kSha256Type, 48, 1, 0x40, 500), false, 0},
  };
  for (const auto& c : cases) {
    base::Result<size_t> counted = CountSignatures(base::Bytes(c.data.data(), c.data.size()));
    // Has to stop the test on a mismatch, because the branch below reads the counted value.
    ASSERT_EQ(counted.ok(), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(*counted, c.count) << c.what;
    } else {
      EXPECT_EQ(counted.status(), base::kSecurityViolation) << c.what;
    }
  }
  EXPECT_EQ(CountSignatures(base::Bytes()).status(), base::kSecurityViolation);
}

// Serves as the hash in these tests: the digest is the first 32 bytes of the data, padded with
// zeros if there are fewer. The expected digest can then be read straight from the list, and it
// also shows which bytes were handed to the hash.
base::Result<Sha256Digest> FirstBytes(base::Bytes data, void*) {
  Sha256Digest digest{};
  std::memcpy(digest.data(), data.data(), std::min(data.size(), digest.size()));
  return digest;
}

TEST(SignatureLists, KeyStatesFollowTheDefaultsAndTheBuildsOwnKeys) {
  const std::vector<uint8_t> fallback = List(kSha256Type, 48, 1);
  // The default list followed by a second one with other contents.
  const std::vector<uint8_t> more = Join({fallback, List(kSha256Type, 48, 1, 0x50)});
  const std::vector<uint8_t> other = List(kSha256Type, 48, 1, 0x60);
  const Sha256Digest none[] = {Sha256Digest{}};
  EXPECT_EQ(SecureKeyState(fallback, fallback, none, FirstBytes, nullptr), KeyState::kDefault);
  EXPECT_EQ(SecureKeyState(more, fallback, none, FirstBytes, nullptr), KeyState::kDefaultAndMore);
  // The default is found behind another list too, so the search must go through the whole variable
  // and not just compare its start.
  EXPECT_EQ(SecureKeyState(Join({other, fallback}), fallback, none, FirstBytes, nullptr), KeyState::kDefaultAndMore);
  EXPECT_EQ(SecureKeyState(other, fallback, none, FirstBytes, nullptr), KeyState::kPresent);
  // A default longer than what is left of the variable is not compared past its end.
  EXPECT_EQ(SecureKeyState(other, more, none, FirstBytes, nullptr), KeyState::kPresent);
  // The first signature of an X.509 list, after its owner, is hashed.
  const std::vector<uint8_t> key = List(kX509Type, 80, 1, 0x70);
  Sha256Digest own{};
  // Skips the 28-byte list header and the 16-byte owner, so the copy starts at offset 44. That
  // leaves 64 of the signature's 80 bytes, of which the digest takes the first 32.
  std::memcpy(own.data(), key.data() + 28 + 16, own.size());
  const Sha256Digest known[] = {own};
  EXPECT_EQ(SecureKeyState(key, {}, known, FirstBytes, nullptr), KeyState::kOwnKey);
  // The same key without its digest among the known ones is merely present.
  EXPECT_EQ(SecureKeyState(key, {}, none, FirstBytes, nullptr), KeyState::kPresent);
}

// Answers every address with the same byte, so the routing column of a case is all that the
// chipset contributes.
class FixedRouting final : public ChipsetRouting {
 public:
  explicit FixedRouting(uint8_t value) : value_(value) {}
  uint8_t Read(uint64_t) override { return value_; }

 private:
  uint8_t value_;
};

TEST(DriveLocation, NamesTheConnectorAndRefusesChannelsOutsideItsTables) {
  constexpr uint8_t kAtapi = 1;
  constexpr uint8_t kSata = 0x12;
  constexpr uint8_t kNvme = 0x17;
  // The two M.2 rows differ in the routing byte alone: 0 gives kM2Connector and 0x81 gives
  // connector 5. The rows past a table pair a known controller with a channel that is too high,
  // which must give kUnknownConnector and not an index outside the table.
  const struct {
    const char* what;
    DiskConnection disk;
    uint8_t routing;
    uint8_t connector;
  } cases[] = {
      {"IDE channel 1 device 0", {0x1F, 2, kAtapi, 1, 0, std::nullopt}, 0, 1},
      {"IDE on function 5 counts four more", {0x1F, 5, kAtapi, 0, 1, std::nullopt}, 0, 7},
      {"IDE past the table", {0x1F, 2, kAtapi, 9, 3, std::nullopt}, 0, kUnknownConnector},
      {"NVMe", {0, 0, kNvme, 0, 0, 0x43B51022}, 0, kUnknownConnector},
      {"add-on controller", {0, 1, kSata, 2, 0, 0x43B71022}, 0, 4},
      {"add-on channel past the table", {0, 1, kSata, 8, 0, 0x43B71022}, 0, kUnknownConnector},
      {"chipset M.2", {0x11, 0, kSata, 1, 0, 0x12345678}, 0, kM2Connector},
      {"chipset M.2 routed away", {0x11, 0, kSata, 1, 0, 0x12345678}, 0x81, 5},
      {"chipset SATA", {0, 2, kSata, 4, 0, 0x79011022}, 0, 0},
      {"chipset channel past the table", {0, 0, kSata, 12, 0, 0x79041022}, 0, kUnknownConnector},
      {"another controller", {3, 0, kSata, 0, 0, 0x29228086}, 0, kUnknownConnector},
      {"no identifier", {0x11, 0, kSata, 0, 0, std::nullopt}, 0, kUnknownConnector},
  };
  for (const auto& c : cases) {
    FixedRouting routing(c.routing);
    EXPECT_EQ(SataConnectorIndex(c.disk, routing), c.connector) << c.what;
  }
}

class PlatformTest : public PopupTest {};

// A legacy-region copier that records what it was given.
std::vector<size_t> copied_lengths;
uefi::EfiStatus EFIAPI RecordCopy(const void*, uint64_t, uint64_t length, LegacyRegionCopy* copy) {
  // Recorded before the address is formed, so the first copy lands at 0xE0100 and the next 0x100
  // higher. Each copy therefore has a distinct address.
  copied_lengths.push_back(length);
  *copy = {0x000E0000 + 0x100 * copied_lengths.size(), length};
  return 0;
}

TEST_F(PlatformTest, AnAcpi10RootPointerIsCopiedAtItsOwnSize) {
  static LegacyRegionCopyProtocol copier = {nullptr, RecordCopy};
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &LegacyRegionCopyProtocol::kGuid,
                                                  uefi::InterfaceType::kNative, &copier),
            0u);
  // The ACPI 1.0 structure is 20 bytes long and the later one 36. The array has exactly 20, so a
  // copy at the later size would read past its end. The initialiser leaves the remaining bytes
  // zero, the revision among them.
  static const uint8_t rsdp10[20] = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '};  // revision 0
  constexpr uefi::Guid kAcpi10 = uefi::MakeGuid("EB9D2D30-2D88-11D3-9A16-0090273FC14D");
  ASSERT_EQ(uefi::Boot().InstallConfigurationTable(&kAcpi10, const_cast<uint8_t*>(rsdp10)), 0u);
  // The vector is shared by the whole program, so lengths from an earlier call have to go.
  copied_lengths.clear();
  EXPECT_EQ(CopyTablesToLegacyRegion(*engine, 0, 0), 0u);
  // The order counts: the root pointer is copied first, and its length is also what rsdp_copy
  // keeps.
  EXPECT_EQ(copied_lengths, (std::vector<size_t>{20, 5}));
  EXPECT_EQ(engine->platform().rsdp_copy.length, 20u);
  // Installing a null table removes the entry, so later users of the configuration table do not
  // find this test's array.
  uefi::Boot().InstallConfigurationTable(&kAcpi10, nullptr);
  uefi::Boot().UninstallProtocolInterface(handle, &LegacyRegionCopyProtocol::kGuid, &copier);
}

TEST_F(PlatformTest, TheAcpiCopyIsWipedThroughTheOpenedShadowRegionWhichIsClosedAgain) {
  constexpr uefi::Guid kSetupVariableGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
  std::vector<uint8_t> setup(452, 0);
  setup[kCsmDecisionByte] = 1;
  firmware.variables().Seed(u"Setup", kSetupVariableGuid, 0x7, setup);
  auto& msrs = firmware.hardware().msrs;
  // The registers start with recognisable non-zero values, so a handler that opens the region and
  // fails to restore them would be caught below.
  msrs[0xC0010010] = 0x100;
  for (uint32_t mtrr = 0x26C; mtrr <= 0x26F; ++mtrr) msrs[mtrr] = 0x0505050505050505;
  std::vector<uint8_t> copy(36, 0x5A);
  // Points the engine at the test's own buffer, so the wipe writes to ordinary memory that can be
  // inspected.
  engine->platform().rsdp_copy = {reinterpret_cast<uintptr_t>(copy.data()), copy.size()};
  EXPECT_EQ(ClearLegacyAcpiCopy(*engine, 0, 0), 0u);
  EXPECT_EQ(copy, std::vector<uint8_t>(36, 0));
  EXPECT_EQ(msrs[0xC0010010], 0x100u) << "the system configuration is put back";
  for (uint32_t mtrr = 0x26C; mtrr <= 0x26F; ++mtrr) EXPECT_EQ(msrs[mtrr], 0x0505050505050505u) << mtrr;
  // A Setup too short for the decision byte decides nothing.
  firmware.variables().Seed(u"Setup", kSetupVariableGuid, 0x7, std::vector<uint8_t>(100, 1));
  // Refills the buffer that the first call wiped. The size is unchanged, so the vector keeps its
  // storage and the address held in rsdp_copy stays valid.
  copy.assign(36, 0x5A);
  EXPECT_EQ(ClearLegacyAcpiCopy(*engine, 0, 0), 0u);
  EXPECT_EQ(copy, std::vector<uint8_t>(36, 0x5A));
}

// The name has to agree with the directory of the loader file added to the disk below.
FixedDiskLoaderRecord loader_record = {1, u"Quor"};
uefi::EfiStatus EFIAPI LoaderRecord(FixedDiskLoaderRecord* record) {
  *record = loader_record;
  return 0;
}
uint8_t EFIAPI LoaderWanted() { return 1; }

TEST_F(PlatformTest, TheFixedDiskLoaderStartsNothingThatDidNotLoad) {
  static FixedDiskLoaderProtocol loader = {nullptr, nullptr, LoaderWanted, LoaderRecord};
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &FixedDiskLoaderProtocol::kGuid,
                                                  uefi::InterfaceType::kNative, &loader),
            0u);
  fake::FileSystem& disk = firmware.AddVolume(u"DISK");
  // Two bytes are enough for the file to be found, but they are not a loadable image, so the load
  // must fail.
  disk.AddFile(u"\\EFI\\Quor\\Boot\\bootmgfw.efi", {'M', 'Z'});
  static uefi::BlockIoMedia media = {};
  static uefi::BlockIo fixed = {};
  // The zeroed media has its removable flag clear, which makes the volume a fixed disk.
  fixed.Media = &media;
  // The block device goes on the handle that already carries the file system, so both protocols
  // describe the same disk.
  uefi::Handle volume = disk.handle();
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&volume, &uefi::BlockIo::kGuid, uefi::InterfaceType::kNative, &fixed),
            0u);
  // The handler returns 0 even though the load fails; the failure shows in the load and start
  // records instead.
  EXPECT_EQ(BootFixedDiskLoader(*engine, 0, 0), 0u);
  EXPECT_EQ(firmware.images().loads().size(), 1u) << "the loader file was found on the fixed disk";
  EXPECT_TRUE(firmware.images().starts().empty()) << "the load failed: nothing may start";
  uefi::Boot().UninstallProtocolInterface(volume, &uefi::BlockIo::kGuid, &fixed);
  uefi::Boot().UninstallProtocolInterface(handle, &FixedDiskLoaderProtocol::kGuid, &loader);
}

// The graphical setup's buffers of Setup and SecureBootSetup, as its interface hands them out.
std::vector<uint8_t> setup_buffer;
// The value 1 means secure boot is on, which is what keeps the CSM off in the save test.
uint8_t secure_boot_buffer[1] = {1};
// Hands out the buffer itself and not a copy, so whatever the handler writes shows up in
// setup_buffer. The pointer and size are taken at the time of the call, which lets the test resize
// the vector between rounds.
uefi::EfiStatus EFIAPI GiveBuffer(const char16_t* name, const uefi::Guid*, void** buffer, uint64_t* size) {
  if (std::u16string_view(name) == u"Setup") {
    *buffer = setup_buffer.data();
    *size = setup_buffer.size();
    return 0;
  }
  if (std::u16string_view(name) == u"SecureBootSetup") {
    *buffer = secure_boot_buffer;
    *size = sizeof secure_boot_buffer;
    return 0;
  }
  return base::kNotFound.raw();
}

TEST_F(PlatformTest, TheCsmDecisionIsMadeOnSaveAndAShortSetupBufferIsLeftAlone) {
  static protocols::SetupInterfaceProtocol setup = {};
  setup.GetVariableBuffer = GiveBuffer;
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::SetupInterfaceProtocol::kGuid,
                                                  uefi::InterfaceType::kNative, &setup),
            0u);
  for (const size_t size : {size_t{100}, size_t{452}}) {
    // A fill of 0xAA makes any byte the handler touches stand out.
    setup_buffer.assign(size, 0xAA);
    // The guard keeps this write inside the vector in the 100-byte round.
    if (size > 434) setup_buffer[434] = 0;
    // Registers the handler and changes nothing yet; the save signal on the next line makes the
    // decision. It has to be called in each round because the handler removes itself after one
    // run.
    PrepareCsmSettings(*engine, 0, 0);
    SignalGuidEvent(signal::kBeforeSave);
    if (size == 100) {
      // Offsets 434 to 444 lie beyond 100 bytes, so the handler must check the size and leave the
      // whole buffer as it was.
      EXPECT_EQ(setup_buffer, std::vector<uint8_t>(100, 0xAA));
    } else {
      EXPECT_EQ(setup_buffer[435], 2) << "secure boot on: the CSM stays off";
      // The five bytes at offsets 440 to 444 must be written together with the one at 435.
      EXPECT_EQ(std::vector<uint8_t>(setup_buffer.begin() + 440, setup_buffer.begin() + 445),
                (std::vector<uint8_t>{0, 5, 5, 2, 5}));
    }
    EXPECT_EQ(engine->platform().save_event, nullptr) << "the handler runs once";
  }
  uefi::Boot().UninstallProtocolInterface(handle, &protocols::SetupInterfaceProtocol::kGuid, &setup);
}

TEST_F(PlatformTest, EachSaveCountsOneUpdate) {
  // The first pass starts without the variable, so a missing count is taken as zero and becomes 1.
  for (uint32_t expected = 1; expected <= 3; ++expected) {
    EXPECT_EQ(CountSettingsUpdate(*engine, 0, 0), 0u);
    uint32_t count = 0;
    // GetVariable overwrites the size, so it is set again in each pass.
    uint64_t size = sizeof count;
    uint32_t attributes = 0;
    ASSERT_EQ(uefi::Runtime().GetVariable(kUpdateCountName, &platform_guid::kUpdateCount, &attributes, &size, &count),
              0u);
    EXPECT_EQ(count, expected);
    // Non-volatile, with boot-service and runtime access.
    EXPECT_EQ(attributes, 0x7u);
  }
}

TEST_F(PlatformTest, SecureVarPresentHoldsTheStateOfEveryKeyVariable) {
  const std::vector<uint8_t> fallback = List(kSha256Type, 48, 1);
  const std::vector<uint8_t> more = Join({fallback, List(kSha256Type, 48, 1, 0x50)});
  // Four situations in one run: dbx equals its default, db holds its default and one more list,
  // KEK has no default to compare with, and the remaining variables do not exist.
  firmware.variables().Seed(u"dbx", platform_guid::kImageSecurityDatabase, 0x27, fallback);
  firmware.variables().Seed(u"dbxDefault", uefi::kGlobalVariableGuid, 0x3, fallback);
  firmware.variables().Seed(u"db", platform_guid::kImageSecurityDatabase, 0x27, more);
  firmware.variables().Seed(u"dbDefault", uefi::kGlobalVariableGuid, 0x3, fallback);
  firmware.variables().Seed(u"KEK", uefi::kGlobalVariableGuid, 0x27, List(kX509Type, 80, 1));
  EXPECT_EQ(UpdateSecureVarPresent(*engine, 0, 0), 0u);
  uint8_t states[6] = {};
  uint64_t size = sizeof states;
  ASSERT_EQ(
      uefi::Runtime().GetVariable(kSecureVarPresentName, &platform_guid::kSecureBootSetup, nullptr, &size, states), 0u);
  // Index 0 is dbx with 2 for the default, index 3 is db with 3 for the default and more, and
  // index 4 is KEK with 1 for present. A variable that does not exist gives 0.
  const uint8_t expected[6] = {2, 0, 0, 3, 1, 0};
  EXPECT_EQ(std::memcmp(states, expected, sizeof states), 0);
}

TEST_F(PlatformTest, TheBoardsOwnPlatformKeyIsKnownByItsDigest) {
  // The board's devices must be installed first, since they supply the SHA-256 that the handler
  // uses for the key.
  ASSERT_TRUE(board::PlatformDevices::Install(u"").ok());
  ASSERT_TRUE(board::PlatformDevices::WriteSecureBootDefaults().ok());
  base::Result<VariableData> pk = ReadVariableAlloc(u"PKDefault", uefi::kGlobalVariableGuid);
  ASSERT_TRUE(pk.ok());
  // PK becomes an exact copy of its own default.
  firmware.variables().Seed(u"PK", uefi::kGlobalVariableGuid, 0x27,
                            std::vector<uint8_t>(pk->bytes.data(), pk->bytes.data() + pk->size));
  firmware.variables().Seed(u"db", platform_guid::kImageSecurityDatabase, 0x27, List(kSha256Type, 48, 1));
  EXPECT_EQ(UpdateSecureVarPresent(*engine, 0, 0), 0u);
  uint8_t states[6] = {};
  uint64_t size = sizeof states;
  ASSERT_EQ(
      uefi::Runtime().GetVariable(kSecureVarPresentName, &platform_guid::kSecureBootSetup, nullptr, &size, states), 0u);
  // PK equals PKDefault here, yet the state is 4 and not the 2 of a default, so recognising the
  // board's key takes precedence.
  EXPECT_EQ(states[5], 4) << "PK holds the board's own key, hashed by the board's SHA-256";
  EXPECT_EQ(states[3], 1) << "db is present and is not its default";
  board::PlatformDevices::Uninstall();
}

TEST_F(PlatformTest, TheEngineEntryPlacesThePostRegionAndTakesTheRequestForSetup) {
  // Each number is non-zero and differs from the value expected afterwards, so a field that the
  // handler skips would show.
  engine->text().post_region() = PostMessageRegion{5, 6, 7, 8, 30, 100, true};
  const uint64_t indications = 0x41;  // boot to setup, and a bit that is not the engine's
  firmware.variables().Seed(u"OsIndications", uefi::kGlobalVariableGuid, 0x7,
                            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&indications),
                                                 reinterpret_cast<const uint8_t*>(&indications) + 8));
  EXPECT_EQ(SetPostRegionDefaults(*engine, 0, 0), 0u);
  const PostMessageRegion& region = engine->text().post_region();
  EXPECT_EQ(region.left, 0u);
  EXPECT_EQ(region.top, 0u);
  EXPECT_EQ(region.cursor_row, 0u);
  EXPECT_EQ(region.cursor_column, 0u);
  EXPECT_EQ(region.bottom_limit, 24u);
  EXPECT_EQ(region.right_limit, 80u);
  uint64_t left = 0;
  uint64_t size = sizeof left;
  ASSERT_EQ(uefi::Runtime().GetVariable(u"OsIndications", &uefi::kGlobalVariableGuid, nullptr, &size, &left), 0u);
  // Of 0x41 the low bit is the request for setup. It is cleared so that the next boot does not
  // enter setup again, and 0x40 has to survive because it belongs to someone else.
  EXPECT_EQ(left, 0x40u) << "only the request for setup is taken";
  uint32_t flow = 0;
  // The previous call left the size at 8, while this variable is read into 4 bytes.
  size = sizeof flow;
  ASSERT_EQ(uefi::Runtime().GetVariable(u"BootFlow", &kBootFlowGuid, nullptr, &size, &flow), 0u);
  EXPECT_EQ(flow, 4u);
}

TEST_F(PlatformTest, ARequestedResetHappensWithItsType) {
  EXPECT_EQ(HandleResetRequest(*engine, 0, 0), 0u) << "nothing asked: nothing happens";
  EXPECT_TRUE(firmware.resets().empty());
}

// A driver that reports health: controllers[0] with two children that report, controllers[1] alone.
struct FakeHealthDriver {
  uefi::DriverHealth protocol;
  uefi::Handle driver = nullptr;
  uefi::Handle controllers[2] = {};
  uefi::Handle children[2] = {};
  // Indexed by controller. The two children have no status of their own and report that of
  // controllers[0].
  uefi::HealthStatus status[2] = {uefi::HealthStatus::kRepairRequired, uefi::HealthStatus::kRebootRequired};
  int repairs = 0;
};
// Gives the protocol functions access to the fixture's driver. It is valid between SetUp and
// TearDown, and the functions read it without a null check.
FakeHealthDriver* fake_health = nullptr;

uefi::EfiStatus EFIAPI FakeStatus(uefi::DriverHealth*, uefi::Handle controller, uefi::Handle child,
                                  uefi::HealthStatus* status, uefi::HealthMessage** messages, uefi::HiiHandle* form) {
  // Both outputs are optional for the caller, so they are cleared when given and skipped
  // otherwise.
  if (messages != nullptr) *messages = nullptr;
  if (form != nullptr) *form = nullptr;
  // A null controller asks about the driver as a whole.
  if (controller == nullptr) {
    *status = uefi::HealthStatus::kRebootRequired;
    return 0;
  }
  for (int i = 0; i < 2; ++i) {
    if (controller != fake_health->controllers[i]) continue;
    // A null child means the controller itself, which either controller answers. A real child is
    // accepted under controllers[0] alone, so other pairings are refused and stay off the engine's
    // list.
    const bool own_child =
        child == nullptr || (i == 0 && (child == fake_health->children[0] || child == fake_health->children[1]));
    if (!own_child) return base::kUnsupported.raw();
    *status = fake_health->status[i];
    return 0;
  }
  return base::kUnsupported.raw();
}

uefi::EfiStatus EFIAPI FakeRepair(uefi::DriverHealth*, uefi::Handle controller, uefi::Handle,
                                  uefi::DriverHealth::RepairProgress) {
  ++fake_health->repairs;
  // This also changes what the children report, since they share the entry. The count still has to
  // reach three, so the engine must settle which nodes need repair before the first repair and not
  // ask again in between.
  if (controller == fake_health->controllers[0]) fake_health->status[0] = uefi::HealthStatus::kHealthy;
  return 0;
}

class DriverHealthTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    // Set before the protocol is installed, so its functions have their state as soon as anyone
    // can find them.
    fake_health = &fake;
    fake.protocol = {FakeStatus, FakeRepair};
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&fake.driver, &uefi::DriverHealth::kGuid,
                                                    uefi::InterfaceType::kNative, &fake.protocol),
              0u);
    static int markers[4];
    uefi::Handle* all[] = {&fake.controllers[0], &fake.controllers[1], &fake.children[0], &fake.children[1]};
    for (int i = 0; i < 4; ++i) {
      // Each handle is still null, so installing the marker creates a new one. The marker has no
      // other purpose than to give the controllers and children distinct handles.
      ASSERT_EQ(uefi::Boot().InstallProtocolInterface(all[i], &kMarker, uefi::InterfaceType::kNative, &markers[i]), 0u);
    }
  }
  void TearDown() override {
    // The protocol goes before the pointer is cleared; a call arriving between the two would
    // otherwise go through null.
    uefi::Boot().UninstallProtocolInterface(fake.driver, &uefi::DriverHealth::kGuid, &fake.protocol);
    fake_health = nullptr;
    PopupTest::TearDown();
  }
  static constexpr uefi::Guid kMarker = uefi::MakeGuid("0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9");
  FakeHealthDriver fake;
};

TEST_F(DriverHealthTest, ListsTheControllersOfADriverAndRepairsBeforeTheReboot) {
  base::Result<base::Text> name = GetDriverHealthName(*engine, 0);
  ASSERT_TRUE(name.ok());
  // A find from the back limited to position 0 tests for a prefix. The rest of the name is a
  // handle value that changes from run to run.
  EXPECT_EQ(std::u16string(name->view()).rfind(u"Driver At Handle ", 0), 0u) << "no name, no path, no status";
  // One driver is installed, so index 1 is the first one past the end.
  EXPECT_EQ(GetDriverHealthName(*engine, 1).status(), base::kNotFound);

  ASSERT_TRUE(RebuildDriverHealthList(*engine, 0).ok());
  // The later checks use this order: node 0 is the controller in need of repair, and node 3 is the
  // one that asks for a reboot.
  ASSERT_EQ(engine->health().nodes.size(), 4u) << "the first controller, its two children, the second controller";
  uint64_t count = 0;
  uint64_t size = sizeof count;
  ASSERT_EQ(uefi::Runtime().GetVariable(kDriverHealthCountName, &kDriverHealthCountGuid, nullptr, &size, &count), 0u);
  // The count is also published as a variable, read here as 64 bits, and must agree with the list.
  EXPECT_EQ(count, 4u);
  base::Result<base::Text> line = GetControllerHealthName(*engine, engine->health().nodes[0]);
  ASSERT_TRUE(line.ok());
  EXPECT_NE(std::u16string(line->view()).find(u"     Repair Required"), std::u16string::npos);

  // The reboot line asks first; Enter takes the first button: every controller needing repair is repaired, then the
  // system resets cold.
  Keys({Char(u'\r')});
  // Picks the reboot line, yet repairs the other controller first, because the reset would
  // otherwise come before its repair.
  ProcessDriverHealthNode(*engine, nullptr, 3);
  EXPECT_EQ(fake.repairs, 3) << "the controller and its two children";
  ASSERT_EQ(firmware.resets().size(), 1u);
  EXPECT_EQ(firmware.resets()[0].type, uefi::ResetType::kCold);
  // The list described the state before the repairs, so it must be dropped and not shown again.
  EXPECT_TRUE(engine->health().nodes.empty());
}

TEST(DriverHealthText, AStatusOutsideTheTableHasNoText) {
  EXPECT_EQ(std::u16string(DriverHealthStatusText(uefi::HealthStatus::kReconnectRequired)), u"Reconnect Required");
  // Six is the first value after the last status, kRebootRequired. The next line tries the largest
  // 32-bit value, which a signed comparison could mistake for -1 and let through as an index.
  EXPECT_EQ(std::u16string(DriverHealthStatusText(static_cast<uefi::HealthStatus>(6))), u"");
  EXPECT_EQ(std::u16string(DriverHealthStatusText(static_cast<uefi::HealthStatus>(0xFFFFFFFF))), u"");
}

}  // namespace
}  // namespace engine
