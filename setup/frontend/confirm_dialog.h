// The one question page of the graphical setup: a dimmed screen, a band with a title and a message, and "Ok" and
// "Cancel", shown over the current page with ShowPage. Both buttons carry a code that says what "Ok" does (save,
// discard, load defaults, leave setup, ...) and where "Cancel" goes. Beside it: the table that maps the engine's
// exit controls to the questions, and the hot keys that ask them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/result.h"
#include "engine/popups/message_box_control.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class DialogSession;

// What "Ok" of a question does; stored in both buttons.
enum class ConfirmCode : uint32_t {
  kNone = 0,
  kSaveAndExit = 1,
  kExit = 2,
  kSaveValues = 3,
  kLoadPrevious = 4,
  kLoadDefaults = 5,
  kSaveUserDefaults = 6,
  kRestoreUserDefaults = 7,
  kSaveAndReset = 9,
  kReset = 10,
  kSaveBootOrder = 15,
  kLeaveAdvanced = 16,
  kClearPassword = 18,
  kPasswordRetry = 19,
  kNotice = 20,
  kNoFile = 21,
  kMessageBox = 22,
  kLeaveBbsPage = 24,
};

// The engine's question templates: title and message, strings of the engine's own package.
namespace question {
using Template = engine::MessageBoxTemplate;
constexpr Template Make(uint16_t title, uint16_t message) {
  Template t{};
  t.title = title;
  t.text = message;
  return t;
}
inline constexpr Template kLoadPrevious = Make(32, 33);
inline constexpr Template kLoadDefaults = Make(37, 39);
inline constexpr Template kSaveValues = Make(46, 47);
inline constexpr Template kSaveAndExit = Make(40, 42);
inline constexpr Template kExit = Make(48, 49);
inline constexpr Template kSaveAndReset = Make(43, 45);
inline constexpr Template kReset = Make(50, 51);
inline constexpr Template kSaveUserDefaults = Make(52, 47);
inline constexpr Template kRestoreUserDefaults = Make(53, 54);
inline constexpr Template kInvalidPassword = Make(71, 20);
inline constexpr Template kClearPassword = Make(72, 70);
inline constexpr Template kInvalidCurrentPassword = Make(71, 175);
inline constexpr Template kNoFile = Make(71, 176);
inline constexpr Template kSecureBootShell = Make(72, 73);
inline constexpr Template kHelp = Make(177, 179);
// Our own: what setup says when the values could not be saved or a password could not be stored.
inline constexpr Template kSaveFailed = Make(71, strings::kSaveFailed);
inline constexpr Template kPasswordNotStored = Make(71, strings::kPasswordNotStored);
}  // namespace question

// Strings of the engine's package that the dialogs use besides the templates.
namespace dialog_string {
inline constexpr uint16_t kOk = 56;
inline constexpr uint16_t kCancel = 57;
inline constexpr uint16_t kYes = 58;
inline constexpr uint16_t kNo = 59;
}  // namespace dialog_string

// What the exit actions do to the engine's values and flags, and the actions of other pages they run.
class SetupActions {
 public:
  virtual ~SetupActions() = default;

  // Writes every changed variable; the first failure (kAborted: a submit check refused and has said why).
  virtual base::Status SaveChanges() = 0;
  // The stored values back in the current values, and the language of the last save, without a question.
  virtual base::Status ReloadSavedValues() = 0;
  // The standard defaults into the current values.
  virtual void LoadDefaults() = 0;
  virtual void StoreUserDefaults() = 0;
  // The user's defaults into the current values; asks for a reset on leaving.
  virtual void ApplyUserDefaults() = 0;
  // The language in use is the one of the last save from now on.
  virtual void RememberLanguageAtSave() = 0;
  // Leaving the Advanced Mode page without saving: the language of the last save back, the form pages' buffers
  // freed.
  virtual void DiscardBoardState() = 0;
  // The favourites list to NVRAM, on every road that saves.
  virtual base::Status SaveFavourites() = 0;
  // BootOrder written from a buffer, and the engine's cached copy of it brought up to date.
  virtual base::Status WriteBootOrder(base::Bytes order) = 0;
  virtual base::Status RunFlashTool() = 0;
  // A line "prompt [on entry]->[now]" for every setting of the board's forms whose value differs from the one it
  // had when setup was entered, in the order of the forms.
  virtual std::vector<std::u16string> ChangedSettings() = 0;

  // A PASSWORD question: its limits, whether a password is stored now, whether a typed text is the stored one,
  // and storing a new one (an empty text clears it). A store that the question's driver refuses fails.
  struct PasswordLimits {
    uint32_t width = 0;  // bytes of the stored value
    uint16_t minimum = 0;
    uint16_t maximum = 0;     // characters
    bool upper_case = false;  // the store keeps letters in upper case
    bool drive = false;       // a drive's password: the drive checks and keeps it
  };
  virtual std::optional<PasswordLimits> PasswordLimitsOf(const ItemRecord& control) = 0;
  virtual bool PasswordIsSet(const ItemRecord& control) = 0;
  virtual bool PasswordMatches(const ItemRecord& control, std::u16string_view typed) = 0;
  virtual base::Status StorePassword(const ItemRecord& control, std::u16string_view text) = 0;
  virtual void ResetSystemCold() = 0;

  // The system resets when setup ends; values were saved since setup was entered.
  virtual bool reset_on_exit() = 0;
  virtual void set_reset_on_exit(bool on) = 0;
  virtual bool saved_since_entry() = 0;
  virtual void set_saved_since_entry(bool on) = 0;
};

class ConfirmDialog {
 public:
  explicit ConfirmDialog(DialogSession& session) : session_(session) {}
  ~ConfirmDialog() { Release(); }
  ConfirmDialog(const ConfirmDialog&) = delete;
  ConfirmDialog& operator=(const ConfirmDialog&) = delete;

  // The dialog has a form with "Ok" and "Cancel" and one with "Ok" alone, further left, for one-button message
  // boxes. Both are built once: a message box may be asked from inside a handler of the dialog's own buttons
  // (a save whose submit check explains itself), so its tree is never freed under a running handler.
  enum class Buttons : uint8_t { kTwo, kOne };
  void Build();
  void Release();
  PageItemNode* root(Buttons form = Buttons::kTwo) const { return Tree(form).root; }

  // Fills the texts and the code of both buttons; nothing unless the root is a dialog root.
  void Set(const question::Template& t, ConfirmCode code, Buttons form = Buttons::kTwo);
  // Sets the two buttons' texts and code (the message box's "Yes" and "No").
  void SetButtons(uint16_t ok_text, uint16_t cancel_text, ConfirmCode code);
  // Set and show with no focus item; shows nothing when the dialog was never built.
  void Ask(const question::Template& t, ConfirmCode code);
  // The shown form's panel fitted to its message: as high as the message's lines need, centred.
  void Fit(Buttons form);

  void AskSaveAndExit() { Ask(question::kSaveAndExit, ConfirmCode::kSaveAndExit); }
  void AskExitWithoutSaving() { Ask(question::kExit, ConfirmCode::kExit); }
  void AskSaveChanges() { Ask(question::kSaveValues, ConfirmCode::kSaveValues); }
  void AskLoadPreviousValues() { Ask(question::kLoadPrevious, ConfirmCode::kLoadPrevious); }
  void AskLoadDefaults() { Ask(question::kLoadDefaults, ConfirmCode::kLoadDefaults); }
  void AskSaveUserDefaults() { Ask(question::kSaveUserDefaults, ConfirmCode::kSaveUserDefaults); }
  void AskRestoreUserDefaults() { Ask(question::kRestoreUserDefaults, ConfirmCode::kRestoreUserDefaults); }
  void AskResetWithoutSaving() { Ask(question::kReset, ConfirmCode::kReset); }

  void OnOk(ConfirmCode code);
  void OnCancel(ConfirmCode code);

  // Hot keys: Escape, F1, F2, F5, F10.
  void OnEscapeKey();
  void OnHelpKey();
  void OnPreviousValuesKey();
  void OnDefaultsKey();
  void OnSaveAndExitKey();

  // The values of the main pages read again after the current values changed under them.
  void RefreshMainPages();

  // Saving and leaving: save, and on success leave setup (with a reset when asked). A failed save keeps setup,
  // the edits and the page, and says so.
  bool SaveAndQuit(bool reset);

  // A BootOrder that the boot page's list made, written when its question is confirmed.
  base::Buffer pending_boot_order;

 private:
  void Back();
  void BackToAdvancedOrReturn();
  void Discard(ConfirmCode code);
  bool Save();
  void ShowStartPage();
  bool OnPage(MainPage which);

  const PageTree& Tree(Buttons form) const { return form == Buttons::kTwo ? two_ : one_; }

  DialogSession& session_;
  PageTree two_;
  PageTree one_;
};

// The engine's exit controls: the value its condition gives the control, and the question it asks.
struct ExitActionEntry {
  uint64_t id;
  void (*handler)(DialogSession& session);
};
inline constexpr uint64_t kExitActionEnd = 0xFF;
extern const ExitActionEntry kExitActionTable[];
// Runs the first entry whose id's low byte is the value; false when none matches.
bool RunExitAction(DialogSession& session, uint16_t value);

// Row handlers of the dialog's buttons; the record is the button's ItemRecord (~0: none).
uint64_t OnConfirmOk(uint64_t record, uint64_t detail);
uint64_t OnConfirmCancel(uint64_t record, uint64_t detail);

}  // namespace setup
