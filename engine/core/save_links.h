// How the exit actions reach the engine's other parts. Each link answers from the part that serves it; a part that
// this build does not contain answers that it has nothing.
#pragma once

#include "engine/boot/boot_state.h"
#include "engine/boot/legacy_order.h"
#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/question_callbacks.h"
#include "engine/variables/save_actions.h"
#include "protocols/post_services.h"
#include "uefi/firmware.h"

namespace engine {

class SaveLinks final : public SaveNeighbours {
 public:
  explicit SaveLinks(Engine& engine) : engine_(engine) {}

  // A yes/no box of the POST services (whoever runs it: the text screen or the graphical setup); answer 0 is yes,
  // and a box that cannot run answers nothing.
  bool Ask(SaveQuestion question) override {
    auto services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
    if (!services) return false;
    auto title = engine_.strings().GetHiiString(engine_.hii_handle(), question.title);
    auto text = engine_.strings().GetHiiString(engine_.hii_handle(), question.text);
    if (!title || !text) return false;
    constexpr uint8_t kYesNo = 3;
    uint8_t answer = 0xFF;
    if ((*services)->MessageBox(title->c_str(), text->c_str(), kYesNo, &answer) != 0) return false;
    return answer == 0;
  }
  bool NoSubmitBlocks() override {
    return engine_.forms().conditions().CheckNoSubmit(engine_.forms().check_messages());
  }

  // The lists exist once the boot phase has enumerated the options; until then (or with none) the stored order
  // stays as it is.
  bool OptionsReady(OrderKind kind) override { return !List(kind).empty(); }
  size_t OptionCount(OrderKind kind) override { return List(kind).size(); }
  uint16_t OptionNumber(OrderKind kind, size_t position) override { return List(kind)[position].number; }
  uint32_t OptionAttributes(OrderKind kind, size_t position) override { return List(kind)[position].attributes; }
  void SetOptionAttributes(OrderKind kind, size_t position, uint32_t attributes) override {
    List(kind)[position].attributes = attributes;
  }
  uint16_t Placeholder(OrderKind kind) override {
    return kind == OrderKind::kBoot ? engine_.boot().options.boot_placeholder()
                                    : engine_.boot().options.driver_placeholder();
  }
  // Options deleted in setup: the save deletes their variables, then forgets them.
  size_t DeletedCount(OrderKind kind) override { return Deleted(kind).size(); }
  uint16_t DeletedNumber(OrderKind kind, size_t position) override { return Deleted(kind)[position].number; }
  void ForgetDeleted(OrderKind kind) override { Deleted(kind).Clear(); }

  base::Status SaveLegacyDevOrder(CacheEntry& entry) override { return engine::SaveLegacyDevOrder(engine_, entry); }
  base::Status ApplyDefaultLegacyDevOrder(const CacheEntry& defaults, CacheEntry& current) override {
    return engine::ApplyDefaultLegacyDevOrder(engine_, defaults, current);
  }
  void RememberSelectedGroup() override { RememberSelectedBbsGroup(engine_); }
  void RestoreSelectedGroup() override { RestoreSelectedBbsGroup(engine_); }

  void CallAllQuestionCallbacks(uint32_t action) override {
    engine_.questions().CallAllQuestionCallbacks(static_cast<CallbackAction>(action));
  }
  base::Status CallDefaultCallback(uint32_t control, uint32_t action) override {
    return engine_.questions().CallQuestionCallback(control, static_cast<CallbackAction>(action));
  }

 private:
  OptionList& List(OrderKind kind) {
    return kind == OrderKind::kBoot ? engine_.boot().options.boot() : engine_.boot().options.drivers();
  }
  OptionList& Deleted(OrderKind kind) {
    return kind == OrderKind::kBoot ? engine_.boot().options.deleted_boot() : engine_.boot().options.deleted_drivers();
  }

  Engine& engine_;
};

}  // namespace engine
