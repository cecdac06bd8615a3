/*
 * Gives the setup's bar buttons their hover texts and the small FAQ card. A button event enters
 * through the registered behaviour, which passes it to one session-bound object; that object maps
 * the button's string id to a text and a placement, then moves the toolkit's shared tooltip or
 * raises the card. Both are put away by sending them behind the page, so showing them again means
 * bringing them to the front. Registration has to come before the events for hover to work, and
 * the session must be forgotten while its widgets can still be destroyed.
 */
#include "setup/frontend/bar_tooltips.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/forms/form_build.h"
#include "engine/strings/engine_string.h"
#include "engine/strings/hii_strings.h"
#include "gui/runtime/application.h"
#include "gui/runtime/gui_session.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/text_layout.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/setup_session.h"
#include "setup/frontend/theme.h"
#include "setup/frontend/widget_factory.h"

namespace setup {
namespace {

namespace a = gui::attr;
namespace color = theme::color;
using gui::ValueType;
using W = WidgetType;

// The buttons' texts (the setup's strings) that have a tooltip.
constexpr uint16_t kSearchButton = 195;
constexpr uint16_t kLanguageButton = 199;
constexpr uint16_t kFavoritesButton = 200;
constexpr uint16_t kHotKeysButton = 203;
constexpr uint16_t kFaqButton = 529;
constexpr uint16_t kLedButton = 549;

// The pointer tooltip: under the pointer, and this far from the right edge when it would not fit.
constexpr int32_t kPointerWidth = 115;
constexpr int32_t kPointerHeight = 25;
constexpr int32_t kBelowPointer = 32;
constexpr int32_t kFitWidth = 115;
// The room needed below the pointer: the 32 offset plus the 25 height.
constexpr int32_t kFitHeight = 57;
// The tooltip is 115 wide, so starting 125 from the right leaves a gap of 10.
constexpr int32_t kFromRightEdge = 125;
// The LED tooltip: a block of text under the button, ending left of it.
constexpr int32_t kBlockWidth = 295;
constexpr int32_t kBlockHeight = 200;
// Counted from the button's left edge to the block's left edge. With a width of 295 this leaves 5
// between block and button.
constexpr int32_t kBlockLeft = 300;
constexpr int32_t kGapBelow = 3;
constexpr uint32_t kTooltipType = 12;
constexpr int32_t kPadding = 6;

}  // namespace

// Keyed by the string the button displays, so a button given another text id loses its tooltip
// until a case is added here. Id 0, which callers pass for a record without a gui payload, falls
// to the default and means no tooltip. The FAQ text returned here is not what fills the panel; the
// panel's own text row names the same string.
ButtonTooltip TooltipOf(uint16_t button_text) {
  switch (button_text) {
    case kHotKeysButton:
      return {tooltip_text::kHotKeys, TooltipPlace::kAtPointer};
    case kSearchButton:
      return {tooltip_text::kSearch, TooltipPlace::kAtPointer};
    case kFavoritesButton:
      return {tooltip_text::kFavorites, TooltipPlace::kAtPointer};
    case kLanguageButton:
      return {tooltip_text::kLanguage, TooltipPlace::kAtPointerInside};
    case kLedButton:
      return {tooltip_text::kLed, TooltipPlace::kUnderButton};
    case kFaqButton:
      return {tooltip_text::kFaq, TooltipPlace::kFaqPanel};
    default:
      return {};
  }
}

// On a 1024 x 768 screen a pointer at (950, 300) is near the right edge, since 950 + 115 passes
// 1024, so the box starts at 1024 - 125 = 899 and y becomes 332. With y at 740, 740 + 57 passes
// 768 and the box goes up to 708. With keep_inside either case gives nullopt instead.
std::optional<TooltipBox> PlacePointerTooltip(int32_t x, int32_t y, int32_t screen_width, int32_t screen_height,
                                              bool keep_inside) {
  const bool near_edge = x + kFitWidth >= screen_width || y + kFitHeight >= screen_height;
  if (near_edge) {
    if (keep_inside) return std::nullopt;
    x = screen_width - kFromRightEdge;
  }
  // Near the bottom edge (the bottom bar) the tooltip goes above the pointer, where it can be seen.
  if (y + kFitHeight >= screen_height) return TooltipBox{x, y - kBelowPointer, kPointerWidth, kPointerHeight};
  return TooltipBox{x, y + kBelowPointer, kPointerWidth, kPointerHeight};
}

// ---- The FAQ panel ----

namespace {

namespace faq_id {
inline constexpr uint32_t kRoot = 0x702F;
inline constexpr uint32_t kFace = 0x7030;
inline constexpr uint32_t kPage = 0x7031;
inline constexpr uint32_t kPicture = 0x7032;
inline constexpr uint32_t kText = 0x7033;
}  // namespace faq_id
// Rows and styles both go through this function, which keeps them matched. The root's 0x702F
// becomes 0x782F, a number the frame's own styles also use for the bottom bar; the panel is built
// with its separate table.
constexpr uint32_t FaqStyle(uint32_t local_id) { return local_id + 0x800; }

// The fifth field names the parent, and a parent is listed ahead of its children: face and page
// hang from the root, picture and text from the page.
constexpr PageRow kFaqRows[] = {
    {0, 0, ValueType::kNone, W::kPageContainer, 0, faq_id::kRoot, FaqStyle(faq_id::kRoot)},
    {0, 0, ValueType::kNone, W::kImage, faq_id::kRoot, faq_id::kFace, FaqStyle(faq_id::kFace)},
    {0, 0, ValueType::kNone, W::kPageContainer, faq_id::kRoot, faq_id::kPage, FaqStyle(faq_id::kPage)},
    {0, 0, ValueType::kNone, W::kImage, faq_id::kPage, faq_id::kPicture, FaqStyle(faq_id::kPicture)},
    {0, tooltip_text::kFaq, ValueType::kText, W::kTextLabel, faq_id::kPage, faq_id::kText, FaqStyle(faq_id::kText)},
};

constexpr StyleEntry E(uint32_t style, uint32_t attribute, uint64_t value) { return {style, attribute, value}; }
constexpr StyleEntry End(uint32_t style) { return {style, 0, 0}; }

// Over the bottom right of the page, just above the bottom bar.
constexpr int32_t kFaqX = 700, kFaqY = 596, kFaqWidth = 300, kFaqHeight = 100;
// Positions of inner items are relative to their parent. The page sits at (1, 1) and is 298 x 98
// inside the 300 x 100 face, so one unit of the face's colour stays visible all round as the
// hairline. Each style's entries are closed by an End entry and the whole table by a zero entry.
constexpr StyleEntry kFaqStyles[] = {
    E(FaqStyle(faq_id::kRoot), a::kX, kFaqX),
    E(FaqStyle(faq_id::kRoot), a::kY, kFaqY),
    E(FaqStyle(faq_id::kRoot), a::kWidth, kFaqWidth),
    E(FaqStyle(faq_id::kRoot), a::kHeight, kFaqHeight),
    End(FaqStyle(faq_id::kRoot)),
    // The card: the dialogs' face inside their hairline.
    E(FaqStyle(faq_id::kFace), a::kWidth, kFaqWidth),
    E(FaqStyle(faq_id::kFace), a::kHeight, kFaqHeight),
    E(FaqStyle(faq_id::kFace), a::kBackgroundColor, theme::dialog::kEdge),
    End(FaqStyle(faq_id::kFace)),
    E(FaqStyle(faq_id::kPage), a::kX, 1),
    E(FaqStyle(faq_id::kPage), a::kY, 1),
    E(FaqStyle(faq_id::kPage), a::kWidth, kFaqWidth - 2),
    E(FaqStyle(faq_id::kPage), a::kHeight, kFaqHeight - 2),
    E(FaqStyle(faq_id::kPage), a::kBackgroundColor, theme::dialog::kFace),
    End(FaqStyle(faq_id::kPage)),
    E(FaqStyle(faq_id::kPicture), a::kX, 18),
    E(FaqStyle(faq_id::kPicture), a::kY, 21),
    E(FaqStyle(faq_id::kPicture), a::kWidth, 56),
    E(FaqStyle(faq_id::kPicture), a::kHeight, 56),
    {FaqStyle(faq_id::kPicture), a::kPackage1, 0, theme::kPicturePackage.data()},
    E(FaqStyle(faq_id::kPicture), a::kImageId1, protocols::kSetupFaq),
    End(FaqStyle(faq_id::kPicture)),
    E(FaqStyle(faq_id::kText), a::kX, 90),
    E(FaqStyle(faq_id::kText), a::kY, 10),
    E(FaqStyle(faq_id::kText), a::kWidth, 196),
    E(FaqStyle(faq_id::kText), a::kHeight, 78),
    E(FaqStyle(faq_id::kText), a::kFontSize, 14),
    E(FaqStyle(faq_id::kText), a::kTextColor, color::kTextStrong),
    E(FaqStyle(faq_id::kText), a::kVAlign, 1),
    End(FaqStyle(faq_id::kText)),
    {0, 0, 0},
};

uint32_t FaqKindOf(const PageRow& r) {
  if (r.local_id == faq_id::kRoot) return kind::kDialogRoot;
  return r.string_id != 0 ? 0x10013 : 0;
}

}  // namespace

// The constructor is private, hence the plain new. A tree without a root yields null, and the bar
// buttons then work without a panel.
std::unique_ptr<FaqPanel> FaqPanel::Build(ScaleFactors scale) {
  std::unique_ptr<FaqPanel> panel(new FaqPanel());
  panel->tree_ = BuildPageFromRows(kFaqRows, kind::kDialogRoot, PageRule{FaqKindOf, true}, kFaqStyles, scale);
  if (panel->tree_.root == nullptr) return nullptr;
  return panel;
}

FaqPanel::~FaqPanel() {
  if (tree_.root == nullptr) return;
  // Widgets exist only if the panel was shown at least once. They go before the tree, because they
  // are reached through its nodes.
  if (tree_.root->view() != nullptr) DestroyItemWidgets(*tree_.root);
  FreeItemTree(*tree_.root);
}

// ---- The bar buttons over the visit ----

namespace {

class BarButtons {
 public:
  // Only the item tree is built here; its widgets wait for the first show.
  explicit BarButtons(SetupSession& session) : session_(session) { faq_ = FaqPanel::Build(session.scale()); }

  void PointerEntered(ItemRecord& record) {
    const ButtonTooltip tip = TooltipOf(record.gui ? static_cast<uint16_t>(record.gui->string_id) : 0);
    switch (tip.place) {
      case TooltipPlace::kNone:
        return;
      case TooltipPlace::kFaqPanel:
        ShowFaqPanel();
        return;
      case TooltipPlace::kAtPointer:
      case TooltipPlace::kAtPointerInside:
      case TooltipPlace::kUnderButton:
        ShowTooltip(record, tip);
        return;
    }
  }

  void PointerLeft(ItemRecord& record) {
    const ButtonTooltip tip = TooltipOf(record.gui ? static_cast<uint16_t>(record.gui->string_id) : 0);
    if (tip.place == TooltipPlace::kNone) return;
    if (tip.place == TooltipPlace::kFaqPanel) {
      // A panel opened by pressing the button is pinned and survives the pointer leaving; one
      // opened by hovering is hidden.
      if (faq_shown_) return;
      HideFaqPanel();
      return;
    }
    HideTooltip();
  }

  // "Search on FAQ" pressed: the panel stays over the page until the page changes or the pointer passes again.
  void FaqActivated() {
    ShowFaqPanel();
    // Set after the caller's HideAll, which clears it. Pressing the button again therefore shows
    // the panel anew rather than toggling it.
    faq_shown_ = true;
  }
  bool IsFaqButton(const ItemRecord& record) const {
    return record.gui && TooltipOf(static_cast<uint16_t>(record.gui->string_id)).place == TooltipPlace::kFaqPanel;
  }

  void HideAll() {
    HideTooltip();
    HideFaqPanel();
  }

 private:
  gui::Tooltip* tooltip() { return session_.gui().tooltip(); }

  std::u16string Text(uint16_t id) {
    base::Result<base::Text> text = session_.engine().strings().GetHiiString(engine::kEngineStrings, id);
    // A failed lookup gives an empty text, not an error.
    return text.ok() ? std::u16string(text->view()) : std::u16string();
  }

  void ShowTooltip(ItemRecord& record, const ButtonTooltip& tip) {
    gui::Tooltip* t = tooltip();
    gui::View* main = session_.gui().main_view();
    if (t == nullptr || t->view() == nullptr || main == nullptr) return;
    const ScaleFactors s = session_.scale();
    // Scaling truncates: 25 at a factor of 1.25 is 31.25 and becomes 31.
    auto sx = [s](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) * s.x); };
    auto sy = [s](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) * s.y); };
    gui::View& v = *t->view();
    // The theme's look: light text on the dialogs' face.
    v.SetBackgroundColor(theme::dialog::kFace);
    gui::TextElement* text = t->text_element();
    if (text != nullptr) {
      text->view()->SetForegroundColor(color::kTextStrong);
      text->font_size = sy(static_cast<int32_t>(kTooltipType));
    }
    text_ = Text(tip.text);
    if (tip.place == TooltipPlace::kUnderButton) {
      // The event brings only the record, while the position belongs to the view, so the node is
      // looked up in the page now displayed. Without a page, node or view, no tooltip is placed.
      PageItemNode* node = FindButton(record);
      gui::View* button = node != nullptr ? node->view() : nullptr;
      if (button == nullptr || text == nullptr) return;
      text->view()->SetWidth(sx(kBlockWidth) - kPadding);
      t->SetText(text_);
      // At scale 1 a button at x 400 puts the block at 100 to 395. A button closer than 300 to the
      // left edge gets it at 0.
      v.SetX(std::max(0, button->abs_x() - sx(kBlockLeft)));
      v.SetY(button->abs_y() + button->height() + sy(kGapBelow));
      v.SetWidth(sx(kBlockWidth));
      // The standard height is a ceiling here, whereas for pointer tooltips below it is a minimum.
      v.SetHeight(std::min(sy(kBlockHeight), v.height()));
    } else {
      const gui::Application& app = session_.gui().app();
      const std::optional<TooltipBox> box = PlacePointerTooltip(
          app.pointer_x(), app.pointer_y(), main->width(), main->height(), tip.place == TooltipPlace::kAtPointerInside);
      if (!box) {
        // Near an edge the language tooltip stays where it was.
        v.BringToFront();
        return;
      }
      // As wide as its text, at least the standard width, and inside the screen.
      int32_t width = sx(box->width);
      // At scale 1 a text measuring 140 gives 140 + 12 + 4 = 156, and one measuring 60 keeps the
      // standard 115.
      if (text != nullptr) width = std::max(width, gui::MeasureTextWidth(text_, text->Font()) + 2 * kPadding + 4);
      text->view()->SetWidth(width - kPadding);
      t->SetText(text_);
      // The box was placed for the standard width, so a wider text may overrun the edge: 200 wide
      // on a 1024 screen is held to x 824 at most. The inner max keeps the upper bound from going
      // negative, which clamp requires.
      v.SetX(std::clamp(box->x, 0, std::max(0, main->width() - width)));
      v.SetY(std::clamp(box->y, 0, std::max(0, main->height() - sy(box->height))));
      v.SetWidth(width);
      v.SetHeight(std::max(sy(box->height), v.height()));
    }
    v.SetVisible(true);
    v.BringToFront();
    // Raised last, or the tooltip would cover the pointer.
    if (gui::View* cursor = session_.gui().cursor()) cursor->BringToFront();
    v.Invalidate();
  }

  void HideTooltip() {
    gui::Tooltip* t = tooltip();
    if (t == nullptr || t->view() == nullptr) return;
    // The view stays marked visible; only its stacking order changes.
    t->view()->SendToBack();
    t->view()->Invalidate();
  }

  PageItemNode* FindButton(ItemRecord& record) {
    PageItemNode* page = session_.display().current_page();
    return page != nullptr ? FindItemByRecord(&record, *page) : nullptr;
  }

  void ShowFaqPanel() {
    PageItemNode* root = faq_ != nullptr ? faq_->root() : nullptr;
    if (root == nullptr) return;
    // Runs on the first show only. Widgets must exist before they can be bound.
    if (root->widget == nullptr) {
      CreateItemTreeWidgets(*root, session_.factory());
      UpdateItemTreeWidgets(*root, TreeUpdate::kBind, session_.factory());
    }
    PageDisplay& display = session_.display();
    display.RefreshItemTreeValues(*root);
    display.ApplyItemDirtyLevels(*root);
    if (gui::View* v = root->view()) {
      v->SetVisible(true);
      v->BringToFront();
      v->Invalidate();
    }
    if (gui::View* cursor = session_.gui().cursor()) cursor->BringToFront();
  }

  void HideFaqPanel() {
    // Cleared even when the panel has no view yet, so a stale pin cannot outlast a hide.
    faq_shown_ = false;
    PageItemNode* root = faq_ != nullptr ? faq_->root() : nullptr;
    if (root == nullptr || root->view() == nullptr) return;
    root->view()->SendToBack();
    root->view()->Invalidate();
  }

  SetupSession& session_;
  std::unique_ptr<FaqPanel> faq_;
  std::u16string text_;
  bool faq_shown_ = false;
};

// The behaviour object is constant and holds no session, so events find the visit here. It is null
// outside a visit, which is why each use tests it.
std::unique_ptr<BarButtons> bar_buttons;

// A bar button: activation runs its handler; the pointer passing shows and hides its tooltip.
class BarButtonBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (!record.gui) return std::nullopt;
    return HiiTextValue(context, engine::HandleValue(engine::kEngineStrings),
                        static_cast<uint16_t>(record.gui->string_id));
  }
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    switch (code) {
      case gui::cb::kPointerIn:
        if (bar_buttons) bar_buttons->PointerEntered(record);
        return;
      case gui::cb::kPointerOut:
        if (bar_buttons) bar_buttons->PointerLeft(record);
        return;
      case gui::cb::kActivated:
        if (bar_buttons) {
          // Done before the handler runs, so that no tooltip or pinned panel is left over whatever
          // the handler opens.
          bar_buttons->HideAll();
          // While a visit is registered the FAQ button ends here and its payload handler is not
          // run.
          if (bar_buttons->IsFaqButton(record)) {
            bar_buttons->FaqActivated();
            return;
          }
        }
        RunPayloadHandler(record, detail);
        return;
      default:
        return;
    }
  }
};
const BarButtonBehaviour kBarButtonBehaviour;

}  // namespace

void RegisterBarButtonBehaviours(ItemBehaviours& behaviours, SetupSession& session) {
  // The session is kept by reference and must outlive this object. Registering again replaces the
  // previous one.
  bar_buttons = std::make_unique<BarButtons>(session);
  behaviours.Register(0x10028, kBarButtonBehaviour);
}

// Also destroys the FAQ panel and its widgets. The behaviour stays registered, and later
// activations simply run the payload handler.
void ForgetBarButtonSession() { bar_buttons.reset(); }

}  // namespace setup
