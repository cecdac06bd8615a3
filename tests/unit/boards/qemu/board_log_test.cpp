// What the board writes to its debug port: lines of its own, the driver's signals and the status codes reported.
#include <gtest/gtest.h>

#include <string>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/signal_log.h"
#include "boards/qemu/status_code_log.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"
#include "uefi/status_code_handler.h"
#include "uefi/status_code_string.h"

namespace board {
namespace {

constexpr uint16_t kDebugPort = 0x402;

class BoardLogTest : public test::FirmwareTest {
 protected:
  std::string Logged() {
    std::string text;
    for (const auto& write : firmware.hardware().port_writes()) {
      if (write.port == kDebugPort) text += static_cast<char>(write.value);
    }
    return text;
  }
};

TEST_F(BoardLogTest, WritesWholeLinesOfPrintableText) {
  LogLine("board").Text("mode ").Hex(0x3040002).Text(" count ").Decimal(0).Text(" ").Decimal(1234567890123);
  LogLine("board").Guid(uefi::MakeGuid("8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF"));
  LogLine("debug").Text("two\nlines\x01").Text(u"caf\u00e9");
  LogLine("board").Text(std::string(300, 'x'));
  const std::string expected =
      "board: mode 0x3040002 count 0 1234567890123\n"
      "board: 8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF\n"
      "debug: two?lines?caf?\n"
      "board: " +
      std::string(233, 'x') + "...\n";
  EXPECT_EQ(Logged(), expected);
}

TEST_F(BoardLogTest, RecordsEachSignal) {
  ASSERT_TRUE(SignalLog::Start().ok());
  constexpr uefi::Guid kSetupEntry = uefi::MakeGuid("71202EEE-5F53-40D9-AB3D-9E0C26D96657");
  constexpr uefi::Guid kUnknown = uefi::MakeGuid("00000000-1111-2222-3333-444444444444");
  for (const uefi::Guid& guid : {kSetupEntry, kUnknown, kSetupEntry}) {
    uefi::Handle handle = nullptr;
    ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &guid, uefi::InterfaceType::kNative, nullptr), 0u);
    ASSERT_EQ(uefi::Boot().UninstallProtocolInterface(handle, &guid, nullptr), 0u);
  }
  SignalLog::Stop();
  EXPECT_EQ(Logged(),
            "signal: SetupEntry 71202EEE-5F53-40D9-AB3D-9E0C26D96657\n"
            "signal: SetupEntry 71202EEE-5F53-40D9-AB3D-9E0C26D96657\n");
}

// The platform's router as far as the log needs it: one handler, called as a reporter would.
uefi::StatusCodeHandler registered = nullptr;
EFIAPI uefi::EfiStatus Register(uefi::StatusCodeHandler handler, uefi::Tpl) {
  registered = handler;
  return 0;
}
EFIAPI uefi::EfiStatus Unregister(uefi::StatusCodeHandler handler) {
  if (handler != registered) return base::kNotFound.raw();
  registered = nullptr;
  return 0;
}
uefi::StatusCodeHandlerRegistry registry = {Register, Unregister};

TEST_F(BoardLogTest, TurnsDebugCodesIntoDebugLinesAndLogsOtherCodes) {
  EXPECT_EQ(StatusCodeLog::Start().status(), base::kNotFound) << "nothing to listen to";
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &uefi::StatusCodeHandlerRegistry::kGuid,
                                                  uefi::InterfaceType::kNative, &registry),
            0u);
  ASSERT_TRUE(StatusCodeLog::Start().ok());
  ASSERT_NE(registered, nullptr);

  auto string_data = [](uefi::StatusCodeStringType type, const void* text) {
    uefi::StatusCodeStringData data{};
    data.DataHeader.HeaderSize = sizeof(uefi::StatusCodeData);
    data.DataHeader.Size = sizeof data - sizeof(uefi::StatusCodeData);
    data.DataHeader.Type = uefi::kStatusCodeStringDataGuid;
    data.StringType = type;
    data.String.Ascii = static_cast<const char*>(text);
    return data;
  };
  const auto unicode = string_data(uefi::StatusCodeStringType::kUnicode, u"Setup data refused\r\n");
  const auto ascii = string_data(uefi::StatusCodeStringType::kAscii, "ascii line");
  auto short_header = unicode;
  short_header.DataHeader.Size = 4;  // claims less than the string record holds
  const auto token = string_data(uefi::StatusCodeStringType::kStringId, nullptr);
  constexpr uefi::Guid kCaller = uefi::MakeGuid("D6A2CB7F-6A18-4E2F-B43B-9920A733700A");

  registered(uefi::status_code::kDebugCode, 0x03050000, 0, nullptr, &unicode.DataHeader);
  registered(uefi::status_code::kDebugCode, 0x03050000, 0, nullptr, &ascii.DataHeader);
  registered(uefi::status_code::kProgressCode, 0x03050007, 0, nullptr, nullptr);
  registered(0x80000002, 0x03051002, 3, &kCaller, &short_header.DataHeader);
  registered(uefi::status_code::kDebugCode, 0x03050000, 0, nullptr, &token.DataHeader);

  StatusCodeLog::Stop();
  EXPECT_EQ(registered, nullptr);
  EXPECT_EQ(Logged(),
            "debug: Setup data refused\n"
            "debug: ascii line\n"
            "status: type 0x1 value 0x3050007 instance 0\n"
            "status: type 0x80000002 value 0x3051002 instance 3 from D6A2CB7F-6A18-4E2F-B43B-9920A733700A data "
            "92D11080-496F-4D95-BE7E-037488382B0A size 4\n"
            "status: type 0x3 value 0x3050000 instance 0 data 92D11080-496F-4D95-BE7E-037488382B0A size 12\n");
  uefi::Boot().UninstallProtocolInterface(handle, &uefi::StatusCodeHandlerRegistry::kGuid, &registry);
}

TEST_F(BoardLogTest, StopsListeningWhenBootServicesEnd) {
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &uefi::StatusCodeHandlerRegistry::kGuid,
                                                  uefi::InterfaceType::kNative, &registry),
            0u);
  ASSERT_TRUE(StatusCodeLog::Start().ok());
  EXPECT_EQ(StatusCodeLog::Start().status(), base::kAlreadyStarted);
  uefi::MemoryDescriptor map[64];
  uint64_t map_size = sizeof map, key = 0, descriptor_size = 0;
  uint32_t version = 0;
  ASSERT_EQ(uefi::Boot().GetMemoryMap(&map_size, map, &key, &descriptor_size, &version), 0u);
  ASSERT_EQ(uefi::Boot().ExitBootServices(firmware.image(), key), 0u);
  EXPECT_EQ(registered, nullptr);
  StatusCodeLog::Stop();
}

}  // namespace
}  // namespace board
