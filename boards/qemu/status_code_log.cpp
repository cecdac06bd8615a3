/*
 * Listens to the platform's status codes through its handler registry and writes a log line for
 * each. Start registers OnStatusCode, which first lets LogString try the record as text and
 * otherwise logs the raw numbers. Two globals hold the registry in use and the event that ends the
 * listening when boot services end. Stop undoes both and can follow a failed Start.
 */
#include "boards/qemu/status_code_log.h"

#include <cstring>
#include <string_view>

#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"
#include "uefi/status_code_handler.h"
#include "uefi/status_code_string.h"

namespace board {
namespace {

// Non-null exactly while OnStatusCode is registered, which Start and Unregister rely on.
uefi::StatusCodeHandlerRegistry* registry = nullptr;
uefi::Event exit_boot_services = nullptr;

// A string longer than this is cut; the reporter's formatting buffer is shorter still.
constexpr size_t kLongestString = 2048;

// The text must not be null, which LogString checks before the call.
std::string_view AsciiOf(const char* text) {
  size_t length = 0;
  while (length < kLongestString && text[length] != '\0') ++length;
  return {text, length};
}

std::u16string_view UnicodeOf(const char16_t* text) {
  size_t length = 0;
  while (length < kLongestString && text[length] != u'\0') ++length;
  return {text, length};
}

// A line of text ends with its own newline, which the log adds anyway.
template <typename View>
View WithoutNewline(View text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool LogString(uint32_t type, const uefi::StatusCodeData* data) {
  if (data == nullptr || !(data->Type == uefi::kStatusCodeStringDataGuid)) return false;
  // The header and its payload together must cover the whole string record, or the copy below
  // would read past the caller's data.
  if (data->HeaderSize < sizeof(uefi::StatusCodeData) ||
      data->Size + size_t{data->HeaderSize} < sizeof(uefi::StatusCodeStringData)) {
    return false;
  }
  uefi::StatusCodeStringData record;
  std::memcpy(&record, data, sizeof record);
  const std::string_view tag = (type & uefi::kStatusCodeTypeMask) == uefi::status_code::kDebugCode ? "debug" : "status";
  if (record.StringType == uefi::StatusCodeStringType::kAscii && record.String.Ascii != nullptr) {
    LogLine(tag).Text(WithoutNewline(AsciiOf(record.String.Ascii)));
    return true;
  }
  if (record.StringType == uefi::StatusCodeStringType::kUnicode && record.String.Unicode != nullptr) {
    LogLine(tag).Text(WithoutNewline(UnicodeOf(record.String.Unicode)));
    return true;
  }
  // Other string types and null strings return false, so OnStatusCode still logs the record in its
  // numeric form.
  return false;
}

uefi::EfiStatus EFIAPI OnStatusCode(uint32_t type, uint32_t value, uint32_t instance, const uefi::Guid* caller_id,
                                    const uefi::StatusCodeData* data) {
  if (LogString(type, data)) return 0;
  LogLine line("status");
  line.Text("type ").Hex(type).Text(" value ").Hex(value).Text(" instance ").Decimal(instance);
  if (caller_id != nullptr) line.Text(" from ").Guid(*caller_id);
  if (data != nullptr) line.Text(" data ").Guid(data->Type).Text(" size ").Decimal(data->Size);
  return 0;
}

void Unregister() {
  if (registry == nullptr) return;
  registry->Unregister(OnStatusCode);
  // Clearing the pointer makes a later Stop skip the registry when the end of boot services has
  // already ended the registration.
  registry = nullptr;
}

// The router outlives boot services; a handler in this image must not.
void EFIAPI OnExitBootServices(uefi::Event event, void* context) { Unregister(); }

}  // namespace

base::Result<void> StatusCodeLog::Start() {
  if (registry != nullptr) return base::kAlreadyStarted;
  uefi::StatusCodeHandlerRegistry* found = TRY(uefi::LocateProtocol<uefi::StatusCodeHandlerRegistry>());
  // The event comes before the handler, so the handler is at no time registered without something
  // to remove it when boot services end.
  uefi::EfiStatus status = uefi::Boot().CreateEvent(uefi::kEvtSignalExitBootServices, uefi::kTplNotify,
                                                    OnExitBootServices, nullptr, &exit_boot_services);
  if (status != 0) return uefi::ToStatus(status);
  // At the highest level the handler runs inside the reporter's call, so lines keep their order.
  status = found->Register(OnStatusCode, uefi::kTplHighLevel);
  if (status != 0) {
    // The registry pointer is still null here, so this only closes the event.
    Stop();
    return uefi::ToStatus(status);
  }
  registry = found;
  return {};
}

void StatusCodeLog::Stop() {
  Unregister();
  if (exit_boot_services != nullptr) uefi::Boot().CloseEvent(exit_boot_services);
  exit_boot_services = nullptr;
}

}  // namespace board
