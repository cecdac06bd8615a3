/*
 * Asks the platform's form browser to show forms, either those of every package list in the HII
 * database or those of one given list. Both overloads locate the protocols afresh on each call and
 * hold nothing between calls. A missing protocol or an empty input ends in a log line, not in an
 * error for the caller.
 */
#include "boards/qemu/send_form_caller.h"

#include "base/buffer.h"
#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"
#include "uefi/form_browser.h"
#include "uefi/hii.h"

namespace board {

void CallSendForm() {
  base::Result<uefi::HiiDatabase*> database = uefi::LocateProtocol<uefi::HiiDatabase>();
  base::Result<uefi::FormBrowser2*> browser = uefi::LocateProtocol<uefi::FormBrowser2>();
  if (!database.ok() || !browser.ok()) {
    LogLine("board").Text("SendForm: no HII database or Form Browser 2");
    return;
  }
  // The first call passes no buffer and only learns the size in bytes, so its status is not
  // checked. If it leaves size at 0, the test below ends the function before SendForm.
  uint64_t size = 0;
  (*database)->ListPackageLists(*database, 0, nullptr, &size, nullptr);
  base::Result<base::Buffer> handles = base::Buffer::Allocate(size);
  if (size == 0 || !handles.ok() ||
      (*database)->ListPackageLists(*database, 0, nullptr, &size,
                                    reinterpret_cast<uefi::HiiHandle*>(handles->data())) != 0) {
    LogLine("board").Text("SendForm: no package lists");
    return;
  }
  const uint64_t count = size / sizeof(uefi::HiiHandle);
  uefi::BrowserActionRequest action = 0;
  const uefi::EfiStatus status = (*browser)->SendForm(*browser, reinterpret_cast<uefi::HiiHandle*>(handles->data()),
                                                      count, nullptr, 0, nullptr, &action);
  LogLine("board").Text("SendForm of ").Decimal(count).Text(" package lists returned ").Hex(status);
}

void CallSendForm(uefi::HiiHandle handle) {
  base::Result<uefi::FormBrowser2*> browser = uefi::LocateProtocol<uefi::FormBrowser2>();
  if (!browser.ok() || handle == nullptr) {
    LogLine("board").Text("SendForm: no Form Browser 2 or no package list");
    return;
  }
  uefi::BrowserActionRequest action = 0;
  // The address of the parameter serves as an array of one handle, which is enough because it
  // lives until SendForm returns.
  const uefi::EfiStatus status = (*browser)->SendForm(*browser, &handle, 1, nullptr, 0, nullptr, &action);
  LogLine("board").Text("SendForm of one package list returned ").Hex(status);
}

}  // namespace board
