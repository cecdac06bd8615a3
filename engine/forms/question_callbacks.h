// Question callbacks: questions whose flags ask for one belong to drivers with an HII Config Access protocol. The
// engine calls their Callback for the browser actions with the question's value typed by its opcode, keeps what
// the driver accepts or supplies in the current values, and carries out the action the driver requests back.
#pragma once

#include <cstdint>
#include <map>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/forms/callback_state.h"
#include "uefi/hii.h"
#include "uefi/hii_config_access.h"

namespace engine {

class Engine;
class FormControl;

// What callers ask for; each maps to the UEFI browser action sent.
enum class CallbackAction : uint32_t {
  kChanging = 1,
  kRetrieve = 2,
  kFormOpen = 3,
  kFormClose = 4,
  kDefaultStandard = 0x1000,
  kDefaultManufacturing = 0x1001,
};

// The action requests a driver may return.
namespace action_request {
inline constexpr uint64_t kNone = 0;
inline constexpr uint64_t kReset = 1;
inline constexpr uint64_t kSubmit = 2;
inline constexpr uint64_t kExit = 3;
inline constexpr uint64_t kFormSubmitExit = 4;
inline constexpr uint64_t kFormDiscardExit = 5;
inline constexpr uint64_t kFormApply = 6;
inline constexpr uint64_t kFormDiscard = 7;
}  // namespace action_request

// IFR value types.
namespace ifr_type {
inline constexpr uint8_t kBoolean = 4;
inline constexpr uint8_t kTime = 5;
inline constexpr uint8_t kDate = 6;
inline constexpr uint8_t kString = 7;
inline constexpr uint8_t kOther = 8;
inline constexpr uint8_t kUndefined = 9;
inline constexpr uint8_t kBuffer = 0x0B;
inline constexpr uint8_t kRef = 0x0C;
}  // namespace ifr_type

// What the callbacks need of the rest of the engine and of the graphical setup. A part that the build does not have
// does nothing when asked.
class CallbackNeighbours {
 public:
  virtual ~CallbackNeighbours() = default;
  // The graphical setup's questions and its leaving of the shown form.
  virtual void AskResetWithoutSaving() = 0;
  virtual void AskSaveAndExit() = 0;
  virtual void AskExitWithoutSaving() = 0;
  virtual void LeaveCurrentForm() = 0;
  // A page's edits written to their variables, or taken back from them.
  virtual void SubmitPageValues(uint32_t page) = 0;
  virtual void ReloadPageValues(uint32_t page) = 0;
  virtual void ClearVisitedPages() = 0;
  // Pages of formsets removed while a callback ran leave the tables once it is over.
  virtual void DropRemovedPages() = 0;
  // Passwords kept encoded in their store are encoded before they are stored.
  virtual bool IsEncodedPasswordStore(const FormControl& control) = 0;
  virtual void EncodePassword(base::MutableBytes password) = 0;
};

class QuestionCallbacks {
 public:
  QuestionCallbacks(Engine& engine, CallbackNeighbours& neighbours) : engine_(engine), neighbours_(neighbours) {}

  // One Callback of the driver that published the formset; its error comes back unchanged. On success the pending
  // table work is done and an action request is carried out.
  base::Status CallConfigAccess(uefi::HiiHandle formset, uint16_t question_id, uint8_t type, void* value,
                                uefi::BrowserAction action);
  // The callback of one control (by control index) for an action. A value that the driver accepts (success, or
  // kNotFound) is stored; any other answer leaves the value from before the change.
  base::Status CallQuestionCallback(uint32_t control, CallbackAction action);
  // CHANGING of an ACTION question, with its prompt as the value; nothing is stored.
  base::Status CallActionCallback(uint32_t control);
  // Every callback question of every page.
  void CallAllQuestionCallbacks(CallbackAction action);
  base::Status PerformActionRequest(uint64_t request);

  // Before a change enters the cache: the value it replaces, which goes back into the cache for the driver's call.
  void SaveOldValue(const uint32_t* control);
  // A typed password, which is what the driver receives for a PASSWORD question.
  void SaveOldString(const uint32_t* control, base::Ucs2View text);

 private:
  struct Site;
  base::Status CallDriver(const Site& site, uefi::BrowserAction action, uint8_t type, uint8_t* value);
  base::Status StoreResult(const Site& site, const uint8_t* value);
  base::Result<uint16_t> StringForValue(uefi::HiiHandle formset, base::Ucs2View text);
  void BlankString(uefi::HiiHandle formset, uint16_t id);
  void ReleaseSaved();

  Engine& engine_;
  CallbackNeighbours& neighbours_;
  base::Buffer old_value_;
  bool has_old_value_ = false;
  base::Text old_string_;
  bool has_old_string_ = false;
  // One string per formset carries STRING and PASSWORD values to drivers; it is set anew for every call.
  std::map<uefi::HiiHandle, uint16_t> value_strings_;
};

}  // namespace engine
