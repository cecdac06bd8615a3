// F12 anywhere in the graphical setup: the screen is copied at once, before anything else is drawn, a small dialog
// asks which USB drive to write it to, and a box reports where the 32-bit BMP went. The tool keeps a volume list
// of its own, so that a capture never drops the volumes under an open flash tool or profile page.
#pragma once

#include <cstdint>
#include <optional>

#include "base/buffer.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"
#include "setup/tools/volume_list.h"

namespace setup {

class DialogSession;

class ScreenCapture {
 public:
  explicit ScreenCapture(DialogSession& session) : session_(session) {}
  ~ScreenCapture();
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  static ScreenCapture* Current();

  // The hot key.
  void OnKey();
  // A row of the drive list, or kListLeft.
  void OnDriveChosen(int64_t row);
  void Close();

 private:
  void Report(uint16_t title, std::u16string_view text);
  void BackToPage();

  DialogSession& session_;
  PageTree dialog_;
  std::optional<VolumeList> volumes_;
  ListPayload drive_lines_;
  base::Buffer copy_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool busy_ = false;
  PageItemNode* came_from_ = nullptr;
  ItemRecord* came_from_item_ = nullptr;
  StringSlot box_text_;
};

uint64_t OnScreenshotDriveChosen(uint64_t record, uint64_t row);
uint64_t CloseScreenshotDialog(uint64_t record, uint64_t detail);

}  // namespace setup
