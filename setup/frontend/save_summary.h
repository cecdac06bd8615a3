// The list of the settings changed since setup was entered, shown before they are saved and left with a reset,
// and the change log: every summary that found changes adds a time-stamped block, which the save writes to the
// variable BiosEventLog; the "Last modified" page lists what the last save stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace setup {

class DialogSession;

// The setup's own variables: the change log (and the favourites) live under this GUID.
inline constexpr uefi::Guid kSetupOwnGuid = uefi::MakeGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");
inline constexpr const char16_t* kEventLogName = u"BiosEventLog";
// A list shows at most this many lines; the rest of a longer list is left out.
inline constexpr size_t kMostListLines = 255;
// A stored log longer than this is none that the setup wrote (it holds far more than a list shows): it is not read.
inline constexpr size_t kMostEventLogBytes = 64 * 1024;

// How a numeric question shows its value.
enum class NumberDisplay : uint8_t { kSigned, kUnsigned, kHex };
// The value of a question `width` bytes wide (1, 2, 4 or 8), as its display shows it: hexadecimal digits without
// prefix, unsigned decimal, or signed decimal of the question's own width.
std::u16string NumberToText(uint64_t value, uint32_t width, NumberDisplay display);
// "prompt [old]->[new]", the prompt without its outer blanks.
std::u16string FormatChangeLine(std::u16string_view prompt, std::u16string_view old_text, std::u16string_view new_text);
// "[yyyy/mm/dd hh:mm:ss]"
std::u16string FormatTimeStamp(const uefi::Time& time);

// The blocks collected in this visit: each a time stamp and its lines, every string ending in its terminator, as
// BiosEventLog stores them.
class ChangeLog {
 public:
  void AddBlock(std::u16string_view stamp, const std::vector<std::u16string>& lines);
  bool empty() const { return text_.empty(); }
  base::Bytes bytes() const;
  void Clear() { text_.clear(); }

 private:
  std::u16string text_;
};

// The strings of a stored log in their order; the last one may lack its terminator. An odd last byte is dropped.
std::vector<std::u16string> SplitEventLog(base::Bytes data);

class SaveSummary {
 public:
  explicit SaveSummary(DialogSession& session) : session_(session) {}
  ~SaveSummary();
  SaveSummary(const SaveSummary&) = delete;
  SaveSummary& operator=(const SaveSummary&) = delete;

  PageItemNode* root() const { return summary_.root; }
  PageItemNode* log_root() const { return log_.root; }
  const ListPayload& lines() const { return summary_lines_; }
  const ListPayload& log_lines() const { return log_lines_; }
  const ChangeLog& change_log() const { return change_log_; }

  // Builds the summary afresh (comparing afresh) and shows it with the focus on "Ok".
  void Show();
  // Builds the "Last modified" page afresh from the stored log and shows it.
  void ShowEventLog();
  // "Ok" of the summary: saves; only a save that succeeded writes the log and leaves setup with a reset.
  void ConfirmSaveAndExit();

 private:
  void FillChangeList();
  void FillEventLogList();

  DialogSession& session_;
  PageTree summary_;
  PageTree log_;
  ListPayload summary_lines_;
  ListPayload log_lines_;
  ChangeLog change_log_;
};

uint64_t ConfirmSaveAndExit(uint64_t record, uint64_t detail);

}  // namespace setup
