// How the variable caches reach the engine's other parts. Each link answers from the part that serves it; a part
// that this build does not contain answers that it has nothing (no Config Routing route, no option lists), so the
// caches behave as the engine does before those lists exist.
#pragma once

#include "engine/boot/boot_state.h"
#include "engine/boot/legacy_order.h"
#include "engine/boot/priority_choice.h"
#include "engine/core/engine.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/question_fields.h"
#include "engine/variables/config_route.h"
#include "engine/variables/variable_cache.h"

namespace engine {

class CacheLinks final : public CacheNeighbours {
 public:
  explicit CacheLinks(Engine& engine) : engine_(engine) {}

  base::Result<base::Buffer> ReadByConfig(const SetupVariable& variable, uint16_t offset, uint16_t width) override {
    return ConfigRoute(engine_.callbacks()).ReadVariableByConfig(variable, offset, width);
  }
  base::Status WriteByConfig(const SetupVariable& variable, base::Bytes data) override {
    return ConfigRoute(engine_.callbacks()).WriteVariableByConfig(variable, data);
  }
  size_t LanguageCount() override { return engine_.languages().count(); }
  std::string_view LanguageCode(size_t index) override { return engine_.languages().code(index); }
  // A boot, driver or legacy-device priority control's choice becomes the whole new order.
  base::Result<base::Buffer> ConvertOrder(uint32_t index, uint32_t offset, base::Bytes value) override {
    if (index == var_index::kLegacyDevOrder) {
      if (value.size() < 2) return base::kInvalidParameter;
      return ApplyBbsPriorityChoice(engine_, offset, static_cast<uint16_t>(value[0] | (value[1] << 8)));
    }
    const bool drivers = index == var_index::kDriverOrder;
    if (!drivers && index != var_index::kBootOrder) return base::kNotReady;
    if (value.size() < 2) return base::kInvalidParameter;
    const auto chosen = static_cast<uint16_t>(value[0] | (value[1] << 8));
    const BootOptions& options = engine_.boot().options;
    const base::Buffer order = TRY(engine_.variables().GetCachedVariable(index, 0));
    return ApplyPriorityChoice(order, offset, chosen, drivers ? options.drivers().size() : options.boot().size(),
                               drivers ? options.driver_placeholder() : options.boot_placeholder());
  }
  // A disabled legacy device shows as the boot placeholder.
  std::optional<uint16_t> DisabledPlaceholder(uint32_t index, uint16_t) override {
    if (index == var_index::kLegacyDevOrder) return engine_.boot().options.boot_placeholder();
    return std::nullopt;
  }
  base::Result<base::Buffer> RebuildLegacyDevOrder(base::Bytes defaults) override {
    return engine::RebuildLegacyDevOrder(engine_, defaults);
  }
  uint32_t QuestionOffset(const FormControl& control) override {
    const base::Bytes op = control.question_opcode();
    return op.empty() ? 0 : GetQuestionOffset(op, engine_.tables(), control.record().hii_handle);
  }

 private:
  Engine& engine_;
};

}  // namespace engine
