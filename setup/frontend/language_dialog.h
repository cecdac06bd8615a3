// The two drop-down dialogs of the top bars: the languages of setup, which switch the whole interface at once, and
// the board's lighting ("OFF", "ON"), kept among the settings that are saved with the others. Each is one list
// under the button that opened it; a choice applies and goes back to the page.
#pragma once

#include <cstdint>

#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace gui {
class View;
}

namespace setup {

class DialogSession;
struct ItemContext;

class LanguageDialogs {
 public:
  explicit LanguageDialogs(DialogSession& session) : session_(session) {}
  ~LanguageDialogs();
  LanguageDialogs(const LanguageDialogs&) = delete;
  LanguageDialogs& operator=(const LanguageDialogs&) = delete;

  PageItemNode* language_root() const { return language_.root; }
  PageItemNode* led_root() const { return led_.root; }
  const ListPayload& language_lines() const { return language_lines_; }
  const ListPayload& led_lines() const { return led_lines_; }

  // Each opens its list under the view (at its left edge, 3 pixels below it), or where it was without one.
  void ShowLanguages(const gui::View* under);
  void ShowLed(const gui::View* under);
  // A chosen row.
  void OnLanguageChosen(uint32_t row);
  void OnLedChosen(uint32_t row);

 private:
  void ShowUnder(PageTree& page, const gui::View* under);
  void ReturnToPage();

  DialogSession& session_;
  PageTree language_;
  PageTree led_;
  ListPayload language_lines_;
  ListPayload led_lines_;
};

// The language and lighting buttons of both main pages: an activation opens the list under the button.
uint64_t OnLanguageButton(uint64_t record, uint64_t detail);
uint64_t OnLedButton(uint64_t record, uint64_t detail);
// F4: the lighting list under the lighting button of the main page shown; nothing on any other page.
void OnLedKey(ItemContext& context);

}  // namespace setup
