// The root of the engine's text-mode objects: pop-ups, their controls and the bindings of the text-mode front end.
// An object is made with Create (a fallible allocation; the constructors run parent first), filled from its own
// record by its class's Initialize, wired to a listener, then drawn and fed actions; destroying it releases what it
// owns, child first.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "base/result.h"
#include "engine/objects/callback_record.h"

namespace engine {

class ActionSource;
class Engine;

class EngineObject {
 public:
  virtual ~EngineObject() = default;
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;

  // Paints the object into the active screen buffer and marks the rows it drew; it does not flush unless its class
  // says so. The root draws nothing.
  virtual base::Result<void> Draw() { return {}; }
  // Examines the source's pending action: success when the object consumed it, kUnsupported when not. An object
  // that consumes an action may clear it.
  virtual base::Result<void> HandleAction(ActionSource& source);
  // Who hears the object's reports, and the record it fills for them. Either may be null.
  virtual base::Result<void> SetCallback(ObjectListener* listener, CallbackRecord* cookie);

  Engine& engine() const { return engine_; }
  ObjectListener* listener() const { return listener_; }
  CallbackRecord* cookie() const { return cookie_; }

 protected:
  explicit EngineObject(Engine& engine) : engine_(engine) {}

  // Hands record (the cookie, another record, or null for a cancel) to the listener; false when nobody listens.
  bool Report(const CallbackRecord* record);

 private:
  Engine& engine_;
  ObjectListener* listener_ = nullptr;
  CallbackRecord* cookie_ = nullptr;
};

// Allocates an object of class T, or kOutOfResources.
template <typename T, typename... Args>
base::Result<std::unique_ptr<T>> CreateObject(Args&&... args) {
  std::unique_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (object == nullptr) return base::kOutOfResources;
  return object;
}

}  // namespace engine
