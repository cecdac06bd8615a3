// The bar buttons of the "Advanced Mode" and "Qv Mode" pages: activation runs the button's handler, and for some
// buttons the pointer passing over shows a hover tooltip (or, for "Search on FAQ", the small FAQ panel) that goes
// when the pointer leaves. The tooltip is the toolkit's shared one, dressed in the theme's colours.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class SetupSession;

// Strings of the tooltips and the FAQ panel (the setup's own package).
namespace tooltip_text {
inline constexpr uint16_t kSearch = 194;
inline constexpr uint16_t kHotKeys = 520;
inline constexpr uint16_t kFavorites = 521;
inline constexpr uint16_t kLanguage = 525;
inline constexpr uint16_t kFaq = 530;
inline constexpr uint16_t kLed = 551;
}  // namespace tooltip_text

// How a button's tooltip is placed.
enum class TooltipPlace : uint8_t {
  kNone,
  kAtPointer,        // under the pointer, 115 x 25, kept 125 pixels from the right edge near it
  kAtPointerInside,  // the same, shown only while it fits; near an edge only brought to the front
  kUnderButton,      // 295 x 200 under the button, its right edge 5 pixels left of the button's left
  kFaqPanel,         // the FAQ panel, not a tooltip
};
struct ButtonTooltip {
  uint16_t text = 0;
  TooltipPlace place = TooltipPlace::kNone;
};
// The tooltip of a bar button, by the button's text (a string id of the setup's package).
ButtonTooltip TooltipOf(uint16_t button_text);

// Where a pointer-placed tooltip goes on a screen of that size (design space); nullopt when it is not shown.
struct TooltipBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
std::optional<TooltipBox> PlacePointerTooltip(int32_t pointer_x, int32_t pointer_y, int32_t screen_width,
                                              int32_t screen_height, bool keep_inside);

// The FAQ panel: a small slide-in card over the bottom right of the page, built once per visit.
class FaqPanel {
 public:
  static std::unique_ptr<FaqPanel> Build(ScaleFactors scale);
  ~FaqPanel();
  FaqPanel(const FaqPanel&) = delete;
  FaqPanel& operator=(const FaqPanel&) = delete;
  PageItemNode* root() const { return tree_.root; }

 private:
  FaqPanel() = default;
  PageTree tree_;
};

// The bar buttons' behaviour over the visit (its tooltip, pointer and FAQ panel) into the registry.
void RegisterBarButtonBehaviours(ItemBehaviours& behaviours, SetupSession& session);
// Forgets the visit (before it ends).
void ForgetBarButtonSession();

}  // namespace setup
