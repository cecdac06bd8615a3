// The user profile page: another driver opens it through member 8 of the setup interface and hands over its
// serializer, which turns the current settings into a profile image and an image back into settings. The page
// browses the USB drives, writes profiles (*.CMO) and a readable listing of the settings (*_setting.txt) to the
// chosen folder and loads a chosen profile back. A file is written beside its old copy and replaces it only once
// all its bytes are on the drive; a typed name never leaves the folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "gui/runtime/input.h"
#include "protocols/setup_interface.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"
#include "setup/tools/volume_list.h"

namespace setup {

class DialogSession;

namespace kind {
inline constexpr uint32_t kProfilePage = 0x41007;
}  // namespace kind

// A typed profile name: 1 to kMostProfileName characters, none of them \, / or : (the name stays in its folder).
inline constexpr size_t kMostProfileName = 20;
bool IsProfileName(std::u16string_view name);

class ProfilePage {
 public:
  explicit ProfilePage(DialogSession& session) : session_(session) {}
  ~ProfilePage();
  ProfilePage(const ProfilePage&) = delete;
  ProfilePage& operator=(const ProfilePage&) = delete;

  // The page that is open now; null when none is.
  static ProfilePage* Current();

  // Member 8: shows the page over the current one and returns when the user leaves it. kLoadError, after telling the
  // user, when no USB drive is there.
  base::Status Launch(protocols::ProfileSerializer serializer);

  // The keys that no widget took while the page is open: Escape, F2 and Ctrl+F2 are the page's, every other key does
  // nothing here. False for a key that goes on as before (F12).
  bool TakeKey(const gui::KeyRecord& key);

  // The list handlers: a row, or kToolListLeft after Escape.
  void OnDriveChosen(int64_t row);
  void OnFileChosen(int64_t row);
  // Asks whether to leave; Yes ends the page.
  void Close();

 private:
  void Build();
  void ShowItems(PageItemNode* node);
  void ShowPage(bool focus_files);
  void SetLabel(uint32_t local_id, StringSlot& slot, std::u16string_view text);
  void ShowRunningFirmware();
  enum class Report : uint8_t { kQuiet, kFailure };
  bool ListFolder(Report report);
  void LoadProfile(const std::u16string& path);
  void SaveProfile();
  void SaveSettingsText();
  std::optional<std::u16string> AskName(uint16_t prompt);
  base::Result<void> WriteFile(const std::u16string& path, base::Bytes bytes);
  void ReportWrite(const std::u16string& path, base::Status written);
  uint8_t Say(uint16_t title, std::u16string_view message, uint8_t type);
  std::u16string Text(uint16_t id);

  DialogSession& session_;
  PageTree page_;
  bool open_ = false;
  protocols::ProfileSerializer serializer_ = nullptr;
  std::optional<VolumeList> volumes_;
  std::u16string folder_;
  std::vector<DirectoryEntry> listing_;
  ListPayload drive_lines_;
  ListPayload file_lines_;
  StringSlot running_model_, running_version_, running_date_, path_, box_text_, box_title_;
  PageItemNode* came_from_ = nullptr;
  ItemRecord* came_from_item_ = nullptr;
};

// Row handlers.
uint64_t OnProfileDriveChosen(uint64_t record, uint64_t row);
uint64_t OnProfileFileChosen(uint64_t record, uint64_t row);
uint64_t CloseUserProfile(uint64_t record, uint64_t detail);

}  // namespace setup
