// Booting from inside setup. The boot-menu popup of the Qv Mode page: the enabled boot-menu entries in a list, and
// choosing one boots it at once, without leaving setup. The boot-device pop-up of F8 at POST: before the pages are
// built, every entry and "Enter Setup" in the selection pop-up; Escape boots as BootOrder says. When a boot returns
// (the device failed, or its program came back) the screen, its resolution and the pointer are put back as they
// were and setup goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace engine {
class Engine;
}

namespace setup {

class DialogSession;
class SetupSession;

// The list maps at most this many enabled entries back to theirs; later ones are not listed.
inline constexpr size_t kMostBootMenuEntries = 50;

// The boot-menu entries (in BootOrder order) that are listed: those that are not disabled, in entry order.
std::vector<uint16_t> ListedBootEntries(engine::Engine& engine);

class BootMenuPopup {
 public:
  explicit BootMenuPopup(DialogSession& session) : session_(session) {}
  ~BootMenuPopup();
  BootMenuPopup(const BootMenuPopup&) = delete;
  BootMenuPopup& operator=(const BootMenuPopup&) = delete;

  PageItemNode* root() const { return page_.root; }
  const ListPayload& lines() const { return lines_; }

  // Shows the popup over the page shown now, or says that there is nothing to boot.
  void Show();
  // The chosen row: its entry is booted; back here when the boot returns.
  void OnChosen(uint32_t row);

 private:
  void Build();

  DialogSession& session_;
  PageTree page_;
  ListPayload lines_;
  std::vector<uint16_t> entries_;  // the entry of each row
};

// The boot-device pop-up of a visit that F8 at POST asked for: the choice boots through the boot pop-up hook, and
// "Enter Setup" asks for setup. The pop-up's status.
base::Status ShowGuiBootPopup(SetupSession& visit);

// The "Boot Menu(F8)" button of the Qv Mode page.
uint64_t OnBootMenuButton(uint64_t record, uint64_t detail);
// F8: the popup on the Qv Mode page when the board's item control enables the key.
struct ItemContext;
void OnBootMenuKey(ItemContext& context);

}  // namespace setup
