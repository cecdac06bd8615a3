// A stand-in under the built-in shell's file GUID in the board's volume: when the boot phase falls back to the
// shell, this logs that it started and returns, so that a test sees the fallback reach it.
#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"

base::Status ApplicationEntry(uefi::Handle, uefi::SystemTable*) {
  board::LogLine("shell").Text("stand-in started");
  return base::kSuccess;
}
