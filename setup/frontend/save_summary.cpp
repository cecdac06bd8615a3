/*
 * Shows the changed settings for confirmation before a save, and on another page the log of
 * changes that was stored by a save. Both pages come from one row layout and one look, told apart
 * by their style ids; the lines are collected, attached to the list and shown, and the panel is
 * then fitted to them. Opening the summary also adds its changes to a log in memory, which goes to
 * a firmware variable only after a save has succeeded. That log is a run of UTF-16 strings, each
 * ended by a NUL, written by ChangeLog and taken apart by SplitEventLog.
 */
#include "setup/frontend/save_summary.h"

#include <algorithm>
#include <array>

#include "gui/runtime/application.h"
#include "gui/widgets/list_box.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/dialog_look.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

constexpr uint32_t kAttributes = 7;  // non-volatile, boot-service and runtime access

// The two pages share their layout; their style ids differ.
namespace summary_row {
inline constexpr uint32_t kRoot = 0xA000;
inline constexpr uint32_t kDim = 0xA001;
inline constexpr uint32_t kFace = 0xA002;
inline constexpr uint32_t kColumn = 0xA003;
inline constexpr uint32_t kTitle = 0xA004;
inline constexpr uint32_t kRule = 0xA005;
inline constexpr uint32_t kMessage = 0xA006;
inline constexpr uint32_t kList = 0xA007;
inline constexpr uint32_t kOk = 0xA008;
inline constexpr uint32_t kCancel = 0xA009;
inline constexpr uint32_t kEdge = 0xA00A;
inline constexpr uint32_t kTitleBar = 0xA00B;
}  // namespace summary_row

// Style ids: the summary's run from 0xA00A, the log's from 0xA009, in row order; the panel's edge and title bar
// after them.
struct PageStyles {
  uint32_t root, dim, face, column, title, message, rule, list, ok, cancel, edge, bar;
};
// The values go by the struct's member order, message before rule, so 0xA010 stands before 0xA00F;
// sorting them would swap the two looks.
constexpr PageStyles kSummaryStyle = {0xA00A, 0xA00B, 0xA00C, 0xA00D, 0xA00E, 0xA010,
                                      0xA00F, 0xA011, 0xA012, 0xA013, 0xA014, 0xA015};
constexpr PageStyles kLogStyle = {0xA009, 0xA00A, 0xA00B, 0xA00C, 0xA00D, 0xA00F,
                                  0xA00E, 0xA010, 0,      0xA011, 0xA014, 0xA015};

// One column in the panel: the title on the title bar, the message, a rule and the list; the buttons under it.
constexpr DialogBox kBox{.width = theme::dialog::kWideWidth, .height = 480};
constexpr int32_t kSpacing = 20;
// The sum follows the column from top to bottom: the edge, the title bar, the message of 24 and
// the rule of 10, with a spacing after each of the last three. A row added or a height changed in
// PageLook must be counted here too, or the list no longer ends 16 above the buttons.
constexpr int32_t kListTop = kBox.Y() + 1 + theme::dialog::kTitleHeight + kSpacing + 24 + kSpacing + 10 + kSpacing;
constexpr int32_t kListHeight = kBox.ButtonY() - 16 - kListTop;

template <size_t N>
constexpr void PageLook(DialogStyles<N>& s, const PageStyles& id) {
  namespace a = gui::attr;
  namespace d = theme::dialog;
  const int32_t w = kBox.ContentWidth();
  s.Panel(id.root, 786, id.dim, id.edge, id.face, id.bar, 0, kBox);
  s.Place(id.column, kBox.X(), kBox.Y(), kBox.width, kBox.height);
  s.With(id.column, a::kLayoutFirst + 2, d::kPadding);  // left margin
  s.With(id.column, a::kLayoutFirst + 3, 7);            // top margin: the title centred on its bar
  s.With(id.column, a::kLayoutFirst + 5, kSpacing);     // row spacing
  s.TitleText(id.title, w);
  s.Text(id.message, -1, -1, w, 24, d::kMessageType);
  s.Place(id.rule, -1, -1, w, 10);
  s.With(id.rule, a::kTextColor, d::kRule);
  s.List(id.list, -1, -1, w, kListHeight);
  // The log's ok id is 0, so no style is made for a button that its rows do not have.
  if (id.ok != 0) s.Button(id.ok, kBox.ButtonX(1), kBox.ButtonY());
  s.Button(id.cancel, kBox.ButtonX(0), kBox.ButtonY());
}

constexpr auto kSummaryStyles = [] {
  DialogStyles<256> s;
  PageLook(s, kSummaryStyle);
  return s;
}();
constexpr auto kLogStyles = [] {
  DialogStyles<256> s;
  PageLook(s, kLogStyle);
  return s;
}();

// Keyed by local id, which the two pages share, so one table serves both.
constexpr RowKind kKinds[] = {
    {summary_row::kRoot, kind::kDialogRoot},  {summary_row::kList, kind::kSelectionList},
    {summary_row::kTitle, kind::kStaticText}, {summary_row::kMessage, kind::kStaticText},
    {summary_row::kOk, kind::kStaticText},    {summary_row::kCancel, kind::kStaticText},
};

// The rows of either page: the log has no "Ok", and its one button is "Cancel" under the local id of "Ok".
template <size_t N>
std::array<PageRow, N> Rows(const PageStyles& id, uint16_t title, uint16_t message, bool with_ok) {
  using gui::ValueType;
  // Ten rows are common to both pages. With "Ok", N is 12 and the buttons take places 10 and 11;
  // without it, N is 11 and the one button takes place 10. A larger N would leave empty rows
  // between.
  std::array<PageRow, N> rows = {{
      {0, 0, ValueType::kNone, WidgetType::kSlidePageContainer, 0, summary_row::kRoot, id.root},
      {0, 0, ValueType::kNone, WidgetType::kImage, summary_row::kRoot, summary_row::kDim, id.dim},
      {0, 0, ValueType::kNone, WidgetType::kImage, summary_row::kRoot, summary_row::kEdge, id.edge},
      {0, 0, ValueType::kNone, WidgetType::kImage, summary_row::kRoot, summary_row::kFace, id.face},
      {0, 0, ValueType::kNone, WidgetType::kImage, summary_row::kRoot, summary_row::kTitleBar, id.bar},
      {0, 0, ValueType::kNone, WidgetType::kRowContainer, summary_row::kRoot, summary_row::kColumn, id.column},
      {0, title, ValueType::kNone, WidgetType::kTextLabel, summary_row::kColumn, summary_row::kTitle, id.title},
      {0, message, ValueType::kNone, WidgetType::kTextLabel, summary_row::kColumn, summary_row::kMessage, id.message},
      {0, 0, ValueType::kNone, WidgetType::kSeparator, summary_row::kColumn, summary_row::kRule, id.rule},
      {0, 0, ValueType::kOption, WidgetType::kListBox, summary_row::kColumn, summary_row::kList, id.list},
  }};
  if (with_ok) {
    rows[10] = {HandlerData(&setup::ConfirmSaveAndExit),
                56,
                ValueType::kNone,
                WidgetType::kTextButton,
                summary_row::kRoot,
                summary_row::kOk,
                id.ok};
    rows[N - 1] = {HandlerData(&OnBackButton), 57,       ValueType::kNone, WidgetType::kTextButton, summary_row::kRoot,
                   summary_row::kCancel,       id.cancel};
  } else {
    rows[N - 1] = {HandlerData(&OnBackButton), 57,       ValueType::kNone, WidgetType::kTextButton, summary_row::kRoot,
                   summary_row::kOk,           id.cancel};
  }
  return rows;
}

void AttachLines(PageTree& page, ListPayload& lines) {
  PageItemNode* list = FindLocal(page.root, summary_row::kList);
  if (list == nullptr || list->record == nullptr || !list->record->gui) return;
  // The list is given only the address of the lines, so the payload has to stay where it is while
  // the page uses it; the callers pass members of SaveSummary.
  list->record->gui->page_data = reinterpret_cast<uint64_t>(&lines);
  list->value_format = gui::ValueFormat::kOptionList;
}

// The panel fitted to the lines, once they are on the list: the list as high as its lines (up to its full height,
// then it scrolls), the panel ending below it.
void FitToLines(PageTree& page, ScaleFactors scale) {
  PageItemNode* list = FindLocal(page.root, summary_row::kList);
  if (page.root == nullptr || page.root->view() == nullptr || list == nullptr || list->widget == nullptr) return;
  auto* box = static_cast<gui::ListBox*>(list->widget);
  gui::View* v = box->view();
  if (v == nullptr || box->content() == nullptr) return;
  const int32_t most = static_cast<int32_t>(static_cast<float>(kListHeight) * scale.y);
  // Content of 100 gives a list of 108 as long as that is within the limit. The inner max keeps
  // the upper bound from falling below 1, as std::clamp needs bounds in order.
  v->SetHeight(std::clamp(box->content()->height() + 8, 1, std::max(most, 1)));
  static constexpr uint32_t kButtons[] = {summary_row::kOk, summary_row::kCancel};
  FitDialogPanel(*page.root, {summary_row::kDim, summary_row::kEdge, summary_row::kFace, kButtons},
                 DesignBottomOf(*page.root->view(), *v, scale), scale);
}

// Digits come out lowest first and are appended in reverse, after any leading zeros: 5 with
// min_digits 2 gives "05". Twenty places hold the largest 64-bit value, and the do loop gives 0
// its one digit.
void AppendDecimal(std::u16string& out, uint64_t v, int min_digits = 1) {
  char16_t digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < min_digits; ++i) out += u'0';
  while (n > 0) out += digits[--n];
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::u16string NumberToText(uint64_t value, uint32_t width, NumberDisplay display) {
  if (width == 0 || width > 8) width = 8;
  const unsigned bits = width * 8;
  // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own; width 1
  // gives 0xFF.
  const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  value &= mask;
  std::u16string out;
  switch (display) {
    case NumberDisplay::kHex: {
      static constexpr char16_t kDigits[] = u"0123456789abcdef";
      char16_t digits[16];
      int n = 0;
      do {
        digits[n++] = kDigits[value & 0xF];
        value >>= 4;
      } while (value != 0);
      while (n > 0) out += digits[--n];
      return out;
    }
    case NumberDisplay::kUnsigned:
      AppendDecimal(out, value);
      return out;
    case NumberDisplay::kSigned: {
      const bool negative = (value >> (bits - 1)) & 1;
      if (!negative) {
        AppendDecimal(out, value);
        return out;
      }
      out += u'-';
      // Width 1 and value 0xFE: the complement within the mask is 1, plus 1 is 2, giving "-2". For
      // 0x80 it is 0x7F + 1, giving "-128"; working unsigned avoids a signed negation that would
      // overflow.
      AppendDecimal(out, ((~value) & mask) + 1);  // the magnitude, also of the most negative value
      return out;
    }
  }
  return out;
}

std::u16string FormatChangeLine(std::u16string_view prompt, std::u16string_view old_text,
                                std::u16string_view new_text) {
  // Only spaces at the ends of the prompt go: " Fan mode " with Auto and Manual gives "Fan mode
  // [Auto]->[Manual]". The two value texts are taken as they are.
  std::u16string line(Trim(prompt));
  line += u" [";
  line += old_text;
  line += u"]->[";
  line += new_text;
  line += u']';
  return line;
}

std::u16string FormatTimeStamp(const uefi::Time& t) {
  std::u16string s = u"[";
  // Two digits are a minimum, so the year keeps all of its digits while month 3 becomes "03".
  AppendDecimal(s, t.Year, 2);
  s += u'/';
  AppendDecimal(s, t.Month, 2);
  s += u'/';
  AppendDecimal(s, t.Day, 2);
  s += u' ';
  AppendDecimal(s, t.Hour, 2);
  s += u':';
  AppendDecimal(s, t.Minute, 2);
  s += u':';
  AppendDecimal(s, t.Second, 2);
  s += u']';
  return s;
}

void ChangeLog::AddBlock(std::u16string_view stamp, const std::vector<std::u16string>& lines) {
  text_ += stamp;
  // The NUL becomes a character of text_ and closes the stamp as a string of its own; a stamp with
  // two lines thus makes three strings.
  text_ += u'\0';
  for (const std::u16string& l : lines) {
    text_ += l;
    text_ += u'\0';
  }
}

base::Bytes ChangeLog::bytes() const {
  // A view of text_ and not a copy, so it must be used before the next AddBlock or Clear. The size
  // is in bytes, two per character.
  return base::Bytes(reinterpret_cast<const uint8_t*>(text_.data()), text_.size() * sizeof(char16_t));  // NOLINT
}

std::vector<std::u16string> SplitEventLog(base::Bytes data) {
  std::vector<std::u16string> out;
  std::u16string current;
  bool open = false;
  // Two bytes make one character, low byte first; an odd byte at the end is ignored.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == u'\0') {
      out.push_back(std::move(current));
      current.clear();
      open = false;
      continue;
    }
    current += c;
    open = true;
  }
  // Text after the last NUL still counts as a line, but data that ends with a NUL adds no empty
  // one: "A", NUL, "B" gives two lines, and so does "A", NUL, "B", NUL.
  if (open) out.push_back(std::move(current));
  return out;
}

SaveSummary::~SaveSummary() {
  for (PageTree* t : {&summary_, &log_}) {
    ReleaseDialogTree(t->root);
    *t = {};
  }
}

void SaveSummary::FillChangeList() {
  DialogHost& host = session_.host;
  std::vector<std::u16string> lines;
  for (std::u16string& line : session_.actions.ChangedSettings()) {
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) continue;  // the same line once
    lines.push_back(std::move(line));
  }
  summary_lines_ = {};
  if (lines.empty()) {
    // Nothing to log: an earlier summary's blocks of this visit stay, and so does the log that was stored.
    summary_lines_.texts.push_back(host.GetString(~uint64_t{0}, strings::kNoChanges));
    return;
  }
  uefi::Time now{};
  (void)uefi::Runtime().GetTime(&now, nullptr);
  // The log takes every distinct line before the list is cut to kMostListLines, so it can hold
  // more than the page shows.
  change_log_.AddBlock(FormatTimeStamp(now), lines);
  if (lines.size() > kMostListLines) lines.resize(kMostListLines);
  summary_lines_.texts = std::move(lines);
}

void SaveSummary::Show() {
  ReleaseDialogTree(summary_.root);
  const auto rows = Rows<12>(kSummaryStyle, 43, 45, true);
  RebuildPageFromRows(summary_, rows, kind::kDialogRoot, {KindByLocalId<kKinds>, true}, kSummaryStyles.table(),
                      session_.host.Scale());
  if (summary_.root == nullptr) return;
  summary_.root->active = true;  // Escape that no button takes closes the page
  // The lines are collected and attached before the page is shown, and the fit comes last because
  // it measures the list's widget and content.
  FillChangeList();
  AttachLines(summary_, summary_lines_);
  PageItemNode* ok = FindItemByStyleId(*summary_.root, kSummaryStyle.ok);
  session_.host.ShowPage(summary_.root, ok != nullptr ? ok->record : nullptr);
  FitToLines(summary_, session_.host.Scale());
}

void SaveSummary::FillEventLogList() {
  log_lines_ = {};
  uint64_t size = 0;
  uefi::RuntimeServices& rt = uefi::Runtime();
  // Asking with size 0 and no buffer makes the firmware answer "buffer too small" and put the
  // needed length into size; a missing variable gives another status and leaves data empty.
  uefi::EfiStatus status = rt.GetVariable(kEventLogName, &kSetupOwnGuid, nullptr, &size, nullptr);
  base::Buffer data;
  if (status == base::kBufferTooSmall.raw() && size != 0 && size <= kMostEventLogBytes) {
    base::Result<base::Buffer> buffer = base::Buffer::Allocate(size);
    if (buffer) {
      data = buffer.ReleaseValue();
      status = rt.GetVariable(kEventLogName, &kSetupOwnGuid, nullptr, &size, data.data());
      if (status != 0) data = base::Buffer();
    }
  }
  // After a refused length or a failed read, size can be nonzero while data is empty; taking the
  // smaller keeps the view within the buffer. An empty view gives no lines, and so the "no
  // changes" text.
  std::vector<std::u16string> lines = SplitEventLog(base::Bytes(data.data(), std::min<size_t>(size, data.size())));
  if (lines.empty()) {
    log_lines_.texts.push_back(session_.host.GetString(~uint64_t{0}, strings::kNoChanges));
    return;
  }
  if (lines.size() > kMostListLines) lines.resize(kMostListLines);
  log_lines_.texts = std::move(lines);
}

void SaveSummary::ShowEventLog() {
  ReleaseDialogTree(log_.root);
  const auto rows = Rows<11>(kLogStyle, 505, 506, false);
  RebuildPageFromRows(log_, rows, kind::kDialogRoot, {KindByLocalId<kKinds>, true}, kLogStyles.table(),
                      session_.host.Scale());
  if (log_.root == nullptr) return;
  log_.root->active = true;
  FillEventLogList();
  AttachLines(log_, log_lines_);
  // The focus goes to its one button ("Cancel", under the local id of "Ok"): a page shown without a focus leaves
  // the keys with the page below it, so that Escape would not close the log and the arrows would move through the
  // hidden form.
  PageItemNode* button = FindLocal(log_.root, summary_row::kOk);
  session_.host.ShowPage(log_.root, button != nullptr ? button->record : nullptr);
  FitToLines(log_, session_.host.Scale());
}

void SaveSummary::ConfirmSaveAndExit() {
  // A save that fails keeps setup, the edits and the collected log; it says so itself.
  if (!session_.confirm.SaveAndQuit(true)) return;
  if (!change_log_.empty()) {
    // The view points into the log's own text, so the variable is written before Clear. The
    // attributes do not ask for appending, so the write replaces the log of an earlier save.
    const base::Bytes log = change_log_.bytes();
    (void)uefi::Runtime().SetVariable(kEventLogName, &kSetupOwnGuid, kAttributes, log.size(),
                                      const_cast<uint8_t*>(log.data()));
    change_log_.Clear();
  }
}

uint64_t ConfirmSaveAndExit(uint64_t record, uint64_t) {
  // A call with the all-ones record does nothing, and neither does one made while no dialog
  // session is current.
  if (record == ~uint64_t{0}) return 0;
  if (DialogSession* s = DialogSession::Current()) s->summary.ConfirmSaveAndExit();
  return 0;
}

}  // namespace setup
