#include "setup/frontend/date_time_dialog.h"

#include <array>
#include <cstring>

#include "engine/support/status_report.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/widget.h"
#include "gui/widgets/widget_values.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/setup_session.h"
#include "uefi/firmware.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

namespace row {
inline constexpr uint32_t kRoot = 0xA000;
inline constexpr uint32_t kDim = 0xA001;
inline constexpr uint32_t kFace = 0xA002;
inline constexpr uint32_t kTitle = 0xA003;
inline constexpr uint32_t kMessage = 0xA004;
inline constexpr uint32_t kYearLabel = 0xA006;
inline constexpr uint32_t kYear = 0xA007;
inline constexpr uint32_t kMonthLabel = 0xA009;
inline constexpr uint32_t kMonth = 0xA00A;
inline constexpr uint32_t kDateSlash1 = 0xA00B;
inline constexpr uint32_t kDayLabel = 0xA00C;
inline constexpr uint32_t kDay = 0xA00D;
inline constexpr uint32_t kDateSlash2 = 0xA00E;
inline constexpr uint32_t kHourLabel = 0xA010;
inline constexpr uint32_t kHour = 0xA011;
inline constexpr uint32_t kTimeColon2 = 0xA012;
inline constexpr uint32_t kMinuteLabel = 0xA013;
inline constexpr uint32_t kMinute = 0xA014;
inline constexpr uint32_t kTimeColon1 = 0xA015;
inline constexpr uint32_t kSecondLabel = 0xA016;
inline constexpr uint32_t kSecond = 0xA017;
inline constexpr uint32_t kSave = 0xA019;
inline constexpr uint32_t kCancel = 0xA01A;
// The panel's edge and title bar, which the shared dialog look adds.
inline constexpr uint32_t kEdge = 0xA01B;
inline constexpr uint32_t kTitleBar = 0xA01C;
}  // namespace row

namespace style {
inline constexpr uint32_t kRoot = 0xA01B;
inline constexpr uint32_t kDim = 0xA01C;
inline constexpr uint32_t kFace = 0xA01D;
inline constexpr uint32_t kTitle = 0xA01E;
inline constexpr uint32_t kMessage = 0xA01F;
inline constexpr uint32_t kYearLabel = 0xA021;
inline constexpr uint32_t kYear = 0xA022;
inline constexpr uint32_t kMonthLabel = 0xA024;
inline constexpr uint32_t kMonth = 0xA025;
inline constexpr uint32_t kDateSlash1 = 0xA026;
inline constexpr uint32_t kDayLabel = 0xA027;
inline constexpr uint32_t kDay = 0xA028;
inline constexpr uint32_t kDateSlash2 = 0xA029;
inline constexpr uint32_t kHourLabel = 0xA02B;
inline constexpr uint32_t kHour = 0xA02C;
inline constexpr uint32_t kTimeColon2 = 0xA02D;
inline constexpr uint32_t kMinuteLabel = 0xA02E;
inline constexpr uint32_t kMinute = 0xA02F;
inline constexpr uint32_t kTimeColon1 = 0xA030;
inline constexpr uint32_t kSecondLabel = 0xA031;
inline constexpr uint32_t kSecond = 0xA032;
inline constexpr uint32_t kSave = 0xA034;
inline constexpr uint32_t kCancel = 0xA035;
inline constexpr uint32_t kEdge = 0xA036;
inline constexpr uint32_t kTitleBar = 0xA037;
}  // namespace style

namespace text {
inline constexpr uint16_t kTitle = 507;
inline constexpr uint16_t kHint = 508;
inline constexpr uint16_t kYear = 509;
inline constexpr uint16_t kMonth = 510;
inline constexpr uint16_t kDay = 511;
inline constexpr uint16_t kHour = 512;
inline constexpr uint16_t kMinute = 513;
inline constexpr uint16_t kSecond = 514;
inline constexpr uint16_t kSlash = 515;
inline constexpr uint16_t kColon = 516;
inline constexpr uint16_t kSave = 517;
inline constexpr uint16_t kCancel = 518;
}  // namespace text

// The panel: the title on its bar, the hint under it, then the date line (month / day / year) and the time line
// (hour : minute : second), each box under its name, centred; "Save" and "Cancel" at the bottom right.
constexpr DialogBox kBox{.width = theme::dialog::kWidth, .height = 336};
constexpr int32_t kBoxWidth = 80;
constexpr int32_t kSeparatorWidth = 24;
constexpr int32_t kLineWidth = 3 * kBoxWidth + 2 * kSeparatorWidth;
constexpr int32_t kColumnX[3] = {(1024 - kLineWidth) / 2, (1024 - kLineWidth) / 2 + kBoxWidth + kSeparatorWidth,
                                 (1024 - kLineWidth) / 2 + 2 * (kBoxWidth + kSeparatorWidth)};
constexpr int32_t kSeparatorX[2] = {kColumnX[0] + kBoxWidth, kColumnX[1] + kBoxWidth};
constexpr int32_t kHintHeight = 40;
constexpr int32_t kNameHeight = 18;
constexpr int32_t kDateNameY = kBox.BodyY() + kHintHeight + 12;
constexpr int32_t kDateBoxY = kDateNameY + kNameHeight + 2;
constexpr int32_t kTimeNameY = kDateBoxY + theme::dialog::kFieldHeight + 16;
constexpr int32_t kTimeBoxY = kTimeNameY + kNameHeight + 2;
static_assert(kTimeBoxY + theme::dialog::kFieldHeight < kBox.ButtonY() - 8);

constexpr auto kStyles = [] {
  namespace a = gui::attr;
  DialogStyles<384> s;
  s.Panel(style::kRoot, 786, style::kDim, style::kEdge, style::kFace, style::kTitleBar, style::kTitle, kBox);
  s.Text(style::kMessage, kBox.ContentX(), kBox.BodyY(), kBox.ContentWidth(), kHintHeight, theme::type::kHelp);
  s.With(style::kMessage, a::kTextColor, theme::color::kTextQuiet);
  const struct {
    uint32_t name, box;
    int32_t column, name_y, box_y;
  } fields[] = {
      {style::kMonthLabel, style::kMonth, 0, kDateNameY, kDateBoxY},
      {style::kDayLabel, style::kDay, 1, kDateNameY, kDateBoxY},
      {style::kYearLabel, style::kYear, 2, kDateNameY, kDateBoxY},
      {style::kHourLabel, style::kHour, 0, kTimeNameY, kTimeBoxY},
      {style::kMinuteLabel, style::kMinute, 1, kTimeNameY, kTimeBoxY},
      {style::kSecondLabel, style::kSecond, 2, kTimeNameY, kTimeBoxY},
  };
  for (const auto& f : fields) {
    s.Text(f.name, kColumnX[f.column], f.name_y, kBoxWidth, kNameHeight, theme::type::kSmall);
    s.With(f.name, a::kTextColor, theme::color::kTextQuiet);
    s.With(f.name, a::kClassValue, 1);  // centred over its box
    s.Field(f.box, kColumnX[f.column], f.box_y, kBoxWidth);
    s.With(f.box, gui::attr::kReplaceMode, 1);  // the first digit typed starts a new number
  }
  const struct {
    uint32_t id;
    int32_t column, y;
  } separators[] = {{style::kDateSlash1, 0, kDateBoxY},
                    {style::kDateSlash2, 1, kDateBoxY},
                    {style::kTimeColon1, 0, kTimeBoxY},
                    {style::kTimeColon2, 1, kTimeBoxY}};
  for (const auto& sep : separators) {
    s.Text(sep.id, kSeparatorX[sep.column], sep.y, kSeparatorWidth, theme::dialog::kFieldHeight, theme::type::kTitle);
    s.With(sep.id, a::kClassValue, 1);
    s.With(sep.id, a::kVAlign, 1);
  }
  s.Button(style::kSave, kBox.ButtonX(1), kBox.ButtonY());
  s.Button(style::kCancel, kBox.ButtonX(0), kBox.ButtonY());
  return s;
}();

constexpr RowKind kKinds[] = {
    {row::kRoot, kind::kDialogRoot},    {row::kTitle, kind::kRowText},        {row::kMessage, kind::kRowText},
    {row::kYearLabel, kind::kRowText},  {row::kMonthLabel, kind::kRowText},   {row::kDayLabel, kind::kRowText},
    {row::kHourLabel, kind::kRowText},  {row::kMinuteLabel, kind::kRowText},  {row::kSecondLabel, kind::kRowText},
    {row::kDateSlash1, kind::kRowText}, {row::kDateSlash2, kind::kRowText},   {row::kTimeColon1, kind::kRowText},
    {row::kTimeColon2, kind::kRowText}, {row::kYear, kind::kClockYear},       {row::kMonth, kind::kClockMonth},
    {row::kDay, kind::kClockDay},       {row::kHour, kind::kClockHour},       {row::kMinute, kind::kClockMinute},
    {row::kSecond, kind::kClockSecond}, {row::kSave, kind::kTextInputButton}, {row::kCancel, kind::kTextInputButton},
};

uint64_t OnDateTimeTick(uint64_t, uint64_t) {
  if (DialogSession* s = DialogSession::Current()) s->clock.Tick();
  return 0;
}

// A box reports that its text is about to change (a scratch value as the detail), or that a chosen value is in the
// record (no detail).
uint64_t OnDateTimeRefresh(uint64_t, uint64_t flag) {
  DialogSession* s = DialogSession::Current();
  if (s != nullptr && flag != 0) s->clock.OnEditStarted();
  return 0;
}

uint64_t OnDateTimeOk(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || record == ~uint64_t{0}) return 0;
  s->clock.Save();
  return 0;
}

// The rows in the tree order that the keyboard walks: the date line, the time line, then the buttons.
std::array<PageRow, 25> Rows() {
  using gui::ValueType;
  using W = WidgetType;
  auto label = [](uint16_t id, uint32_t local, uint32_t style_id) {
    return PageRow{0, id, ValueType::kNone, W::kTextLabel, row::kRoot, local, style_id};
  };
  auto box = [](uint32_t local, uint32_t style_id) {
    return PageRow{HandlerData(&OnDateTimeRefresh), 0, ValueType::kNone, W::kEditBox, row::kRoot, local, style_id};
  };
  auto button = [](ItemHandler handler, uint16_t id, uint32_t local, uint32_t style_id) {
    return PageRow{HandlerData(handler), id, ValueType::kNone, W::kTextButton, row::kRoot, local, style_id};
  };
  return {{
      {HandlerData(&OnDateTimeTick), 0, ValueType::kNone, W::kSlidePageContainer, 0, row::kRoot, style::kRoot},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kDim, style::kDim},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kEdge, style::kEdge},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kFace, style::kFace},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kTitleBar, style::kTitleBar},
      label(text::kTitle, row::kTitle, style::kTitle),
      label(text::kHint, row::kMessage, style::kMessage),
      label(text::kMonth, row::kMonthLabel, style::kMonthLabel),
      label(text::kDay, row::kDayLabel, style::kDayLabel),
      label(text::kYear, row::kYearLabel, style::kYearLabel),
      label(text::kSlash, row::kDateSlash1, style::kDateSlash1),
      label(text::kSlash, row::kDateSlash2, style::kDateSlash2),
      box(row::kMonth, style::kMonth),
      box(row::kDay, style::kDay),
      box(row::kYear, style::kYear),
      label(text::kHour, row::kHourLabel, style::kHourLabel),
      label(text::kMinute, row::kMinuteLabel, style::kMinuteLabel),
      label(text::kSecond, row::kSecondLabel, style::kSecondLabel),
      label(text::kColon, row::kTimeColon1, style::kTimeColon1),
      label(text::kColon, row::kTimeColon2, style::kTimeColon2),
      box(row::kHour, style::kHour),
      box(row::kMinute, style::kMinute),
      box(row::kSecond, style::kSecond),
      button(&OnDateTimeOk, text::kSave, row::kSave, style::kSave),
      button(&OnBackButton, text::kCancel, row::kCancel, style::kCancel),
  }};
}

struct BoxField {
  uint32_t local_id;
  uint32_t kind;
  DateField field;
};
constexpr BoxField kBoxes[] = {
    {row::kYear, kind::kClockYear, DateField::kYear},       {row::kMonth, kind::kClockMonth, DateField::kMonth},
    {row::kDay, kind::kClockDay, DateField::kDay},          {row::kHour, kind::kClockHour, DateField::kHour},
    {row::kMinute, kind::kClockMinute, DateField::kMinute}, {row::kSecond, kind::kClockSecond, DateField::kSecond},
};

const BoxField* BoxOfKind(uint32_t box_kind) {
  for (const BoxField& b : kBoxes) {
    if (b.kind == box_kind) return &b;
  }
  return nullptr;
}

DateRecord RecordOf(const uefi::Time& t) { return {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}; }

uint16_t FieldOf(const uefi::Time& t, DateField field) {
  switch (field) {
    case DateField::kYear:
      return t.Year;
    case DateField::kMonth:
      return t.Month;
    case DateField::kDay:
      return t.Day;
    case DateField::kHour:
      return t.Hour;
    case DateField::kMinute:
      return t.Minute;
    case DateField::kSecond:
      return t.Second;
  }
  return 0;
}

// What a box accepts as typed: the year within the clock's range, the day within the record's month.
std::pair<int64_t, int64_t> LimitsOf(const uefi::Time& t, DateField field) {
  switch (field) {
    case DateField::kYear:
      return {1970, 2999};
    case DateField::kMonth:
      return {1, 12};
    case DateField::kDay:
      return {1, DaysInMonth(t.Year, t.Month)};
    case DateField::kHour:
      return {0, 23};
    case DateField::kMinute:
    case DateField::kSecond:
      return {0, 59};
  }
  return {0, 0};
}

// The boxes' reports, as the item events hand them over.
class ClockBoxBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    DialogSession* s = DialogSession::Current();
    if (s == nullptr) return;
    if (code == gui::cb::kActivated && detail != nullptr) {
      uint64_t value = 0;
      std::memcpy(&value, detail, sizeof value);
      s->clock.OnValueChosen(record.kind, value);
      RunPayloadHandler(record, nullptr);
    } else if (code == gui::cb::kBeforeEdit) {
      uint32_t scratch = 0;
      RunPayloadHandler(record, &scratch);
    }
  }
};
const ClockBoxBehaviour kClockBoxBehaviour;

}  // namespace

DateTimeDialog::~DateTimeDialog() { ReleaseDialogTree(page_.root); }

void DateTimeDialog::Build() {
  const std::array<PageRow, 25> rows = Rows();
  ReleaseDialogTree(page_.root);
  RebuildPageFromRows(page_, rows, kind::kDialogRoot, {&KindByLocalId<kKinds>}, kStyles.table(), session_.host.Scale());
}

void DateTimeDialog::Open() {
  if (SetupSession* visit = SetupSession::Current(); visit != nullptr && visit->items().context().behaviours) {
    RegisterDateTimeBehaviours(*visit->items().context().behaviours);
  }
  following_clock_ = true;
  (void)uefi::Runtime().GetTime(&time_, nullptr);  // a clock that cannot be read leaves the last values
  Build();
  if (page_.root == nullptr) return;
  session_.host.ShowPage(page_.root, nullptr);
  ShowBoxes();
}

void DateTimeDialog::Tick() {
  if (!following_clock_ || page_.root == nullptr || session_.host.CurrentPage() != page_.root) return;
  (void)uefi::Runtime().GetTime(&time_, nullptr);
  ShowBoxes();
}

void DateTimeDialog::OnValueChosen(uint32_t box_kind, uint64_t value) {
  const BoxField* box = BoxOfKind(box_kind);
  if (box == nullptr) return;
  DateRecord r = RecordOf(time_);
  ChangeDateRecord(r, box->field, static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value));
  time_.Year = r.year;
  time_.Month = r.month;
  time_.Day = r.day;
  time_.Hour = r.hour;
  time_.Minute = r.minute;
  time_.Second = r.second;
  ShowBoxes();
}

void DateTimeDialog::Save() {
  // The clock takes the whole record, the time zone and daylight as they were read. A clock that refuses the
  // time is not reported: the dialog only leaves.
  const uefi::EfiStatus set = uefi::Runtime().SetTime(&time_);
  engine::DebugLine(u"Setup: clock set to %04d-%02d-%02d %02d:%02d:%02d (%r)\n", time_.Year, time_.Month, time_.Day,
                    time_.Hour, time_.Minute, time_.Second, set);
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
}

void DateTimeDialog::ShowBoxes() {
  for (const BoxField& b : kBoxes) {
    PageItemNode* node = FindLocal(page_.root, b.local_id);
    if (node == nullptr || node->widget == nullptr) continue;
    const auto [low, high] = LimitsOf(time_, b.field);
    node->widget->SetData(
        std::make_unique<gui::NumericLimits>(gui::ValueFormat::kSigned16, low, high, 1, gui::DisplayBase::kSigned));
    node->widget->SetValueType(gui::ValueType::kI16);
    const int16_t v = static_cast<int16_t>(FieldOf(time_, b.field));
    base::Result<base::Buffer> bytes = base::Buffer::CopyOf({reinterpret_cast<const uint8_t*>(&v), sizeof v});
    if (bytes) node->widget->SetValue(bytes.ReleaseValue());
  }
}

void RegisterDateTimeBehaviours(ItemBehaviours& behaviours) {
  for (const BoxField& b : kBoxes) behaviours.Register(b.kind, kClockBoxBehaviour);
}

uint64_t OnClockClicked(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || record == ~uint64_t{0}) return 0;
  s->clock.Open();
  return 0;
}

}  // namespace setup
