// The dialogs of one visit to the graphical setup: built when the GUI starts, released when it ends. The row
// handlers of their buttons carry no context, so they reach the running visit's dialogs here; nothing of a
// visit is reachable once it has ended.
#pragma once

#include "setup/frontend/boot_menu_popup.h"
#include "setup/frontend/confirm_dialog.h"
#include "setup/frontend/date_time_dialog.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/favourites.h"
#include "setup/frontend/flash_tool.h"
#include "setup/frontend/internet_update.h"
#include "setup/frontend/language_dialog.h"
#include "setup/frontend/order_dialog.h"
#include "setup/frontend/password_dialog.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/profile_page.h"
#include "setup/frontend/save_summary.h"
#include "setup/frontend/setup_search.h"
#include "setup/tools/screen_capture.h"

namespace setup {

class DialogSession {
 public:
  DialogSession(DialogHost& host, SetupActions& actions);
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  // The running visit's dialogs; null outside a visit.
  static DialogSession* Current();

  // The dialogs that live for the whole visit.
  void Build();

  DialogHost& host;
  SetupActions& actions;
  ConfirmDialog confirm{*this};
  PopupDialogs popups{*this};
  PasswordDialog password{*this};
  OrderDialog order{*this};
  SaveSummary summary{*this};
  FlashTool flash{*this};
  ProfilePage profiles{*this};
  InternetUpdate internet{*this};
  ScreenCapture capture{*this};
  DateTimeDialog clock{*this};
  BootMenuPopup boot_menu{*this};
  LanguageDialogs languages{*this};
  Favourites favourites{*this};
  SetupSearch search{*this};
};

}  // namespace setup
