/*
 * Answers CMOS check and decision calls with results fixed by the mode given at Install. Install
 * keeps the mode in a flag, RunCheck copies that flag into the published check protocol, and
 * Decide accepts only that same protocol object. Both protocols sit on one handle, and a null
 * handle tells Uninstall that there is nothing to take away.
 */
#include "boards/qemu/cmos_check.h"

#include "boards/qemu/debug_log.h"
#include "protocols/boot_phase.h"
#include "uefi/firmware.h"

namespace board {
namespace {

bool fault = false;
uefi::Handle handle = nullptr;

uefi::EfiStatus EFIAPI RunCheck();
uefi::EfiStatus EFIAPI AskUser(uint8_t* answer);
uefi::EfiStatus EFIAPI Decide(protocols::CmosCheck* check);

protocols::CmosCheck check_protocol = {0, 0, 0, {}, AskUser, {}, RunCheck};
protocols::CmosDecision decision_protocol = {Decide};

uefi::EfiStatus EFIAPI RunCheck() {
  // The field follows the mode only from this call on; Install changes the flag alone.
  check_protocol.fault_found = fault ? 1 : 0;
  LogLine("board").Text("cmos check: ").Text(fault ? "fault" : "sound");
  return 0;
}

uefi::EfiStatus EFIAPI AskUser(uint8_t* answer) {
  if (answer != nullptr) *answer = 1;
  LogLine("board").Text("cmos question: enter setup");
  return 0;
}

uefi::EfiStatus EFIAPI Decide(protocols::CmosCheck* check) {
  LogLine("board").Text("cmos decision asked");
  return check == &check_protocol ? 0 : uefi::ToRaw(base::kInvalidParameter);
}

}  // namespace

base::Result<void> CmosCheckDevice::Install(std::u16string_view mode) {
  if (mode != u"ok" && mode != u"fault") return base::kInvalidParameter;
  // Set before the protocols appear, so that a caller that runs the check at once gets the new
  // mode.
  fault = mode == u"fault";
  const uefi::EfiStatus status =
      uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &protocols::CmosCheck::kGuid, &check_protocol,
                                                     &protocols::CmosDecision::kGuid, &decision_protocol, nullptr);
  if (status != 0) {
    handle = nullptr;
    return uefi::ToStatus(status);
  }
  return {};
}

void CmosCheckDevice::Uninstall() {
  if (handle == nullptr) return;
  uefi::Boot().UninstallMultipleProtocolInterfaces(handle, &protocols::CmosCheck::kGuid, &check_protocol,
                                                   &protocols::CmosDecision::kGuid, &decision_protocol, nullptr);
  handle = nullptr;
}

}  // namespace board
