// The Config Routing route of a variable that is not one of the engine's NVRAM variables: a byte range is asked for
// or written as an HII configuration string, through Config Routing for a buffer store and through the owning
// driver's Config Access for a name/value store (Config Routing does not serve those).
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/forms/callback_state.h"
#include "engine/forms/records.h"
#include "uefi/types.h"

namespace engine {

// The variable's name up to its terminator, inside its fixed field.
base::Ucs2View VariableName(const SetupVariable& variable);

// The driver that published the variable's forms. Fails with the HII Database's status.
base::Result<uefi::Handle> VariableDriver(const SetupVariable& variable);

// The "GUID=...&NAME=...&PATH=..." header of the variable, PATH being its driver's device path.
base::Result<base::Text> VariableConfigHeader(const SetupVariable& variable);

class ConfigRoute {
 public:
  explicit ConfigRoute(CallbackState& state) : state_(state) {}

  // `width` bytes from `offset`, in a buffer of at least `width` bytes. The driver's answer is checked before it is
  // decoded; kNotFound when it lacks a field.
  base::Result<base::Buffer> ReadVariableByConfig(const SetupVariable& variable, uint32_t offset, uint32_t width);
  // Writes `data` from offset 0. The network driver's private store is never written: success at once.
  base::Status WriteVariableByConfig(const SetupVariable& variable, base::Bytes data);

 private:
  CallbackState& state_;
};

}  // namespace engine
