// Any bytes as a defaults store: lookups end, and whatever they return lies inside the store.
#include <cstddef>
#include <cstdint>

#include "engine/variables/nvar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const engine::NvarStore store{base::Bytes(data, size)};
  constexpr uefi::Guid kGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
  volatile uint8_t sum = 0;
  for (std::optional<size_t> head = store.FirstRecord(); head; head = store.NextRecord(*head)) {
    base::Result<base::Bytes> bytes = store.VariableData(*head);
    if (bytes.ok()) {
      for (uint8_t b : *bytes) sum = sum + b;
    }
  }
  uint64_t length = 0;
  (void)store.GetVariable(u"Setup", kGuid, &length, nullptr);
  return 0;
}
