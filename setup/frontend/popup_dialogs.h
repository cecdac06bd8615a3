// The dialogs that answer the firmware's own questions while the graphical setup runs: the selection pop-up, the
// message box (the question page in another role), the progress box and the text question. Other drivers reach
// the first three through the POST services, which the setup lends to them for as long as it runs. Each dialog is
// an item tree shown with ShowPage; those that return an answer run a nested modal loop until it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/list.h"
#include "engine/popups/list_box_control.h"
#include "engine/popups/message_box_control.h"
#include "protocols/post_services.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"
#include "uefi/types.h"

namespace setup {

class DialogSession;

namespace kind {
inline constexpr uint32_t kTextInputField = 0x1001F;
inline constexpr uint32_t kTextInputButton = 0x10015;
inline constexpr uint32_t kRowText = 0x10013;
}  // namespace kind

// Actions of the progress box.
enum class ProgressAction : uint8_t { kOpen = 1, kUpdate = 2, kClose = 3 };

// Message box types that change its buttons.
namespace message_box {
inline constexpr uint8_t kOneButton = 1;
inline constexpr uint8_t kYesNo = 3;
inline constexpr uint32_t kAnswerOk = 0;
inline constexpr uint32_t kAnswerCancel = 1;
}  // namespace message_box

// What GuiPopupMenu lists: the title, the message and the entries reordered so that those that cannot be chosen
// come last.
struct PopupRecord {
  uint16_t title = 0;
  uint16_t message = 0;
  base::List<engine::ListBoxItem> entries;
  uint16_t unselectable = 0;
};

class PopupDialogs {
 public:
  explicit PopupDialogs(DialogSession& session) : session_(session) {}
  ~PopupDialogs();
  PopupDialogs(const PopupDialogs&) = delete;
  PopupDialogs& operator=(const PopupDialogs&) = delete;

  // The selection pop-up and the progress box, made when the GUI starts.
  void Build();
  PageItemNode* popup_root() const { return popup_.root; }
  PageItemNode* progress_root() const { return progress_.root; }
  PageItemNode* text_input_root() const { return text_input_.root; }

  // Selection pop-up.
  void BuildPopupPage();
  // The list of the pop-up shows an engine control's options from now on (its callback opened the pop-up).
  void SetPopupListControl(PageItemNode& node, const ItemRecord& control);
  void SetPopupTexts(uint16_t title, uint16_t message);
  uint16_t RunPopupList(uint64_t hii_handle, const PopupRecord& record);
  uefi::EfiStatus GuiPopupMenu(uint64_t hii_handle, uint16_t title, uint16_t message, engine::ListBoxItem* entries,
                               uint16_t count, uint16_t* answer);
  void OnPopupOk();
  void OnPopupCancel();
  // The entries that the running pop-up lists, as string ids of its package.
  const std::vector<uint16_t>& entry_ids() const { return entry_ids_; }
  uint64_t string_package() const { return string_package_; }

  // Message box.
  uint32_t RunGuiMessageBox(const engine::MessageBoxTemplate& t, uint8_t type);
  uefi::EfiStatus ShowMessageBoxIds(uint16_t title, uint16_t message, uint8_t type, uint8_t* answer);
  uefi::EfiStatus ShowMessageBoxIdText(uint16_t title, const char16_t* message, uint8_t type, uint8_t* answer);
  uefi::EfiStatus GuiMessageBox(const char16_t* title, const char16_t* message, uint8_t type, uint8_t* answer);
  // The answer buttons of a message box: the answer stored and the nested loop ended.
  void AnswerMessageBox(uint32_t answer);

  // Progress box.
  void BuildProgressPage();
  void SetProgressTexts(uint16_t title, uint16_t message, uint16_t percentage);
  uefi::EfiStatus ShowProgress(ProgressAction action, const char16_t* title, const char16_t* message,
                               uint64_t percentage, uint8_t* result);
  uefi::EfiStatus GuiProgressBox(uint8_t action, const char16_t* title, const char16_t* message, uint64_t percentage,
                                 uint8_t* result);
  // The open box's share and percentage from a timer: its widgets take them, and nothing runs until the next paint.
  void PaintProgress(uint64_t percentage);

  // Text question: returns when the dialog closes; "Ok" puts the typed text (at most max_length characters and a
  // terminator) into the result, "Cancel" leaves it as it was.
  void RunTextInputDialog(uint64_t hii_handle, uint16_t title, uint16_t prompt, char16_t* result, uint16_t max_length);
  void BuildTextInputPage();
  // The edit box reported its text.
  void TakeTextInput(std::u16string_view text);
  void OnTextInputOk();
  void OnTextInputCancel();

 private:
  void ShowReturnPage();
  // The pop-up's panel fitted to its list, once the rows are on it.
  void FitPopup();
  void Release();

  DialogSession& session_;
  PageTree popup_;
  PageTree progress_;
  PageTree text_input_;

  std::vector<uint16_t> entry_ids_;
  uint64_t string_package_ = 0;
  std::unique_ptr<ItemRecord> calling_control_;
  StringSlot popup_title_, popup_message_;
  StringSlot box_title_, box_message_;
  StringSlot progress_title_, progress_message_, progress_text_;
  StringSlot input_title_, input_prompt_;
  uint32_t message_box_answer_ = message_box::kAnswerCancel;
  uint32_t progress_percent_ = 0;
  uint8_t progress_dots_ = 0;
  char16_t* text_input_result_ = nullptr;
  uint16_t text_input_max_ = 0;
};

// The five lent members of the POST services point at the running visit's dialogs (the two text progress members
// do nothing) until the loan ends; then the engine's own members are back.
class PostServicesLoan {
 public:
  explicit PostServicesLoan(protocols::PostServicesProtocol& services);
  ~PostServicesLoan();
  PostServicesLoan(const PostServicesLoan&) = delete;
  PostServicesLoan& operator=(const PostServicesLoan&) = delete;

 private:
  protocols::PostServicesProtocol& services_;
  protocols::PostServicesProtocol saved_;
};

// Row handlers.
uint64_t OnBackButton(uint64_t record, uint64_t detail);
uint64_t OnPopupOk(uint64_t record, uint64_t detail);
uint64_t OnPopupCancel(uint64_t record, uint64_t detail);
uint64_t OnTextInputOk(uint64_t record, uint64_t detail);
uint64_t OnTextInputCancel(uint64_t record, uint64_t detail);
// The field's handler: the detail is the text it reports on Enter, which closes the dialog with it.
uint64_t OnTextInputEntered(uint64_t record, uint64_t detail);

}  // namespace setup
