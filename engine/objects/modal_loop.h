// The loop that runs every pop-up to completion: draw, read an action, hand it over, flush, until the pop-up's
// report has stored a result.
#pragma once

#include <cstdint>

#include "engine/objects/callback_record.h"

namespace engine {

class ActionSource;
class EngineObject;
class TextScreen;

class ModalLoop : public ObjectListener {
 public:
  // The result byte while the pop-up has not answered.
  static constexpr uint8_t kNoResult = 255;

  // Listens to popup, then runs passes until a result is stored. A pass whose action the pop-up refuses keeps no
  // result, so a pop-up never closes on an action it refused.
  uint8_t Run(EngineObject& popup, ActionSource& source, TextScreen& screen);

 protected:
  ModalLoop() = default;
  ~ModalLoop() = default;

  void StoreResult(uint8_t result) { result_ = result; }

  // Steps of the loops that differ: after Draw, and after the first pass and every handled action.
  virtual void AfterDraw(TextScreen&) {}
  virtual void AfterHandled() {}

 private:
  uint8_t result_ = kNoResult;
  CallbackRecord record_;
};

// The message boxes' loop: the result is the answer of a button report; other reports are ignored.
class MessageBoxLoop : public ModalLoop {
 public:
  void OnObjectResult(EngineObject& object, const CallbackRecord* record) override;
};

// The edit boxes' loop: 0 when the box reports a value (Enter), 1 when it reports a cancel (Escape). It flushes
// right after drawing, so the box is on screen while the loop waits for a key.
class EditBoxLoop : public ModalLoop {
 public:
  static constexpr uint8_t kConfirmed = 0;
  static constexpr uint8_t kCancelled = 1;

  void OnObjectResult(EngineObject& object, const CallbackRecord* record) override;

 protected:
  void AfterDraw(TextScreen& screen) override;
};

}  // namespace engine
