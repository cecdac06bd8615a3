// How the variable caches reach the engine's other parts. Each link answers from the part that serves it; a part
// that this build does not contain answers that it has nothing (no Config Routing route, no option lists), so the
// caches behave as the engine does before those lists exist.
#pragma once

#include "engine/core/engine.h"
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
  base::Result<base::Buffer> ConvertOrder(uint32_t, base::Bytes) override { return base::kNotReady; }
  std::optional<uint16_t> DisabledPlaceholder(uint32_t, uint16_t) override { return std::nullopt; }
  base::Result<base::Buffer> RebuildLegacyDevOrder(base::Bytes) override { return base::kNotReady; }
  uint32_t QuestionOffset(const SetupControl&) override { return 0; }

 private:
  Engine& engine_;
};

}  // namespace engine
