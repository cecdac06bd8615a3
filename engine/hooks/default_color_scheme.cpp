#include "engine/hooks/default_color_scheme.h"

namespace engine {

uint64_t DefaultColorScheme(Engine&, uint64_t targets, uint64_t) {
  auto& scheme = *reinterpret_cast<ColorSchemeTargets*>(targets);  // NOLINT(performance-no-int-to-ptr)
  for (int i = 0; i < ColorSchemeTargets::kCount; ++i) {
    if (scheme.attributes[i] != nullptr) *scheme.attributes[i] = kDefaultColorScheme[i];
  }
  return 0;
}

uint8_t SchemeAttribute(Engine& engine, int position) {
  uint8_t values[ColorSchemeTargets::kCount];
  ColorSchemeTargets targets;
  for (int i = 0; i < ColorSchemeTargets::kCount; ++i) {
    values[i] = kDefaultColorScheme[i];
    targets.attributes[i] = &values[i];
  }
  (void)GetColorScheme(engine, targets, DefaultColorScheme);
  return values[position - 1];
}

}  // namespace engine
