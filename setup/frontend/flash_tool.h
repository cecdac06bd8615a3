// The flash tool: a page that browses every volume for capsule files, shows the running firmware and the one a
// capsule holds, and flashes a capsule through the flash driver that the capsule carries. That driver is started
// only after the running firmware's own driver accepted the capsule (setup/tools/flash_driver_loader.h); a
// refused capsule starts nothing. After a successful flash the system resets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/buffer.h"
#include "base/result.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"
#include "setup/tools/volume_list.h"

namespace protocols {
struct FlashProtocol;
}

namespace setup {

class DialogSession;

namespace kind {
inline constexpr uint32_t kFlashPage = 0x41006;
inline constexpr uint32_t kToolList = 0x10029;
}  // namespace kind

// The board tools' lists (kind kToolList) hand their row handler the chosen row, or kToolListLeft after Escape.
inline constexpr int64_t kToolListLeft = -2;
class ItemBehaviours;
void RegisterToolListBehaviour(ItemBehaviours& behaviours);

// The variable that asks for the tool at the next entry into setup; it is cleared whenever the tool starts.
inline constexpr uefi::Guid kEnterQvUpdateGuid = uefi::MakeGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
inline constexpr const char16_t* kEnterQvUpdateName = u"EnterQvUpdate";

class FlashTool {
 public:
  explicit FlashTool(DialogSession& session) : session_(session) {}
  ~FlashTool();
  FlashTool(const FlashTool&) = delete;
  FlashTool& operator=(const FlashTool&) = delete;

  // The running visit's tool; null outside a visit.
  static FlashTool* Current();

  // Shows the tool over the page that is shown now and clears EnterQvUpdate (the status of that).
  base::Status Start();
  // Starts the tool when EnterQvUpdate asks for it, or when the boot is a flash update (0x12) or a recovery (0x20).
  void StartWhenAsked();
  bool open() const { return page_.root != nullptr && open_; }

  // The list handlers: a row, or kListLeft after Escape.
  static constexpr int64_t kListLeft = kToolListLeft;
  void OnDriveChosen(int64_t row);
  void OnFileChosen(int64_t row);
  // Asks whether to leave; Yes returns to the page the tool was started over.
  void Exit();
  // The flash driver's progress: the bar moves and the screen is painted; no input is handled meanwhile.
  void OnProgressTick();
  // A release that the update over the internet downloaded: checked, shown and flashed as a capsule from a drive.
  void FlashDownloadedImage(base::Bytes image);
  // The internet button shows its text anew (offline or online).
  void RefreshInternetButton();

  // The method page, shown over the tool when the board offers updates over the internet: a method's button marks
  // it, a second activation (or Next) goes on with the marked one.
  enum class Method : uint8_t { kNone, kStorage, kInternet };
  void OnMethodChosen(Method method);
  void OnMethodNext();

 private:
  void Build();
  void ShowItems(PageItemNode* node);
  void ShowTool(bool focus_files);
  void SetLabel(uint32_t local_id, StringSlot& slot, std::u16string_view text);
  void ShowRunningFirmware();
  void ShowNewFirmware(const protocols::FlashProtocol& driver);
  enum class Report : uint8_t { kQuiet, kFailure };
  // False when the folder could not be listed.
  bool RefreshFileList(Report report);
  void FlashFile(const std::u16string& path);
  // In a flash update boot: flashes the capsule that the earlier boot left in memory and resets, or says
  // "Update failed!" and goes on.
  void FlashCapsuleInMemory();
  void ShowMethodPage();
  void MarkMethod(Method method);
  // The one way to the flash part, for a file, a download and a capsule in memory: the running firmware's driver
  // judges the capsule before the capsule's own driver starts, the user confirms what a file or a download holds,
  // and the part is written; a success resets the machine, anything else returns.
  enum class CapsuleSource : uint8_t { kFile, kDownload, kMemory };
  void FlashCapsule(base::Bytes capsule, CapsuleSource source);
  base::Status FlashImage(protocols::FlashProtocol& driver, base::Bytes capsule, std::u16string& error);
  void SetProgressVisible(bool shown);
  void PaintOnly();
  void RunOnePass();
  uint8_t Ask(uint16_t title, uint16_t message, uint8_t type);
  uint8_t AskText(uint16_t title, std::u16string_view message, uint8_t type);
  std::u16string Text(uint16_t id);

  DialogSession& session_;
  PageTree page_;
  PageTree method_;
  Method marked_ = Method::kNone;
  StringSlot storage_mark_, internet_mark_;
  bool open_ = false;
  std::optional<VolumeList> volumes_;
  std::u16string folder_ = u"fs0:\\";
  std::vector<DirectoryEntry> listing_;
  ListPayload drive_lines_;
  ListPayload file_lines_;
  StringSlot running_model_, running_version_, running_date_, path_, new_model_, new_version_, new_date_;
  StringSlot progress_text_, box_text_, canonical_;
  PageItemNode* came_from_ = nullptr;
  ItemRecord* came_from_item_ = nullptr;
  uint32_t* progress_counter_ = nullptr;
  uint32_t progress_start_ = 0;
};

// Row handlers.
uint64_t OnFlashDriveChosen(uint64_t record, uint64_t row);
uint64_t OnFlashFileChosen(uint64_t record, uint64_t row);
uint64_t ExitFlashTool(uint64_t record, uint64_t detail);
uint64_t OnInternetUpdateItem(uint64_t record, uint64_t detail);
uint64_t OnFlashFromStorageItem(uint64_t record, uint64_t detail);
uint64_t OnFlashFromInternetItem(uint64_t record, uint64_t detail);
uint64_t OnFlashMethodNext(uint64_t record, uint64_t detail);

}  // namespace setup
