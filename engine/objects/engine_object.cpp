#include "engine/objects/engine_object.h"

namespace engine {

base::Result<void> EngineObject::HandleAction(ActionSource&) { return base::kUnsupported; }

base::Result<void> EngineObject::SetCallback(ObjectListener* listener, CallbackRecord* cookie) {
  listener_ = listener;
  cookie_ = cookie;
  return {};
}

bool EngineObject::Report(const CallbackRecord* record) {
  if (listener_ == nullptr) return false;
  listener_->OnObjectResult(*this, record);
  return true;
}

}  // namespace engine
