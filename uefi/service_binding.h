// The service-binding protocol through which a network driver makes and destroys the children that carry its
// protocol. Each network protocol has a binding GUID of its own; P names the binding.
#pragma once

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct ServiceBinding {
  EfiStatus(EFIAPI* CreateChild)(ServiceBinding* self, Handle* child);
  EfiStatus(EFIAPI* DestroyChild)(ServiceBinding* self, Handle child);
};

// A binding of a given GUID, so that the typed lookups of firmware.h find it.
template <const Guid& G>
struct ServiceBindingOf : ServiceBinding {
  static constexpr Guid kGuid = G;
};

}  // namespace uefi
