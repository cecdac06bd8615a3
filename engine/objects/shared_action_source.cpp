#include "engine/objects/shared_action_source.h"

namespace engine {

base::Result<SharedActionSource::Lease> SharedActionSource::Acquire() {
  if (source_ != nullptr) return Lease(*this, false);
  source_ = TRY(ActionSource::Create());
  return Lease(*this, true);
}

}  // namespace engine
