#include "engine/objects/modal_loop.h"

#include "engine/objects/action_source.h"
#include "engine/objects/engine_object.h"
#include "engine/text/text_screen.h"

namespace engine {

uint8_t ModalLoop::Run(EngineObject& popup, ActionSource& source, TextScreen& screen) {
  result_ = kNoResult;
  (void)popup.SetCallback(this, &record_);
  bool first_pass = true;
  while (result_ == kNoResult) {
    if (source.has_pending()) source.ClearAction();
    (void)popup.Draw();
    AfterDraw(screen);
    if (first_pass) {
      AfterHandled();
      first_pass = false;
    }
    if (!source.GetAction().ok()) continue;
    if (popup.HandleAction(source).ok()) {
      AfterHandled();
    } else {
      result_ = kNoResult;
    }
    screen.FlushScreen();
  }
  (void)popup.SetCallback(nullptr, nullptr);
  return result_;
}

void MessageBoxLoop::OnObjectResult(EngineObject&, const CallbackRecord* record) {
  if (record == nullptr) return;
  if (const ButtonAnswer* answer = std::get_if<ButtonAnswer>(record)) {
    StoreResult(static_cast<uint8_t>(answer->answer));
  }
}

void EditBoxLoop::OnObjectResult(EngineObject&, const CallbackRecord* record) {
  StoreResult(record == nullptr ? kCancelled : kConfirmed);
}

void EditBoxLoop::AfterDraw(TextScreen& screen) { screen.FlushScreen(); }

}  // namespace engine
