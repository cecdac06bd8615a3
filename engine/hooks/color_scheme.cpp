#include "engine/hooks/color_scheme.h"

#include "engine/core/engine.h"

namespace engine {

uint64_t GetColorScheme(Engine& engine, ColorSchemeTargets& targets, HookHandler default_scheme) {
  return engine.hooks().CallWithResult(engine, Hook::kColorScheme, default_scheme,
                                       reinterpret_cast<uint64_t>(&targets));
}

}  // namespace engine
