#include "driver/runtime/start.h"

#include <cstdint>

#include "uefi/firmware.h"
#include "uefi/text_console.h"

// Set by the linker script: the image's first byte, its relocation records and its constructors. Hidden, so
// that they are reached relative to the instruction pointer and not through a table that is not yet relocated.
extern "C" {
using Constructor = void (*)();
#define QUOR_LINKER_SYMBOL __attribute__((visibility("hidden")))
extern const char __ImageBase[] QUOR_LINKER_SYMBOL;
extern const char __rela_start[] QUOR_LINKER_SYMBOL;
extern const char __rela_end[] QUOR_LINKER_SYMBOL;
extern Constructor __init_array_start[] QUOR_LINKER_SYMBOL;
extern Constructor __init_array_end[] QUOR_LINKER_SYMBOL;
#undef QUOR_LINKER_SYMBOL
}

namespace runtime {
namespace {

struct Rela {
  uint64_t offset;
  uint64_t info;
  int64_t addend;
};
static_assert(sizeof(Rela) == 24);

constexpr uint32_t kRelocationRelative = 8;  // R_X86_64_RELATIVE: base + addend

// The image is linked at 0 and the firmware loads it anywhere, so every pointer the linker wrote is relative to 0.
// This runs before anything else and touches only what it reaches relative to the instruction pointer.
bool ApplyRelocations() {
  const uintptr_t base = reinterpret_cast<uintptr_t>(__ImageBase);
  const auto* record = reinterpret_cast<const Rela*>(__rela_start);
  const auto* end = reinterpret_cast<const Rela*>(__rela_end);
  for (; record < end; ++record) {
    if (static_cast<uint32_t>(record->info) != kRelocationRelative) return false;
  }
  for (record = reinterpret_cast<const Rela*>(__rela_start); record < end; ++record) {
    *reinterpret_cast<uint64_t*>(base + record->offset) = base + static_cast<uint64_t>(record->addend);
  }
  return true;
}

bool relocated = false;

}  // namespace

uefi::EfiStatus Start(uefi::Handle image, uefi::SystemTable* system, ImageMain main) {
  if (!relocated) {
    if (!ApplyRelocations()) return uefi::ToRaw(base::kLoadError);
    relocated = true;
    uefi::BindFirmware(image, system);
    for (Constructor* constructor = __init_array_start; constructor < __init_array_end; ++constructor) {
      (*constructor)();
    }
  }
  return uefi::ToRaw(main(image, system));
}

[[noreturn]] void Fatal(const char* message) {
  const uefi::Firmware& firmware = uefi::Fw();
  if (firmware.system != nullptr) {
    uefi::SimpleTextOutput* out =
        firmware.system->StdErr != nullptr ? firmware.system->StdErr : firmware.system->ConOut;
    if (out != nullptr) {
      char16_t line[256];
      size_t length = 0;
      for (const char* c = message; *c != '\0' && length + 3 < sizeof(line) / sizeof(line[0]); ++c) {
        if (*c == '\n') line[length++] = u'\r';
        line[length++] = static_cast<unsigned char>(*c);
      }
      line[length++] = u'\r';
      line[length++] = u'\n';
      line[length] = 0;
      out->OutputString(out, line);
    }
  }
  for (;;) __asm__ volatile("cli; hlt");
}

}  // namespace runtime
