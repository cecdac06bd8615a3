// The board's user profiles. The Tools tab's row (an action of the main formset, answered by the forms driver) asks
// the setup to open its profile page through member 8 of the setup interface, handing over this board's
// serializer: it turns the settings that the setup holds now into a profile file (profile_format.h) and a profile
// file back into those settings. A file that is damaged, or made on another platform, processor family or
// settings layout, changes nothing.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "protocols/setup_interface.h"

namespace board {

class ProfileProvider {
 public:
  // Opens the setup's profile page and returns when the user leaves it; the setup's refusal otherwise.
  static base::Status Launch();
  // The serializer handed to the page (protocols::ProfileSerializer).
  static int64_t EFIAPI Serialize(uint64_t mode, uint64_t* size, void** buffer);
};

}  // namespace board
