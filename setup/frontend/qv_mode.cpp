/*
 * Builds and runs a 1024 x 768 setup page with board facts, live readings, a tuning choice, a
 * memory profile and a boot list that can be reordered. Build turns the rows of MakeRows and the
 * table of PageStyles into an item tree; Enter refills the boot list, shows the tree and then
 * updates its widgets. Plain handler functions reach the page through current_qv, and the ticker
 * row drives Tick. Texts travel through the engine's strings: SetString stores one, a behaviour
 * reads it without its colour escape, and RefreshValueColours takes the colour from the same
 * string. A dropped boot order and a tuning choice wait in the page until Leave or
 * ApplyPendingChanges, while a memory profile goes to the board at once.
 */
#include "setup/frontend/qv_mode.h"

#include <algorithm>
#include <cstring>

#include "engine/boot/boot_options.h"
#include "engine/boot/load_option.h"
#include "engine/core/engine.h"
#include "engine/strings/engine_string.h"
#include "engine/strings/hii_strings.h"
#include "engine/variables/variable_cache.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/image_widgets.h"
#include "gui/widgets/list_item.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/reorder_containers.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/text_button.h"
#include "protocols/setup_pictures.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/monitor_panel.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/theme.h"
#include "setup/frontend/widget_factory.h"
#include "uefi/device_path.h"

namespace setup {

// ---- What a board without providers answers ----

std::optional<std::u16string> QvBoardFacts::InfoText(uint32_t, uint64_t*) { return std::nullopt; }
// With 0 as the temperature reading, Enter fills the history with zeros and the chart shows a
// level line at the bottom of its range.
uint64_t QvBoardFacts::HwValue(uint32_t) { return 0; }
std::optional<std::u16string> QvBoardFacts::DimmSlotText(uint32_t) { return std::nullopt; }
std::optional<std::u16string> QvBoardFacts::StorageText(uint32_t) { return std::nullopt; }
// Without an answer Enter falls back to tuning index 1, which is also the name and picture the
// page is built with.
std::optional<uint8_t> QvBoardFacts::TuningProfile() { return std::nullopt; }
void QvBoardFacts::SetTuningProfile(uint8_t) {}
void QvBoardFacts::SyncTuningProfile() {}
bool QvBoardFacts::WithoutPowerSaving() { return false; }
// No kind leaves "Disabled" as the one option: the drop-down can't take the focus, and
// OnMemoryProfileSelected returns before it reaches the board.
std::optional<uint8_t> QvBoardFacts::MemoryProfileKind() { return std::nullopt; }
void QvBoardFacts::SelectMemoryProfile(uint8_t) {}
std::optional<uint8_t> QvBoardFacts::CurrentMemoryProfile() { return std::nullopt; }
std::u16string QvBoardFacts::MemoryProfileName() { return {}; }
// Without a table RefreshCpuFanChart leaves fan_graph_ as Build prepared it, so the chart stays
// without a curve.
std::optional<std::array<uint8_t, 224>> QvBoardFacts::CpuFanGraph(int32_t, int32_t) { return std::nullopt; }

// Takes the escapes out of a text and keeps the tone they name. For example "A", ESC "[;42;m", "B"
// gives the text "AB" with the warning tone. An escape with another number is removed too but
// leaves the tone as it was, and one that is cut short stays in the text as ordinary characters.
ColouredText SplitColourEscape(std::u16string_view text) {
  ColouredText out;
  // ESC "[;NN;m". A label has one colour: the last escape's, the colour of the text's value.
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test has to come first: substr throws when its start lies past the end, and i + 5
    // could. The whole escape is seven characters: ESC, two for "[;", two digits and two for ";m".
    if (text[i] == u'\x1B' && i + 7 <= text.size() && text.substr(i + 1, 2) == u"[;" &&
        text.substr(i + 5, 2) == u";m") {
      const std::u16string_view code = text.substr(i + 3, 2);
      if (code == u"42") out.tone = ColouredText::Tone::kWarning;
      if (code == u"37") out.tone = ColouredText::Tone::kGrey;
      if (code == u"45") out.tone = ColouredText::Tone::kWhite;
      // Six here and one from the loop's own step make the seven characters of the escape.
      i += 6;
      continue;
    }
    out.text.push_back(text[i]);
  }
  return out;
}

// Moves the listed options among the places they already hold in BootOrder, so options that the
// list doesn't show keep their positions. With boot_order {4, 1, 7, 2}, listed_before {4, 7, 2}
// and listed_after {2, 4, 7}, the listed places are 0, 2 and 3 and the result is {2, 1, 4, 7}.
// Gives nothing when the two lists differ in more than order, or when a listed option is no longer
// in boot_order.
std::optional<std::vector<uint16_t>> PermuteListedEntries(std::span<const uint16_t> boot_order,
                                                          std::span<const uint16_t> listed_before,
                                                          std::span<const uint16_t> listed_after) {
  if (listed_before.size() != listed_after.size()) return std::nullopt;
  std::vector<uint16_t> sorted_before(listed_before.begin(), listed_before.end());
  std::vector<uint16_t> sorted_after(listed_after.begin(), listed_after.end());
  // Sorted copies compare the two lists as multisets, so an option that is dropped, added or
  // repeated a different number of times is refused.
  std::sort(sorted_before.begin(), sorted_before.end());
  std::sort(sorted_after.begin(), sorted_after.end());
  if (sorted_before != sorted_after) return std::nullopt;
  // The places of the listed entries in BootOrder, in list order: each listed option's first place not yet taken.
  std::vector<uint16_t> result(boot_order.begin(), boot_order.end());
  // Marks places already given out, so that an option that stands twice gets two places: with {3,
  // 5, 3} and 3 listed twice, the places are 0 and 2 and not 0 twice.
  std::vector<bool> taken(result.size(), false);
  std::vector<size_t> places;
  for (uint16_t option : listed_before) {
    size_t i = 0;
    while (i < result.size() && (taken[i] || result[i] != option)) ++i;
    // One missing option refuses the whole change; a partly applied order would lose one entry and
    // repeat another.
    if (i == result.size()) return std::nullopt;
    taken[i] = true;
    places.push_back(i);
  }
  // Ascending places make the first entry of the new list land earliest in BootOrder, even if
  // listed_before ran in another order than BootOrder does.
  std::sort(places.begin(), places.end());
  for (size_t k = 0; k < places.size(); ++k) result[places[k]] = listed_after[k];
  return result;
}

// Gives the string ids of the drop-down in display order. The position in this vector is also the
// index passed to SelectMemoryProfile, and "Disabled" has to stay last, because
// UpdateMemoryProfile takes the last index for it. An unknown kind, 0 included, leaves "Disabled"
// alone.
std::vector<uint16_t> MemoryProfileOptions(uint8_t kind) {
  switch (kind) {
    case 1:
      return {qv_text::kProfile1, qv_text::kProfileDisabled};
    case 2:
      return {qv_text::kProfile2, qv_text::kProfileDisabled};
    case 3:
      return {qv_text::kProfile1, qv_text::kProfile2, qv_text::kProfileDisabled};
    default:
      return {qv_text::kProfileDisabled};
  }
}

// Finds the device kind by walking the option's UEFI device path. The result picks the icon, since
// BuildBootList adds it to style::kBootItem. An unknown option, a path shorter than one node
// header or a path that tells nothing counts as a hard disk.
BootDeviceKind GetBootDeviceKind(engine::Engine& engine, uint16_t option) {
  const engine::BootOptionRecord* record = engine.boot().options.FindBootOption(option);
  if (record == nullptr || record->path.size() < sizeof(uefi::DevicePathNode)) return BootDeviceKind::kHardDisk;
  // A node starts with its type, its subtype and a 16-bit little-endian length that includes these
  // four bytes.
  const uint8_t* p = record->path.data();
  const size_t size = record->path.size();
  // The first node: a BBS node names the legacy device's type.
  const uint16_t first_length = static_cast<uint16_t>(p[2] | p[3] << 8);
  if (p[0] == 5 && p[1] == 1) {
    // The device type stands in bytes 4 and 5, so the node has to be at least 6 bytes long and lie
    // wholly inside the path before they are read.
    if (first_length < 6 || first_length > size) return BootDeviceKind::kHardDisk;
    const uint16_t type = static_cast<uint16_t>(p[4] | p[5] << 8);
    switch (type) {
      case 1:
        return BootDeviceKind::kFloppy;
      case 3:
        return BootDeviceKind::kOptical;
      case 5:
        return BootDeviceKind::kUsb;
      default:
        return BootDeviceKind::kHardDisk;
    }
  }
  // Otherwise a CD-ROM media node anywhere on the path makes it optical, and a USB node a USB device.
  bool usb = false;
  for (size_t at = 0; at + 4 <= size;) {
    const uint16_t length = static_cast<uint16_t>(p[at + 2] | p[at + 3] << 8);
    // A length below 4 can't hold the header, and a length of 0 would keep the loop on the same
    // node for good. A node that runs past the end stops the walk as well, and 0x7F is the type of
    // an end node. What was found before the stop still counts.
    if (length < 4 || at + length > size || p[at] == 0x7F) break;
    // Returns at once, while a USB node is only remembered: a CD-ROM drive on USB has the USB node
    // first and the media node after it, and has to come out as optical.
    if (p[at] == 4 && p[at + 1] == 2) return BootDeviceKind::kOptical;
    // Under type 3, messaging, the subtypes are 5 for USB, 15 for USB class and 16 for USB WWID.
    if (p[at] == 3 && (p[at + 1] == 5 || p[at + 1] == 15 || p[at + 1] == 16)) usb = true;
    at += length;
  }
  return usb ? BootDeviceKind::kUsb : BootDeviceKind::kHardDisk;
}

namespace {

namespace color = theme::color;
namespace a = gui::attr;
using gui::ValueType;
using W = WidgetType;

// ---- Rows ----

namespace id {
inline constexpr uint32_t kRoot = 0xB000;
inline constexpr uint32_t kGround = 0xB001;
inline constexpr uint32_t kHeaderBand = 0xB002;
inline constexpr uint32_t kHeaderLine = 0xB003;
inline constexpr uint32_t kLogo = 0xB004;
inline constexpr uint32_t kTitle = 0xB005;
inline constexpr uint32_t kModeBadge = 0xB006;
inline constexpr uint32_t kClockHolder = 0xB008;
inline constexpr uint32_t kClock = 0xB00A;
inline constexpr uint32_t kTopBand = 0xB00B;
inline constexpr uint32_t kTopBar = 0xB00D;
inline constexpr uint32_t kLanguage = 0xB00E;
inline constexpr uint32_t kSearch = 0xB00F;
inline constexpr uint32_t kLed = 0xB010;
// The information card.
inline constexpr uint32_t kInfoCard = 0xB018;
inline constexpr uint32_t kInfo = 0xB01A;
inline constexpr uint32_t kInfoTitle = 0xB01B;
inline constexpr uint32_t kBoardLine = 0xB01C;
inline constexpr uint32_t kProcessor = 0xB01D;
inline constexpr uint32_t kSpeed = 0xB01E;
inline constexpr uint32_t kMemory = 0xB01F;
inline constexpr uint32_t kTempTitle = 0xB021;
inline constexpr uint32_t kTempChart = 0xB023;
inline constexpr uint32_t kTempValue = 0xB024;
inline constexpr uint32_t kVoltTitle = 0xB026;
inline constexpr uint32_t kVoltValue = 0xB027;
inline constexpr uint32_t kBoardTempTitle = 0xB028;
inline constexpr uint32_t kBoardTempValue = 0xB029;
// The status card.
inline constexpr uint32_t kStatusCard = 0xB02A;
inline constexpr uint32_t kStatus = 0xB02B;
inline constexpr uint32_t kDramTitle = 0xB02C;
inline constexpr uint32_t kFirstSlot = 0xB02D;  // four
inline constexpr uint32_t kSataTitle = 0xB03C;
inline constexpr uint32_t kSataList = 0xB03D;
inline constexpr uint32_t kFirstPort = 0xB03E;  // seven
inline constexpr uint32_t kProfileTitle = 0xB038;
inline constexpr uint32_t kProfileSelector = 0xB03A;
inline constexpr uint32_t kProfileValue = 0xB03B;
// The fans card.
inline constexpr uint32_t kFanCard = 0xB048;
inline constexpr uint32_t kFans = 0xB049;
inline constexpr uint32_t kFanTitle = 0xB04A;
inline constexpr uint32_t kFanList = 0xB04B;
// Within a row the offsets are fixed: the row itself, +1 the icon, +2 the name and +3 the value.
// UpdateFanRows relies on them: the second fan's icon is 0xB0A0 + 0x10 + 1 = 0xB0B1.
inline constexpr uint32_t kFirstFanRow = 0xB0A0;  // three rows of four ids, 0x10 apart
inline constexpr uint32_t kFanChartTitle = 0xB051;
inline constexpr uint32_t kFanChart = 0xB053;
inline constexpr uint32_t kFanButton = 0xB054;
// The right column.
inline constexpr uint32_t kTuningCard = 0xB055;
inline constexpr uint32_t kRight = 0xB056;
inline constexpr uint32_t kTuning = 0xB058;
inline constexpr uint32_t kTuningTitle = 0xB059;
inline constexpr uint32_t kTuningHelp = 0xB05A;
inline constexpr uint32_t kTuningImage = 0xB05B;
inline constexpr uint32_t kQuiet = 0xB05C;
inline constexpr uint32_t kPerformance = 0xB05D;
inline constexpr uint32_t kEnergy = 0xB05E;
inline constexpr uint32_t kTuningName = 0xB069;
inline constexpr uint32_t kTuningLeft = 0xB06A;
inline constexpr uint32_t kTuningRight = 0xB06B;
inline constexpr uint32_t kBootCard = 0xB06C;
inline constexpr uint32_t kBootTitle = 0xB06D;
inline constexpr uint32_t kBootHint = 0xB06E;
inline constexpr uint32_t kSwitchAll = 0xB06F;
inline constexpr uint32_t kBootList = 0xB070;
inline constexpr uint32_t kBootItem = 0xB071;
inline constexpr uint32_t kBootMenu = 0xB073;
// The bottom bar.
inline constexpr uint32_t kFooterBand = 0xB085;
inline constexpr uint32_t kBottomBar = 0xB086;
inline constexpr uint32_t kDefault = 0xB087;
inline constexpr uint32_t kBarDivider = 0xB088;
inline constexpr uint32_t kSaveExit = 0xB089;
inline constexpr uint32_t kAdvanced = 0xB08A;
inline constexpr uint32_t kFaq = 0xB08B;
inline constexpr uint32_t kVersion = 0xB07C;
inline constexpr uint32_t kTicker = 0xB07D;
}  // namespace id

// Gives a row its own style id: kRoot, 0xB000, becomes 0xB800, and kFaq, 0xB08B, becomes 0xB88B.
// The shared styles start at 0xB900, so local ids have to stay below 0xB100 to keep the two ranges
// apart.
constexpr uint32_t StyleOf(uint32_t local_id) { return local_id + 0x800; }
// Shared styles.
namespace style {
inline constexpr uint32_t kCard = 0xB900;
inline constexpr uint32_t kCardTitle = 0xB901;
inline constexpr uint32_t kLine = 0xB902;
inline constexpr uint32_t kCaption = 0xB903;
inline constexpr uint32_t kBarButton = 0xB905;
inline constexpr uint32_t kTopButton = 0xB906;
inline constexpr uint32_t kDivider = 0xB907;
inline constexpr uint32_t kFanRow = 0xB908;
inline constexpr uint32_t kFanIcon = 0xB909;
inline constexpr uint32_t kFanName = 0xB90A;
inline constexpr uint32_t kFanValue = 0xB90B;
inline constexpr uint32_t kPortLine = 0xB90C;
inline constexpr uint32_t kScaleLabel = 0xB90D;
// PageStyles fills ten styles from here, 0xB980 to 0xB989, for the kinds 0 to 9. A larger kind
// would have no style in the table.
inline constexpr uint32_t kBootItem = 0xB980;  // + the device kind
}  // namespace style

// Texts of the frame from the setup's strings.
constexpr uint16_t kSetupTitle = 3;
constexpr uint16_t kVersionLine = 4;
constexpr uint16_t kLanguageText = 199;
constexpr uint16_t kSearchText = 195;
constexpr uint16_t kLedText = 549;
constexpr uint16_t kFaqText = 529;

constexpr uint32_t kSlots = 4;
constexpr uint32_t kPorts = 7;
constexpr uint32_t kFanRows = 3;

// Board items of the live readings: the three fans, the core voltage and the board's temperature.
struct LiveEntry {
  // The item number that InfoText is asked for.
  uint32_t item;
  // The engine string that receives the answer; Tick refreshes the value rows that show this
  // string.
  uint16_t value_string;
};
// The order counts. MakeRows gives fan row i the string of entry i, so the three fans have to come
// first, and in the order of kFanNames. Tick reads one entry per call and starts again after the
// last.
constexpr LiveEntry kLiveEntries[] = {
    {16, qv_text::kCpuFanValue},     {17, qv_text::kCha1FanValue},         {18, qv_text::kCha2FanValue},
    {5, qv_text::kCoreVoltageValue}, {7, qv_text::kBoardTemperatureValue},
};
constexpr uint16_t kFanNames[kFanRows] = {qv_text::kCpuFan, qv_text::kCha1Fan, qv_text::kCha2Fan};

// The profile's colour.
constexpr uint32_t kProfileColours[4] = {0xFF6CE55A, 0xFFF1F4F8, 0xFFFF5A6E, 0xFF3DA9D8};
constexpr uint32_t kWarning = 0xFFFF8A3D;

// Geometry of the screen (1024 x 768).
namespace geo {
inline constexpr int32_t kHeaderHeight = 76;
inline constexpr int32_t kLeft = 16;
inline constexpr int32_t kLeftWidth = 694;
inline constexpr int32_t kRight = 718;
inline constexpr int32_t kRightWidth = 290;
inline constexpr int32_t kInfoTop = 86;
inline constexpr int32_t kInfoHeight = 128;
inline constexpr int32_t kStatusTop = 222;
inline constexpr int32_t kStatusHeight = 218;
inline constexpr int32_t kFansTop = 448;
inline constexpr int32_t kFansHeight = 248;
inline constexpr int32_t kTuningHeight = 212;
// The tuning card's top, its height and a gap of 8: 86 + 212 + 8 = 306. A change to kInfoTop or
// kTuningHeight has to be repeated here and in kBootMenuTop.
inline constexpr int32_t kBootTop = 86 + 212 + 8;
inline constexpr int32_t kBootHeight = 318;
// Below the boot card with the same gap: 306 + 318 + 8 = 632.
inline constexpr int32_t kBootMenuTop = 86 + 212 + 8 + 318 + 8;
inline constexpr int32_t kBottomTop = 704;
inline constexpr int32_t kBottomHeight = 32;
inline constexpr int32_t kVersionTop = 740;
inline constexpr int32_t kFanGraphWidth = 300;
inline constexpr int32_t kFanGraphHeight = 150;
inline constexpr int32_t kBootListHeight = 250;
}  // namespace geo

// Describes the page as a flat list in which a parent's row stands before its children's. The
// order also settles what lies on top, so a card's panel comes before the group drawn over it.
// Handlers taken from the options are set here; Build puts in the page's own afterwards.
std::vector<PageRow> MakeRows(const QvPageOptions& o) {
  std::vector<PageRow> r;
  // Two defaults save arguments: a row without a text gets the value type kNone, and a row without
  // a style id gets the one StyleOf derives from its local id.
  auto add = [&r](uint32_t parent, uint32_t local, W widget, uint16_t text = 0, ItemHandler handler = nullptr,
                  uint32_t style_id = 0) {
    r.push_back({reinterpret_cast<uint64_t>(handler), text, text != 0 ? ValueType::kText : ValueType::kNone, widget,
                 parent, local, style_id != 0 ? style_id : StyleOf(local)});
  };
  // A label whose text the page itself writes. KindOf recognises such a row by its string id, so a
  // new value string has to be added there too, or the row is treated as a fixed label.
  auto value = [&r](uint32_t parent, uint32_t local, uint16_t text, uint32_t style_id) {
    r.push_back({0, text, ValueType::kText, W::kTextLabel, parent, local, style_id});
  };
  add(0, id::kRoot, W::kPageContainer);
  add(id::kRoot, id::kGround, W::kImage);
  add(id::kRoot, id::kHeaderBand, W::kImage);
  add(id::kRoot, id::kHeaderLine, W::kImage);
  if (!o.without_logo) add(id::kRoot, id::kLogo, W::kImage);
  add(id::kRoot, id::kTitle, W::kTextLabel, kSetupTitle);
  add(id::kRoot, id::kModeBadge, W::kTextLabel, qv_text::kModeName);
  add(id::kRoot, id::kClockHolder, W::kPageContainer);
  add(id::kClockHolder, id::kClock, W::kClock, 0, o.date_time);
  add(id::kRoot, id::kTopBand, W::kImage);
  add(id::kRoot, id::kTopBar, W::kHorizontalList);
  add(id::kTopBar, id::kLanguage, W::kTextButton, kLanguageText, o.language, style::kTopButton);
  add(id::kTopBar, id::kSearch, W::kTextButton, kSearchText, o.search, style::kTopButton);
  add(id::kTopBar, id::kLed, W::kTextButton, kLedText, o.led, style::kTopButton);

  // Information.
  add(id::kRoot, id::kInfoCard, W::kImage, 0, nullptr, style::kCard);
  add(id::kRoot, id::kInfo, W::kPageContainer);
  add(id::kInfo, id::kInfoTitle, W::kTextLabel, qv_text::kInformation, nullptr, style::kCardTitle);
  value(id::kInfo, id::kBoardLine, qv_text::kBoardLine, StyleOf(id::kBoardLine));
  value(id::kInfo, id::kProcessor, qv_text::kProcessor, StyleOf(id::kProcessor));
  value(id::kInfo, id::kSpeed, qv_text::kSpeed, StyleOf(id::kSpeed));
  value(id::kInfo, id::kMemory, qv_text::kMemory, StyleOf(id::kMemory));
  add(id::kInfo, id::kTempTitle, W::kTextLabel, qv_text::kCpuTemperature, nullptr, StyleOf(id::kTempTitle));
  add(id::kInfo, id::kTempChart, W::kCurveChart);
  value(id::kInfo, id::kTempValue, qv_text::kCpuTemperatureValue, StyleOf(id::kTempValue));
  add(id::kInfo, id::kVoltTitle, W::kTextLabel, qv_text::kCoreVoltage, nullptr, StyleOf(id::kVoltTitle));
  value(id::kInfo, id::kVoltValue, qv_text::kCoreVoltageValue, StyleOf(id::kVoltValue));
  add(id::kInfo, id::kBoardTempTitle, W::kTextLabel, qv_text::kBoardTemperature, nullptr, StyleOf(id::kBoardTempTitle));
  value(id::kInfo, id::kBoardTempValue, qv_text::kBoardTemperatureValue, StyleOf(id::kBoardTempValue));

  // Memory, disks and the memory profile.
  add(id::kRoot, id::kStatusCard, W::kImage, 0, nullptr, style::kCard);
  add(id::kRoot, id::kStatus, W::kPageContainer);
  add(id::kStatus, id::kDramTitle, W::kTextLabel, qv_text::kDramStatus, nullptr, style::kCardTitle);
  for (uint32_t i = 0; i < kSlots; ++i) {
    // The strings are two ids apart: slots 0 to 3 use kFirstSlot + 0, 2, 4 and 6.
    // FillInformationStrings writes with the same step.
    value(id::kStatus, id::kFirstSlot + i, static_cast<uint16_t>(qv_text::kFirstSlot + 2 * i),
          StyleOf(id::kFirstSlot + i));
  }
  add(id::kStatus, id::kSataTitle, W::kTextLabel, qv_text::kSataInformation, nullptr, StyleOf(id::kSataTitle));
  add(id::kStatus, id::kSataList, W::kVerticalList);
  // Without SATA the list stays empty. FillInformationStrings may still write the port strings,
  // but no row shows them.
  if (!o.without_sata) {
    for (uint32_t i = 0; i < kPorts; ++i) {
      value(id::kSataList, id::kFirstPort + i, static_cast<uint16_t>(qv_text::kFirstPort + 2 * i), style::kPortLine);
    }
  }

  // The fans.
  add(id::kRoot, id::kFanCard, W::kImage, 0, nullptr, style::kCard);
  add(id::kRoot, id::kFans, W::kPageContainer);
  add(id::kFans, id::kFanTitle, W::kTextLabel, qv_text::kFanProfile, nullptr, style::kCardTitle);
  add(id::kFans, id::kFanList, W::kVerticalList);
  for (uint32_t i = 0; i < kFanRows; ++i) {
    const uint32_t row = id::kFirstFanRow + 0x10 * i;
    // Pushed directly and not through add, because the row's local id is computed while its style
    // is shared by the three fans.
    r.push_back({0, 0, ValueType::kNone, W::kPageContainer, id::kFanList, row, style::kFanRow});
    r.push_back({0, 0, ValueType::kNone, W::kImage, row, row + 1, style::kFanIcon});
    r.push_back({0, kFanNames[i], ValueType::kText, W::kTextLabel, row, row + 2, style::kFanName});
    value(row, row + 3, kLiveEntries[i].value_string, style::kFanValue);
  }
  add(id::kFans, id::kFanChartTitle, W::kTextLabel, qv_text::kCpuFanCurve, nullptr, StyleOf(id::kFanChartTitle));
  add(id::kFans, id::kFanChart, W::kCurveChart);
  add(id::kFans, id::kFanButton, W::kTextButton, qv_text::kFanControl, o.fan_control, StyleOf(id::kFanButton));

  // The memory profile lies on the page itself, over the status card and after the fans' card, so that its
  // list drops over the cards below it.
  add(id::kRoot, id::kProfileTitle, W::kTextLabel, qv_text::kMemoryProfile, nullptr, StyleOf(id::kProfileTitle));
  // Starts with the text "Disabled" as a text value. Build turns the value type into an option,
  // and ShowMemoryProfileChoices supplies the list once the widget exists.
  add(id::kRoot, id::kProfileSelector, W::kComboBox, qv_text::kProfileDisabled, nullptr, StyleOf(id::kProfileSelector));
  value(id::kRoot, id::kProfileValue, qv_text::kMemoryProfileValue, StyleOf(id::kProfileValue));

  // The right column: tuning, the boot priority list, the boot menu.
  add(id::kRoot, id::kTuningCard, W::kImage, 0, nullptr, StyleOf(id::kTuningCard));
  add(id::kRoot, id::kBootCard, W::kImage, 0, nullptr, StyleOf(id::kBootCard));
  add(id::kRoot, id::kRight, W::kPageContainer);
  add(id::kRight, id::kTuning, W::kPageContainer);
  add(id::kTuning, id::kTuningTitle, W::kTextLabel, qv_text::kTuningTitle, nullptr, style::kCardTitle);
  add(id::kTuning, id::kTuningHelp, W::kTextLabel, qv_text::kTuningHelp, nullptr, StyleOf(id::kTuningHelp));
  add(id::kTuning, id::kQuiet, W::kTextLabel, qv_text::kQuiet, nullptr, style::kScaleLabel);
  add(id::kTuning, id::kPerformance, W::kTextLabel, qv_text::kPerformance, nullptr, style::kScaleLabel);
  add(id::kTuning, id::kEnergy, W::kTextLabel, qv_text::kEnergySaving, nullptr, style::kScaleLabel);
  add(id::kTuning, id::kTuningImage, W::kFadeImageButton);
  add(id::kTuning, id::kTuningLeft, W::kImageButton, 0, nullptr, StyleOf(id::kTuningLeft));
  // Starts on profile 1, in line with the picture in PageStyles and with Enter's fallback.
  // UpdateTuningBox changes the string id afterwards.
  add(id::kTuning, id::kTuningName, W::kTextButton, qv_text::kFirstProfile + 1, nullptr, StyleOf(id::kTuningName));
  add(id::kTuning, id::kTuningRight, W::kImageButton, 0, nullptr, StyleOf(id::kTuningRight));
  add(id::kRight, id::kBootTitle, W::kTextLabel, qv_text::kBootPriority, nullptr, StyleOf(id::kBootTitle));
  add(id::kRight, id::kBootHint, W::kTextLabel, qv_text::kBootHint, nullptr, StyleOf(id::kBootHint));
  add(id::kRight, id::kSwitchAll, W::kTextButton, qv_text::kSwitchAll, nullptr, StyleOf(id::kSwitchAll));
  add(id::kRight, id::kBootList, W::kStackContainer);
  add(id::kRight, id::kBootMenu, W::kTextButton, qv_text::kBootMenu, o.boot_menu, StyleOf(id::kBootMenu));

  // The bottom bar, right to left from the right edge, and the version line.
  add(id::kRoot, id::kFooterBand, W::kImage);
  add(id::kRoot, id::kBottomBar, W::kRowContainer);
  add(id::kBottomBar, id::kFaq, W::kTextButton, kFaqText, o.faq, style::kBarButton);
  // The three dividers share one local id. FindByLocalId would return the first of them, so a
  // divider that has to be reached alone needs an id of its own.
  add(id::kBottomBar, id::kBarDivider, W::kImage, 0, nullptr, style::kDivider);
  add(id::kBottomBar, id::kAdvanced, W::kTextButton, qv_text::kAdvancedMode, nullptr, style::kBarButton);
  add(id::kBottomBar, id::kBarDivider, W::kImage, 0, nullptr, style::kDivider);
  add(id::kBottomBar, id::kSaveExit, W::kTextButton, qv_text::kSaveExit, nullptr, style::kBarButton);
  add(id::kBottomBar, id::kBarDivider, W::kImage, 0, nullptr, style::kDivider);
  add(id::kBottomBar, id::kDefault, W::kTextButton, qv_text::kDefault, nullptr, style::kBarButton);
  add(id::kRoot, id::kVersion, W::kTextLabel, kVersionLine);
  add(id::kRoot, id::kTicker, W::kPageContainer);
  return r;
}

// ---- Styles ----

class Styles {
 public:
  // Closes the run before it, so a caller never ends a style by hand.
  Styles& Run(uint32_t style) {
    if (open_) entries_.push_back({current_, 0, 0});
    current_ = style;
    open_ = true;
    return *this;
  }
  Styles& Set(uint32_t attribute, uint64_t value) {
    entries_.push_back({current_, attribute, value});
    return *this;
  }
  Styles& Box(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The cast through uint32_t keeps a negative coordinate to 32 bits: -1 is stored as 0xFFFFFFFF
    // and not widened to 64 bits of ones.
    return Set(a::kX, static_cast<uint32_t>(x))
        .Set(a::kY, static_cast<uint32_t>(y))
        .Set(a::kWidth, w)
        .Set(a::kHeight, h);
  }
  Styles& Text(uint32_t size, uint32_t colour) { return Set(a::kFontSize, size).Set(a::kTextColor, colour); }
  Styles& Fill(uint32_t colour) { return Set(a::kBackgroundColor, colour); }
  Styles& Picture(uint16_t id) {
    // The package goes in as a pointer beside a value of 0, so the package's bytes have to stay in
    // place as long as the table is used. The image id that follows names a picture within it.
    entries_.push_back({current_, a::kPackage1, 0, theme::kPicturePackage.data()});
    return Set(a::kImageId1, id);
  }
  // A button's icon: the picture in the icon's image slot.
  Styles& Icon(uint16_t id) {
    entries_.push_back({current_, a::kPackage6, 0, theme::kPicturePackage.data()});
    return Set(a::kImageId6, id);
  }
  // A button's look: quiet text, bright under the pointer, filled with the accent when focused.
  Styles& Button(uint32_t size) {
    // Sets the colours of the whole family of states together. A caller that wants another value
    // for one of these attributes sets it after this call, as the boot items do.
    return Set(a::kFontSize, size)
        .Set(a::kClassValue, 1)
        .Set(a::kVAlign, 1)
        .Set(a::kTextColor, color::kText)
        .Set(a::kHoverTextColor, color::kTextStrong)
        .Set(a::kFocusedTextColor, color::kOnAccent)
        .Set(a::kHoverFocusedTextColor, color::kOnAccent)
        .Set(a::kDisabledTextColor, color::kTextDisabled)
        .Set(a::kHoverBackground, color::kHover)
        .Set(a::kFocusedBackground, color::kAccent)
        .Set(a::kHoverFocusedBackground, color::kAccent)
        .Set(a::kPlainTextColor, color::kTextStrong);
  }
  std::vector<StyleEntry> Finish() {
    if (open_) entries_.push_back({current_, 0, 0});
    open_ = false;
    entries_.push_back({0, 0, 0});
    // Moves the table out, so the builder is empty afterwards and Finish is meant to be its last
    // call.
    return std::move(entries_);
  }

 private:
  std::vector<StyleEntry> entries_;
  uint32_t current_ = 0;
  bool open_ = false;
};

// Navigation modes of the page containers: the arrows walk the children (1), or Left and Right walk them and Tab
// goes round (2).
constexpr uint32_t kNavList = 1;
constexpr uint32_t kNavSections = 2;
constexpr uint32_t kNavigationMode = gui::attr::kNavigationMode;
constexpr uint32_t kRefreshTicksAttribute = gui::attr::kRefreshTicks;

// Builds the table on the first call and returns the same one from then on; Build and
// BuildBootList both read it. Its numbers are for the 1024 x 768 layout, and the scale is applied
// when a style is put on a node. A child's box is relative to its parent, so the groups carry the
// page position and their contents start near 0.
const std::vector<StyleEntry>& PageStyles() {
  static const std::vector<StyleEntry> table = [] {
    Styles s;
    s.Run(StyleOf(id::kRoot)).Box(0, 0, 1024, 768).Fill(color::kGround).Set(kNavigationMode, kNavSections);
    s.Run(StyleOf(id::kGround)).Box(0, 0, 1024, 768).Fill(color::kGround);
    s.Run(StyleOf(id::kHeaderBand)).Box(0, 0, 1024, geo::kHeaderHeight).Fill(color::kHeader);
    s.Run(StyleOf(id::kHeaderLine)).Box(0, geo::kHeaderHeight - 1, 1024, 1).Fill(color::kPanelEdge);
    s.Run(StyleOf(id::kLogo)).Box(22, 10, 28, 28).Picture(protocols::kSetupMark);
    s.Run(StyleOf(id::kTitle)).Box(60, 10, 400, 28).Text(theme::type::kTitle, color::kTextStrong).Set(a::kVAlign, 1);
    // "Qv Mode" in a small accent tag right of the clock's left edge.
    s.Run(StyleOf(id::kModeBadge))
        .Box(880, 14, 120, 22)
        .Text(theme::type::kSmall, color::kOnAccent)
        .Fill(color::kAccent)
        .Set(a::kClassValue, 1)
        .Set(a::kVAlign, 1);
    s.Run(StyleOf(id::kClockHolder)).Box(660, 8, 200, 36);
    s.Run(StyleOf(id::kClock)).Box(0, 0, 200, 36).Text(16, color::kTextStrong);
    s.Run(StyleOf(id::kTopBand)).Box(0, 46, 1024, 29).Fill(color::kBand);
    s.Run(StyleOf(id::kTopBar)).Box(24, 48, 976, 25).Set(a::kLayoutFirst + 7, theme::space::kButtonGap);
    s.Run(style::kTopButton).Box(0, 0, 180, 25).Button(theme::type::kButton).Set(gui::attr::kReportPointer, 1);

    // Cards.
    s.Run(style::kCard).Fill(color::kPanel);
    s.Run(style::kCardTitle).Box(16, 10, 320, 22).Text(15, color::kAccent).Set(a::kVAlign, 1);
    s.Run(style::kCaption).Text(theme::type::kSmall, color::kTextQuiet).Set(a::kVAlign, 1);
    s.Run(style::kLine).Text(13, color::kTextStrong).Set(a::kVAlign, 1);

    // Information: facts on the left, the temperature chart in the middle, two big readings on the right.
    const int32_t info_y = geo::kInfoTop;
    s.Run(StyleOf(id::kInfo)).Box(geo::kLeft, info_y, geo::kLeftWidth, geo::kInfoHeight);
    // Opens a run for one line of text, centred vertically in its box.
    auto line = [&s](uint32_t style_id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t size, uint32_t colour) {
      s.Run(style_id).Box(x, y, w, h).Text(size, colour).Set(a::kVAlign, 1);
    };
    // The processor's name may take two lines.
    line(StyleOf(id::kBoardLine), 16, 34, 296, 18, 12, color::kTextStrong);
    // The lines stack without gaps: 34 + 18 = 52, 52 + 34 = 86, 86 + 18 = 104, and the last ends
    // at 122 inside the card's 128.
    line(StyleOf(id::kProcessor), 16, 52, 296, 34, 12, color::kText);
    line(StyleOf(id::kSpeed), 16, 86, 296, 18, 12, color::kText);
    line(StyleOf(id::kMemory), 16, 104, 296, 18, 12, color::kText);
    line(StyleOf(id::kTempTitle), 320, 10, 190, 22, theme::type::kSmall, color::kTextQuiet);
    s.Run(StyleOf(id::kTempChart)).Box(320, 36, 190, 80).Picture(protocols::kSetupChartGround);
    // Lies on the chart, which covers x 320 to 510 and y 36 to 116; its row comes after the
    // chart's in MakeRows.
    line(StyleOf(id::kTempValue), 328, 40, 170, 26, 18, color::kTextStrong);
    line(StyleOf(id::kVoltTitle), 528, 10, 160, 22, 11, color::kTextQuiet);
    line(StyleOf(id::kVoltValue), 528, 30, 160, 30, 22, color::kTextStrong);
    line(StyleOf(id::kBoardTempTitle), 528, 66, 160, 22, 11, color::kTextQuiet);
    line(StyleOf(id::kBoardTempValue), 528, 86, 160, 30, 22, color::kTextStrong);

    // Memory modules, disks and the memory profile.
    s.Run(StyleOf(id::kStatus)).Box(geo::kLeft, geo::kStatusTop, geo::kLeftWidth, geo::kStatusHeight);
    for (uint32_t i = 0; i < kSlots; ++i) {
      // The slots stand at y 38, 60, 82 and 104 and end at 126, which leaves room for the memory
      // profile at 150.
      line(StyleOf(id::kFirstSlot + i), 16, 38 + 22 * static_cast<int32_t>(i), 356, 22, 11, color::kTextStrong);
    }
    line(StyleOf(id::kSataTitle), 376, 10, 300, 22, 15, color::kAccent);
    // Seven port lines of 22 need 154 of the 170.
    s.Run(StyleOf(id::kSataList)).Box(376, 38, 310, 170);
    s.Run(style::kPortLine).Box(0, 0, 310, 22).Text(12, color::kTextStrong).Set(a::kVAlign, 1);
    // These are page coordinates, because the memory profile's rows hang from the root and not
    // from the status group: x is 16 + 16 = 32 and y is 222 + 150 = 372. They have to follow the
    // status card if it moves.
    const int32_t profile_x = geo::kLeft + 16, profile_y = geo::kStatusTop + 150;
    line(StyleOf(id::kProfileTitle), profile_x, profile_y, 320, 20, theme::type::kSmall, color::kTextQuiet);
    // The memory profile's drop-down, framed as the form pages' choices are.
    s.Run(StyleOf(id::kProfileSelector))
        .Box(profile_x, profile_y + 24, 124, 28)
        .Text(13, color::kTextStrong)
        .Set(a::kHMargin, 10)
        .Set(a::kVAlign, 1)
        .Set(a::kFocusedTextColor, color::kTextStrong)
        .Set(a::kDisabledTextColor, color::kTextDisabled)
        .Set(a::kGlowOn, 0)
        .Set(gui::attr::kComboArrowColor, theme::field::kArrow)
        .Set(gui::attr::kListThumbColor, theme::field::kThumb);
    for (uint32_t i = 0; i < 5; ++i) {
      s.Set(a::kBorderColors + i, theme::field::kFrames[i]).Set(a::kFillColors + i, theme::field::kFills[i]);
    }
    {
      const uint32_t rows[8] = {color::kText,       0,
                                color::kTextStrong, color::kAccentSoft,
                                color::kTextStrong, color::kAccentFaint,
                                color::kTextStrong, color::kAccentSoft};
      for (uint32_t i = 0; i < 8; ++i) s.Set(gui::attr::kListItemColors + i, rows[i]);
    }
    line(StyleOf(id::kProfileValue), profile_x + 136, profile_y + 24, 220, 28, 12, color::kText);

    // The fans: three rows on the left, the CPU fan's curve on the right.
    s.Run(StyleOf(id::kFans)).Box(geo::kLeft, geo::kFansTop, geo::kLeftWidth, geo::kFansHeight);
    s.Run(StyleOf(id::kFanList)).Box(16, 40, 300, 190);
    s.Run(style::kFanRow).Box(0, 0, 300, 56);
    s.Run(style::kFanIcon).Box(0, 10, 36, 36).Picture(protocols::kSetupFanIcon);
    s.Run(style::kFanName).Box(48, 8, 240, 20).Text(theme::type::kSmall, color::kTextQuiet).Set(a::kVAlign, 1);
    s.Run(style::kFanValue).Box(48, 26, 240, 24).Text(17, color::kTextStrong).Set(a::kVAlign, 1);
    line(StyleOf(id::kFanChartTitle), 352, 10, 200, 22, 15, color::kAccent);
    // The chart is 20 larger each way than the graph asked from the board, and the offsets of 10
    // centre the 300 x 150 curve in it. RefreshCpuFanChart uses the same two constants, so the
    // board's points fit this box.
    s.Run(StyleOf(id::kFanChart))
        .Box(352, 38, geo::kFanGraphWidth + 20, geo::kFanGraphHeight + 20)
        .Picture(protocols::kSetupChartGround)
        .Set(gui::attr::kChartLineColor, color::kAccent)
        .Set(gui::attr::kChartOffsetX, 10)
        .Set(gui::attr::kChartOffsetY, 10);
    s.Run(StyleOf(id::kFanButton)).Box(352, 212, 180, 30).Button(13).Fill(color::kField);

    // Tuning: the profile's picture between the arrows, its name under it.
    s.Run(StyleOf(id::kTuningCard))
        .Box(geo::kRight, geo::kInfoTop, geo::kRightWidth, geo::kTuningHeight)
        .Fill(color::kPanel);
    s.Run(StyleOf(id::kBootCard))
        .Box(geo::kRight, geo::kBootTop, geo::kRightWidth, geo::kBootHeight)
        .Fill(color::kPanel);
    // Starts at 86 and is 610 high, so it ends at 696, level with the fans card (448 + 248).
    s.Run(StyleOf(id::kRight)).Box(geo::kRight, geo::kInfoTop, geo::kRightWidth, 610).Set(kNavigationMode, kNavList);
    s.Run(StyleOf(id::kTuning)).Box(0, 0, geo::kRightWidth, geo::kTuningHeight);
    line(StyleOf(id::kTuningHelp), 16, 32, 258, 34, 11, color::kTextQuiet);
    s.Run(style::kScaleLabel).Text(11, color::kTextQuiet).Set(a::kVAlign, 1);
    s.Run(StyleOf(id::kQuiet)).Box(16, 78, 80, 18);
    s.Run(StyleOf(id::kPerformance)).Box(16, 100, 80, 18);
    s.Run(StyleOf(id::kEnergy)).Box(16, 122, 80, 18);
    s.Run(StyleOf(id::kTuningImage)).Box(104, 70, 96, 96).Picture(protocols::kSetupTuningFirst + 1);
    s.Run(StyleOf(id::kTuningLeft)).Box(72, 172, 28, 28).Picture(protocols::kSetupArrowLeft);
    s.Run(StyleOf(id::kTuningName)).Box(104, 172, 96, 28).Button(13);
    s.Run(StyleOf(id::kTuningRight)).Box(204, 172, 28, 28).Picture(protocols::kSetupArrowRight);

    // The boot priority list.
    const int32_t boot_y = geo::kBootTop - geo::kInfoTop;
    // boot_y is 306 - 86 = 220, since these rows belong to the right group. OnSwitchAll repeats
    // the offsets 10, 32, 8 and 56 when it moves them, so both places have to change together.
    line(StyleOf(id::kBootTitle), 16, boot_y + 10, 170, 22, 15, color::kAccent);
    line(StyleOf(id::kBootHint), 16, boot_y + 32, 258, 18, 11, color::kTextQuiet);
    s.Run(StyleOf(id::kSwitchAll)).Box(186, boot_y + 8, 88, 24).Button(11).Fill(color::kField);
    // The list covers 276 to 526 of the group and the card ends at 538, which leaves 12 below it.
    // Clipping keeps items beyond the list's height from being drawn outside it.
    s.Run(StyleOf(id::kBootList))
        .Box(12, boot_y + 56, geo::kRightWidth - 24, geo::kBootListHeight)
        .Set(a::kLayoutFirst + 7, 6)
        .Set(a::kClipChildren, 1);
    // One style per device kind. Only 1, 3 and 5 have icons of their own; the other kinds get the
    // disk.
    for (uint32_t kind = 0; kind < 10; ++kind) {
      uint16_t icon = protocols::kSetupBootDisk;
      if (kind == 1) icon = protocols::kSetupBootFloppy;
      if (kind == 3) icon = protocols::kSetupBootOptical;
      if (kind == 5) icon = protocols::kSetupBootUsb;
      s.Run(style::kBootItem + kind)
          .Box(0, 0, geo::kRightWidth - 24, 40)
          .Button(13)
          .Fill(color::kField)
          .Set(a::kClassValue, 0)
          .Set(a::kContentX, 44)
          .Set(gui::attr::kIconMode, 1)
          .Set(gui::attr::kIconSize, 24);
      s.Icon(icon);
    }
    // Takes what is left of the group under the boot card: y is 632 - 86 = 546 and the height 610
    // - 546 = 64.
    s.Run(StyleOf(id::kBootMenu))
        .Box(0, geo::kBootMenuTop - geo::kInfoTop, geo::kRightWidth, 610 - (geo::kBootMenuTop - geo::kInfoTop))
        .Button(15)
        .Fill(color::kPanel);

    // The bottom bar.
    s.Run(StyleOf(id::kFooterBand)).Box(0, geo::kBottomTop - 6, 1024, 768 - geo::kBottomTop + 6).Fill(color::kHeader);
    s.Run(StyleOf(id::kBottomBar))
        .Box(0, geo::kBottomTop, 1000, geo::kBottomHeight)
        .Set(gui::attr::kRowMode, 3)
        .Set(a::kLayoutFirst + 3, 3)
        .Set(a::kLayoutFirst + 4, theme::space::kGap);
    s.Run(style::kBarButton).Box(0, 0, 160, 26).Button(theme::type::kButton).Set(gui::attr::kReportPointer, 1);
    s.Run(style::kDivider).Set(a::kWidth, 1).Set(a::kHeight, 18).Set(a::kY, 4).Fill(color::kPanelEdge);
    s.Run(StyleOf(id::kVersion))
        .Box(0, geo::kVersionTop, 1024, 22)
        .Text(theme::type::kSmall, color::kTextQuiet)
        .Set(a::kClassValue, 1)
        .Set(a::kVAlign, 1);
    // A single pixel is enough: the row is there for its timer, which ends in OnTick.
    s.Run(StyleOf(id::kTicker)).Box(0, 0, 1, 1).Set(kRefreshTicksAttribute, 2);
    return s.Finish();
  }();
  return table;
}

// The card panels sit behind the groups: their boxes are the groups'.
void PlaceCards(PageTree& tree, ScaleFactors scale) {
  struct Card {
    uint32_t local;
    int32_t y, h;
  };
  for (const Card c : {Card{id::kInfoCard, geo::kInfoTop, geo::kInfoHeight},
                       Card{id::kStatusCard, geo::kStatusTop, geo::kStatusHeight},
                       Card{id::kFanCard, geo::kFansTop, geo::kFansHeight}}) {
    for (size_t i = 0; i < tree.count; ++i) {
      PageItemNode& n = tree.nodes[i];
      if (n.local_id != c.local) continue;
      auto put = [&n](uint32_t attribute, int32_t v) {
        n.attributes.Append(attribute, base::Bytes(reinterpret_cast<const uint8_t*>(&v), sizeof v));
      };
      put(a::kX, static_cast<int32_t>(static_cast<float>(geo::kLeft) * scale.x));
      put(a::kY, static_cast<int32_t>(static_cast<float>(c.y) * scale.y));
      put(a::kWidth, static_cast<int32_t>(static_cast<float>(geo::kLeftWidth) * scale.x));
      put(a::kHeight, static_cast<int32_t>(static_cast<float>(c.h) * scale.y));
    }
  }
}

// ---- Kinds ----

uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case id::kRoot:
      return qv_kind::kRoot;
    case id::kTicker:
      return qv_kind::kTicker;
    case id::kBootList:
      return qv_kind::kBootList;
    case id::kLanguage:
    case id::kSearch:
    case id::kLed:
    case id::kFanButton:
    case id::kFaq:
      return qv_kind::kBarButton;
    case id::kClock:
    case id::kTuningName:
    case id::kTuningLeft:
    case id::kTuningRight:
    case id::kSwitchAll:
    case id::kBootMenu:
    case id::kDefault:
    case id::kSaveExit:
    case id::kAdvanced:
      return qv_kind::kButton;
    case id::kProfileSelector:
      return qv_kind::kMemoryProfile;
    default:
      break;
  }
  if (r.widget_type == W::kTextLabel && r.string_id != 0) {
    // The texts that the page writes.
    const uint16_t s = r.string_id;
    // These texts change while the page runs. As qv_kind::kValue they are read without their
    // colour escape and are found by Tick and RefreshValueColours, which skip other kinds. The two
    // ranges cover the slot and port strings: port 3 uses kFirstPort + 6, below the end at
    // kFirstPort + 14.
    const bool written =
        s == qv_text::kBoardLine || s == qv_text::kProcessor || s == qv_text::kSpeed || s == qv_text::kMemory ||
        s == qv_text::kCpuTemperatureValue || s == qv_text::kCoreVoltageValue || s == qv_text::kBoardTemperatureValue ||
        s == qv_text::kMemoryProfileValue || s == qv_text::kCpuFanValue || s == qv_text::kCha1FanValue ||
        s == qv_text::kCha2FanValue || (s >= qv_text::kFirstSlot && s < qv_text::kFirstSlot + 2 * kSlots) ||
        (s >= qv_text::kFirstPort && s < qv_text::kFirstPort + 2 * kPorts);
    return written ? qv_kind::kValue : qv_kind::kLabel;
  }
  return r.string_id != 0 ? qv_kind::kLabel : 0;
}

// The page that the handlers and behaviours act on, since they are plain functions or shared
// constants without a page of their own. It doesn't own the page: Build and Enter set it, and the
// page's destructor clears it.
QvModePage* current_qv = nullptr;

uint64_t OnTick(uint64_t, uint64_t) {
  // While another page is shown the readings stand still and the board isn't asked.
  if (current_qv != nullptr && current_qv->shown()) current_qv->Tick();
  return 0;
}
uint64_t OnAdvancedButton(uint64_t, uint64_t) {
  if (current_qv != nullptr) current_qv->Leave();
  return 0;
}
uint64_t OnTuningNextButton(uint64_t, uint64_t) {
  if (current_qv != nullptr) current_qv->OnTuningNext();
  return 0;
}
uint64_t OnTuningPreviousButton(uint64_t, uint64_t) {
  if (current_qv != nullptr) current_qv->OnTuningPrevious();
  return 0;
}
uint64_t OnMemoryProfileChosen(uint64_t, uint64_t detail) {
  if (current_qv == nullptr || detail == 0) return 0;
  uint32_t index = 0;
  // The detail is the address of a 32-bit index, not the index itself. OnMemoryProfileSelected
  // checks the range.
  std::memcpy(&index, reinterpret_cast<const void*>(detail), sizeof index);  // NOLINT(performance-no-int-to-ptr)
  current_qv->OnMemoryProfileSelected(index);
  return 0;
}
// "Search on FAQ": the bar buttons' behaviour shows the FAQ panel; the button only has to be live.
uint64_t OnFaqButton(uint64_t, uint64_t) { return 0; }
uint64_t OnDefaultButton(uint64_t, uint64_t) {
  if (current_qv != nullptr) current_qv->OnDefault();
  return 0;
}
uint64_t OnSaveExitButton(uint64_t, uint64_t) {
  if (current_qv != nullptr) current_qv->OnSaveExit();
  return 0;
}
// The boot list: a drop reports the items' ids (the option numbers) in their new order.
uint64_t OnBootListEvent(uint64_t, uint64_t detail) {
  if (detail == 0 || current_qv == nullptr) return 0;
  const auto* order = reinterpret_cast<const gui::StackOrder*>(detail);  // NOLINT(performance-no-int-to-ptr)
  // The span only borrows the event's array, so OnBootListDropped copies what it wants to keep.
  if (order->ids != nullptr) current_qv->OnBootListDropped(std::span<const uint16_t>(order->ids, order->count));
  return 0;
}
uint64_t OnSwitchAllButton(uint64_t, uint64_t) {
  if (current_qv != nullptr) current_qv->OnSwitchAll();
  return 0;
}

// The handlers that belong to the page and not to its options. Build writes them over the rows'
// own; a null answer leaves the handler from MakeRows in place.
ItemHandler OwnHandlerOf(uint32_t local_id) {
  switch (local_id) {
    case id::kTicker:
      return OnTick;
    case id::kAdvanced:
      return OnAdvancedButton;
    // A press on the profile's name steps forward just as the right arrow does.
    case id::kTuningName:
    case id::kTuningRight:
      return OnTuningNextButton;
    case id::kTuningLeft:
      return OnTuningPreviousButton;
    case id::kProfileSelector:
      return OnMemoryProfileChosen;
    case id::kSwitchAll:
      return OnSwitchAllButton;
    case id::kBootList:
      return OnBootListEvent;
    case id::kDefault:
      return OnDefaultButton;
    case id::kFaq:
      return OnFaqButton;
    case id::kSaveExit:
      return OnSaveExitButton;
    default:
      return nullptr;
  }
}

bool IsButtonRow(uint32_t local_id) {
  // A row with only its local id filled in is enough, because KindOf settles the button kinds
  // before it looks at the widget or the text.
  const uint32_t k = KindOf(PageRow{.local_id = local_id});
  return k == qv_kind::kBarButton || k == qv_kind::kButton;
}

void AppendU32(PageItemNode& node, uint32_t attribute, uint32_t value) {
  node.attributes.Append(attribute, base::Bytes(reinterpret_cast<const uint8_t*>(&value), sizeof value));
}

uint32_t ToneColour(ColouredText::Tone tone, uint32_t plain) {
  switch (tone) {
    case ColouredText::Tone::kWarning:
      return kWarning;
    case ColouredText::Tone::kGrey:
      return color::kTextDisabled;
    case ColouredText::Tone::kWhite:
      return color::kTextStrong;
    case ColouredText::Tone::kPlain:
      break;
  }
  return plain;
}

std::u16string EngineText(engine::Engine& engine, uint16_t id) {
  base::Result<base::Text> text = engine.strings().GetHiiString(engine::kEngineStrings, id);
  // A string that can't be read counts as empty, so a prefix that is missing leaves just the value
  // behind it.
  if (!text.ok()) return {};
  return std::u16string(text->view());
}

// ---- Behaviours ----

uint16_t StringIdOf(const ItemRecord& record) { return record.gui ? static_cast<uint16_t>(record.gui->string_id) : 0; }

// A text the page writes: the setup string without its colour escape.
class ValueBehaviour final : public ItemBehaviour {
 public:
  // Reads the string anew at each call, so a text from SetString appears once the row's value is
  // refreshed. The tone is dropped here; RefreshValueColours works it out from the same string.
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (context.engine == nullptr) return std::nullopt;
    const ColouredText split = SplitColourEscape(EngineText(*context.engine, StringIdOf(record)));
    return TextItemValue(base::Ucs2View(split.text.c_str()));
  }
};
const ValueBehaviour kValueBehaviour;

// A boot option of the list: its description.
class BootItemBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (context.engine == nullptr || !record.gui) return std::nullopt;
    // The record's value holds the option number that BuildBootList stored. The option is looked
    // up again on each read, and one that has gone gives no value.
    const engine::BootOptionRecord* option =
        context.engine->boot().options.FindBootOption(static_cast<uint16_t>(record.gui->value));
    if (option == nullptr) return std::nullopt;
    return TextItemValue(option->description.view());
  }
};
const BootItemBehaviour kBootItemBehaviour;

// The memory profile's drop-down: the index of the profile shown; a choice runs the row's handler.
class MemoryProfileBehaviour final : public ItemBehaviour {
 public:
  // Reports the page's own index and not the board's answer, so UpdateMemoryProfile has to run
  // before the value is refreshed.
  std::optional<ItemValue> ReadValue(ItemContext&, ItemRecord&) const override {
    if (current_qv == nullptr) return std::nullopt;
    base::Result<base::Buffer> index = gui::NumberValue(current_qv->memory_index());
    if (!index.ok()) return std::nullopt;
    return ItemValue{std::move(*index), 2};
  }
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    // Passes on nothing but the activation, whose detail OnMemoryProfileChosen reads as the
    // address of the chosen index.
    if (code == gui::cb::kActivated) RunPayloadHandler(record, detail);
  }
};
const MemoryProfileBehaviour kMemoryProfileBehaviour;

// The page's root hears Escape that no widget took: it asks whether to leave without saving.
class RootBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord&, uint32_t code, void* detail) const override {
    if (code != gui::cb::kClosed || current_qv == nullptr) return;
    // The detail, when there is one, points to a 32-bit answer; it is filled in before OnEscape
    // runs.
    if (detail != nullptr) *static_cast<uint32_t*>(detail) = 1;
    current_qv->OnEscape();
  }
};
const RootBehaviour kRootBehaviour;

}  // namespace

// Connects the kinds that KindOf and BuildBootList hand out with their behaviours. The behaviours
// are constants without state of their own, so one object serves all rows of its kind.
void RegisterQvPageBehaviours(ItemBehaviours& behaviours) {
  behaviours.Register(qv_kind::kValue, kValueBehaviour);
  // The page's timer runs its row's handler, as the Advanced Mode page's hardware monitor does.
  behaviours.Register(qv_kind::kTicker, TimerRowBehaviour());
  behaviours.Register(qv_kind::kBootItem, kBootItemBehaviour);
  behaviours.Register(qv_kind::kRoot, kRootBehaviour);
  behaviours.Register(qv_kind::kMemoryProfile, kMemoryProfileBehaviour);
}

// ---- The page ----

QvModePage* QvModePage::Current() { return current_qv; }

QvModePage::~QvModePage() {
  // Clears the pointer only when it is this page's: if a newer page has been built in the
  // meantime, current_qv already belongs to that one and has to stay.
  if (current_qv == this) current_qv = nullptr;
  // The boot items were added to the finished tree one by one, so they are taken out first, while
  // the list node can still be found.
  FreeBootList();
  if (tree_.root != nullptr) FreeItemTree(*tree_.root);
}

// Makes the tree with its strings and settings but no widgets; these come with the first Enter.
// Gives null when the tree can't be built, and current_qv then still names the page it named
// before.
std::unique_ptr<QvModePage> QvModePage::Build(QvPageHost& host, QvBoardFacts& board, const QvPageOptions& options) {
  std::unique_ptr<QvModePage> page(new QvModePage(host, board, options));
  std::vector<PageRow> rows = MakeRows(options);
  for (PageRow& r : rows) {
    if (ItemHandler own = OwnHandlerOf(r.local_id)) r.handler_or_data = reinterpret_cast<uint64_t>(own);
  }
  const std::vector<StyleEntry>& styles = PageStyles();
  page->tree_ = BuildPageFromRows(rows, qv_kind::kRoot, PageRule{KindOf, true}, styles, options.scale);
  if (page->tree_.root == nullptr) return nullptr;
  PlaceCards(page->tree_, options.scale);
  page->tree_.root->active = true;
  // The charts' settings: a history of degrees up to 100, and a fan curve.
  page->temperature_settings_[6] = 100;
  page->fan_settings_[0] = 1;
  page->fan_settings_[6] = 100;
  page->fan_settings_[10] = 100;
  // No curve is drawn until the board gives the CPU fan's table: a choice past the five curves.
  page->fan_graph_[4] = 5;
  for (size_t i = 0; i < page->tree_.count; ++i) {
    PageItemNode& node = page->tree_.nodes[i];
    // MakeRows marked the row as text because it has a string id; as a drop-down its value is an
    // index into a list.
    if (node.local_id == id::kProfileSelector) node.value_type = ValueType::kOption;
    if (node.local_id == id::kTempChart) node.attributes.Append(gui::attr::kChartRecord, page->temperature_settings_);
    if (node.local_id == id::kFanChart) {
      node.attributes.Append(gui::attr::kChartRecord, page->fan_settings_);
      node.attributes.Append(gui::attr::kChartCurves, page->fan_graph_);
    }
    // A button that nothing answers is shown unavailable: greyed and passed over by the keyboard.
    if (IsButtonRow(node.local_id) && !node.active) {
      AppendU32(node, a::kTextColor, color::kTextDisabled);
      AppendU32(node, a::kHoverTextColor, color::kTextDisabled);
      AppendU32(node, a::kHoverBackground, 0);
      AppendU32(node, a::kFocusable, 0);
    }
  }
  // Set only after the tree has been built, so a failed Build leaves no pointer to a page that is
  // about to be destroyed.
  current_qv = page.get();
  page->FillInformationStrings();
  board.SyncTuningProfile();
  return page;
}

bool QvModePage::shown() const { return tree_.root != nullptr && host_.Display().current_page() == tree_.root; }

// Searches the tree's nodes in order and gives the first match that has a record, or null. The
// boot items share one local id, so they are reached through the list's children instead.
PageItemNode* QvModePage::FindByLocalId(uint32_t local_id) {
  for (size_t i = 0; i < tree_.count; ++i) {
    if (tree_.nodes[i].local_id == local_id && tree_.nodes[i].record != nullptr) return &tree_.nodes[i];
  }
  return nullptr;
}

void QvModePage::SetString(uint16_t string_id, std::u16string_view text) {
  // The copy adds the terminating zero that c_str() needs and a view may lack. The result of the
  // call is ignored, so a text that can't be stored does not stop the page.
  const std::u16string copy(text);
  engine::Engine& engine = host_.Engine();
  (void)engine::AddEngineString(engine.strings(), engine.languages().entries(), engine::kEngineStrings, copy.c_str(),
                                string_id);
}

// Asks the board once, from Build, for the facts that don't change with the ticks. A fact without
// an answer leaves its string untouched. The number beside the text is not needed here.
void QvModePage::FillInformationStrings() {
  uint64_t unused = 0;
  if (auto t = board_.InfoText(0, &unused)) SetString(qv_text::kBoardLine, *t);
  if (auto t = board_.InfoText(1, &unused)) SetString(qv_text::kProcessor, *t);
  engine::Engine& engine = host_.Engine();
  if (auto t = board_.InfoText(2, &unused)) SetString(qv_text::kSpeed, EngineText(engine, qv_text::kSpeedPrefix) + *t);
  if (auto t = board_.InfoText(8, &unused)) {
    SetString(qv_text::kMemory, EngineText(engine, qv_text::kMemoryPrefix) + *t);
  }
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    // The step of two matches MakeRows: the text of slot 3 goes to kFirstSlot + 6.
    if (auto t = board_.DimmSlotText(slot)) SetString(static_cast<uint16_t>(qv_text::kFirstSlot + 2 * slot), *t);
  }
  for (uint32_t port = 0; port < kPorts; ++port) {
    if (auto t = board_.StorageText(port)) SetString(static_cast<uint16_t>(qv_text::kFirstPort + 2 * port), *t);
  }
}

// Brings the page up to date and shows it. What changes the tree or its strings comes before
// RefreshItemTreeValues, so the first drawing has the new data; what needs widgets or views comes
// after ShowPage.
void QvModePage::Enter() {
  if (tree_.root == nullptr) return;
  current_qv = this;
  BuildBootList();
  board_.SyncTuningProfile();
  // A choice made on this page outlives a visit to another one; until there is one, the board's
  // profile is taken at each Enter.
  if (!tuning_chosen_) tuning_index_ = board_.TuningProfile().value_or(1);
  UpdateMemoryProfile();
  RefreshCpuFanChart();
  // The chart starts level at the temperature now.
  if (!shown_before_) history_.fill(static_cast<uint16_t>(std::min<uint64_t>(board_.HwValue(4), 100)));
  PageDisplay& display = host_.Display();
  display.RefreshItemTreeValues(*tree_.root);
  RaiseDirty(tree_.root->dirty, DirtyLevel::kFull);
  display.ShowPage(tree_.root, nullptr);
  // The boot items answer to their option numbers when dragged.
  if (PageItemNode* list = FindByLocalId(id::kBootList)) {
    for (PageItemNode* c = list->first_child; c != nullptr; c = c->next) {
      if (c->view() != nullptr && c->record != nullptr && c->record->gui) {
        c->view()->SetId(static_cast<int32_t>(c->record->gui->value));
      }
    }
  }
  // From here on the steps work on widgets. They skip a row whose widget or view is missing.
  ShowMemoryProfileChoices();
  RefreshValueColours(*tree_.root);
  DrawHistory();
  UpdateFanRows();
  // Without animation, since the page has only just appeared and there is no earlier picture to
  // fade from.
  UpdateTuningBox(false);
  host_.SetMainPage(tree_.root, tree_.root->record);
  shown_before_ = true;
}

// Hands over the boot order and the tuning profile before the other face appears, so that its
// pages start from the new values.
void QvModePage::Leave() {
  ApplyBootOrder();
  board_.SetTuningProfile(tuning_index_);
  host_.ShowAdvancedFace();
}

// Hands over the same two choices as Leave but stays on this page. A second call finds no dropped
// order to apply, while the tuning index is passed to the board again.
void QvModePage::ApplyPendingChanges() {
  ApplyBootOrder();
  board_.SetTuningProfile(tuning_index_);
}

// ---- Live readings ----

void QvModePage::Tick() {
  const LiveEntry& e = kLiveEntries[live_step_];
  uint64_t reading = 0;
  if (std::optional<std::u16string> text = board_.InfoText(e.item, &reading)) {
    SetString(e.value_string, *text);
    // Items 16 to 18 are the fans, so item 17 goes to fan_speeds_[1]. Items 5 and 7 fail the test
    // and leave the array alone.
    if (e.item >= 16 && e.item < 16 + kFanRows) fan_speeds_[e.item - 16] = reading;
  }
  // Looks for the rows by their string and not by a local id, so any value row that shows this
  // string is refreshed. The colour comes last because the new text may carry another escape.
  for (size_t i = 0; i < tree_.count; ++i) {
    PageItemNode& node = tree_.nodes[i];
    if (node.record != nullptr && node.record->kind == qv_kind::kValue && StringIdOf(*node.record) == e.value_string) {
      RaiseDirty(node.dirty, DirtyLevel::kValue);
      host_.Display().ApplyItemDirtyLevels(node);
      RefreshValueColours(node);
    }
  }
  live_step_ = (live_step_ + 1) % std::size(kLiveEntries);
  // Entry 4 moves the step back to 0, and only then does the rest of the function run.
  if (live_step_ != 0) return;
  UpdateFanRows();
  // The temperature history moves on once a cycle.
  std::move(history_.begin() + 1, history_.end(), history_.begin());
  // Limited to 100, the top of the chart's range: a reading of 104 is drawn as 100.
  history_.back() = static_cast<uint16_t>(std::min<uint64_t>(board_.HwValue(4), 100));
  DrawHistory();
  uint64_t unused = 0;
  // The CPU temperature is not among the live entries, so its text is renewed here, together with
  // the history it belongs to.
  if (std::optional<std::u16string> text = board_.InfoText(6, &unused)) {
    SetString(qv_text::kCpuTemperatureValue, *text);
    if (PageItemNode* value = FindByLocalId(id::kTempValue)) {
      RaiseDirty(value->dirty, DirtyLevel::kValue);
      host_.Display().ApplyItemDirtyLevels(*value);
      RefreshValueColours(*value);
    }
  }
}

// Colours a value row by the escape in its string, then does the same for its children. Enter
// passes the root for the whole page, Tick a single row.
void QvModePage::RefreshValueColours(PageItemNode& node) {
  if (node.record != nullptr && node.record->kind == qv_kind::kValue && node.widget != nullptr) {
    const ColouredText split = SplitColourEscape(EngineText(host_.Engine(), StringIdOf(*node.record)));
    // The colour the style gave is the plain one; it is kept aside the first time.
    gui::Widget& w = *node.widget;
    // A stored colour of 0 means that none has been kept yet. Without the copy, a row that had
    // turned to the warning colour could not find its way back to its style's colour.
    if (w.plain_text_color == 0) w.plain_text_color = w.text_colors[0];
    const uint32_t wanted = ToneColour(split.tone, w.plain_text_color);
    // Repaints only when the colour really changes; most ticks bring the same tone again.
    if (w.text_colors[0] != wanted) {
      w.text_colors[0] = wanted;
      w.UpdateColors();
      if (w.view() != nullptr) w.view()->Invalidate();
    }
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) RefreshValueColours(*c);
}

void QvModePage::UpdateFanRows() {
  for (uint32_t i = 0; i < kFanRows; ++i) {
    PageItemNode* icon = FindByLocalId(id::kFirstFanRow + 0x10 * i + 1);
    if (icon == nullptr || icon->widget == nullptr || icon->view() == nullptr) continue;
    // A stopped fan's icon is dimmed.
    icon->view()->SetAlpha(fan_speeds_[i] == 0 ? 90 : 255);
    icon->view()->Invalidate();
  }
}

// Stretches the history over the chart's width. With 21 readings and 190 columns, column 95 falls
// on 95 * 20 / 190 = 10.0 and shows reading 10; column 100 falls on 10.53 and mixes about 47
// percent of reading 10 with 53 percent of reading 11.
void QvModePage::DrawHistory() {
  PageItemNode* chart = FindByLocalId(id::kTempChart);
  if (chart == nullptr || chart->widget == nullptr || chart->view() == nullptr) return;
  // The readings are spread over the chart's columns, joined by straight lines.
  auto* widget = static_cast<gui::CurveChart*>(chart->widget);
  const int32_t columns = chart->view()->width();
  const size_t last = history_.size() - 1;
  for (int32_t x = 0; x <= columns; ++x) {
    // A width of 0 is divided as 1, and the loop then sets the single sample 0.
    const float at = static_cast<float>(x) * static_cast<float>(last) / static_cast<float>(columns > 0 ? columns : 1);
    const auto i = std::min(static_cast<size_t>(at), last);
    // In the last column i is already the last reading; j stays there too, so nothing is read past
    // the end.
    const size_t j = std::min(i + 1, last);
    const float f = at - static_cast<float>(i);
    const float v = static_cast<float>(history_[i]) * (1.0f - f) + static_cast<float>(history_[j]) * f;
    // Adding a half rounds to the nearest number where the cast alone would cut off: 47.6 becomes
    // 48.
    widget->SetSample(static_cast<size_t>(x), static_cast<uint16_t>(v + 0.5f));
  }
}

// Fetches the CPU fan's curve for the graph's unscaled size. No answer from the board leaves the
// curve drawn so far.
void QvModePage::RefreshCpuFanChart() {
  std::optional<std::array<uint8_t, 224>> graph = board_.CpuFanGraph(geo::kFanGraphWidth, geo::kFanGraphHeight);
  PageItemNode* chart = FindByLocalId(id::kFanChart);
  if (!graph || chart == nullptr) return;
  fan_graph_ = *graph;
  OwnedAttributes curves;
  curves.Append(gui::attr::kChartCurves, fan_graph_);
  // A living widget takes the curve at once. Before the first showing there is none, so the curve
  // is left on the node for the widget that ShowPage will make.
  if (chart->widget != nullptr) {
    chart->widget->ApplyAttributes(curves.list());
    if (chart->view() != nullptr) chart->view()->Invalidate();
  } else {
    chart->attributes.Append(gui::attr::kChartCurves, fan_graph_);
  }
}

// ---- Tuning ----

void QvModePage::OnTuningNext() {
  constexpr uint8_t kCount = 4;
  tuning_index_ = tuning_index_ < kCount - 2 ? static_cast<uint8_t>(tuning_index_ + 1) : 0;
  if (tuning_index_ == 0 && board_.WithoutPowerSaving()) tuning_index_ = 1;
  // From now on Enter keeps this index and no longer asks the board for its own.
  tuning_chosen_ = true;
  UpdateTuningBox(true);
}

void QvModePage::OnTuningPrevious() {
  constexpr uint8_t kCount = 4;
  // Zero has to be caught before the decrement, which would wrap the unsigned index to 255.
  if (tuning_index_ == 0) {
    tuning_index_ = kCount - 2;
  } else if (tuning_index_ == 1 && board_.WithoutPowerSaving()) {
    tuning_index_ = 2;
  } else {
    --tuning_index_;
  }
  // Keeps index 3 out of the cycle: a value of 4 taken from the board would step down to 3 and is
  // set to 2 instead.
  if (tuning_index_ == kCount - 1) tuning_index_ = kCount - 2;
  tuning_chosen_ = true;
  UpdateTuningBox(true);
}

// Brings the name, its colour and the picture in line with tuning_index_.
void QvModePage::UpdateTuningBox(bool animate) {
  // An index past the tables is shown as profile 1; tuning_index_ itself keeps its value and is
  // what the board later receives.
  const uint8_t index = tuning_index_ < 4 ? tuning_index_ : 1;
  if (PageItemNode* name = FindByLocalId(id::kTuningName)) {
    // The name is changed by pointing the record at another string; raising the value level below
    // makes the button read it again.
    if (name->record != nullptr && name->record->gui) name->record->gui->string_id = qv_text::kFirstProfile + index;
    if (name->widget != nullptr) {
      gui::Widget& w = *name->widget;
      w.text_colors[0] = kProfileColours[index];
      w.text_colors[3] = kProfileColours[index];
      w.UpdateColors();
    }
    RaiseDirty(name->dirty, DirtyLevel::kValue);
    host_.Display().ApplyItemDirtyLevels(*name);
  }
  if (PageItemNode* image = FindByLocalId(id::kTuningImage); image != nullptr && image->widget != nullptr) {
    auto* fade = static_cast<gui::FadeImageButton*>(image->widget);
    fade->SetImageId(static_cast<uint16_t>(protocols::kSetupTuningFirst + index));
    if (!animate && fade->view() != nullptr) fade->view()->Invalidate();
  }
}

// ---- Memory profile ----

void QvModePage::UpdateMemoryProfile() {
  const std::optional<uint8_t> kind = board_.MemoryProfileKind();
  memory_options_ = MemoryProfileOptions(kind.value_or(0));
  const auto disabled = static_cast<uint8_t>(memory_options_.size() - 1);
  const std::optional<uint8_t> current = board_.CurrentMemoryProfile();
  // An unknown kind, no current profile, 0xFF or an index past the list all fall back to
  // "Disabled". For kind 3 there are three options and disabled is 2: a current value of 1 stays
  // 1, and 0xFF becomes 2.
  memory_index_ = !kind || !current || *current == 0xFF || *current > disabled ? disabled : *current;
  // The box says "Disabled" itself: the line beside it names a profile only while one runs.
  std::u16string name;
  if (memory_index_ != disabled) {
    name = board_.MemoryProfileName();
    if (name == EngineText(host_.Engine(), qv_text::kProfileDisabled)) name.clear();
  }
  SetString(qv_text::kMemoryProfileValue, name);
  if (PageItemNode* selector = FindByLocalId(id::kProfileSelector)) {
    if (selector->record != nullptr && selector->record->gui) {
      selector->record->gui->string_id = memory_options_[memory_index_];
    }
    RaiseDirty(selector->dirty, DirtyLevel::kValue);
  }
  if (PageItemNode* value = FindByLocalId(id::kProfileValue)) RaiseDirty(value->dirty, DirtyLevel::kValue);
}

// Fills the drop-down from memory_options_ in the same order, so the index it reports can be used
// for that vector directly. UpdateMemoryProfile has to run first.
void QvModePage::ShowMemoryProfileChoices() {
  PageItemNode* selector = FindByLocalId(id::kProfileSelector);
  if (selector == nullptr || selector->widget == nullptr) return;
  auto options = std::make_unique<gui::OptionListData>();
  for (const uint16_t text : memory_options_) {
    options->options.push_back({ValueType::kText, EngineText(host_.Engine(), text)});
  }
  gui::Widget& box = *selector->widget;
  box.SetValueType(ValueType::kOption);
  box.SetValueFormat(gui::ValueFormat::kOptionList);
  // The list goes in before the value, which is an index into it.
  box.SetData(std::move(options));
  base::Result<base::Buffer> index = gui::NumberValue(memory_index_);
  if (index.ok()) box.SetValue(std::move(*index));
  // Without the board's protocol there is nothing to choose.
  box.SetFocusable(memory_options_.size() > 1);
  if (box.view() != nullptr) box.view()->Invalidate();
}

// Passes the choice to the board, then asks it again, so the box shows the profile the board
// reports and not simply the row that was clicked. An index past the options changes nothing.
void QvModePage::OnMemoryProfileSelected(uint32_t index) {
  if (!board_.MemoryProfileKind() || index >= memory_options_.size()) return;
  board_.SelectMemoryProfile(static_cast<uint8_t>(index));
  UpdateMemoryProfile();
  for (const uint32_t local : {id::kProfileSelector, id::kProfileValue}) {
    if (PageItemNode* node = FindByLocalId(local)) host_.Display().ApplyItemDirtyLevels(*node);
  }
  // The options may differ after the change, so the list and the marked row are set again and not
  // just repainted.
  ShowMemoryProfileChoices();
  // The memory's speed follows the profile at once.
  uint64_t unused = 0;
  if (auto t = board_.InfoText(8, &unused)) {
    SetString(qv_text::kMemory, EngineText(host_.Engine(), qv_text::kMemoryPrefix) + *t);
    if (PageItemNode* memory = FindByLocalId(id::kMemory)) {
      RaiseDirty(memory->dirty, DirtyLevel::kValue);
      host_.Display().ApplyItemDirtyLevels(*memory);
    }
  }
}

// ---- Boot priority ----

void QvModePage::FreeBootList() {
  PageItemNode* list = FindByLocalId(id::kBootList);
  if (list == nullptr) return;
  while (PageItemNode* c = list->first_child) {
    DestroyItemWidgets(*c);
    DropOwnedChild(*list, *c);
  }
  listed_.clear();
}

// Makes one button per visible boot option, in the order of BootOrder, and notes the numbers in
// listed_. A drop that was not yet applied is forgotten. Without the variable cache the list stays
// empty.
void QvModePage::BuildBootList() {
  PageItemNode* list = FindByLocalId(id::kBootList);
  if (list == nullptr) return;
  FreeBootList();
  new_order_.clear();
  engine::Engine& engine = host_.Engine();
  engine::VariableCache* cache = engine.variables().current();
  if (cache == nullptr || cache->size() <= engine::var_index::kBootOrder) return;
  const base::Buffer& order = (*cache)[engine::var_index::kBootOrder].data;
  PageItemNode* last = list;
  // BootOrder is a row of 16-bit numbers with the low byte first: the bytes 03 00 are option 3.
  // The test on i + 1 leaves out a single byte at the end.
  for (size_t i = 0; i + 1 < order.size(); i += 2) {
    const auto number = static_cast<uint16_t>(order[i] | order[i + 1] << 8);
    if (number == 0xFFFF) continue;
    const engine::BootOptionRecord* option = engine.boot().options.FindBootOption(number);
    // Entries passed over here keep their places in BootOrder, because ApplyBootOrder moves only
    // what is in listed_.
    if (option == nullptr || (option->attributes & engine::load_option::kHidden) != 0) continue;
    // last starts as the list itself, which stands for "no child yet"; after that it names the
    // child behind which the next one goes, so the items keep BootOrder's order.
    PageItemNode& node = AddOwnedChild(*list, last == list ? nullptr : last);
    auto record = ItemRecord::Gui(qv_kind::kBootItem);
    // The option number identifies the item from here on: BootItemBehaviour finds the description
    // with it, and Enter makes it the view's id, which a drop reports back.
    record->gui->value = number;
    node.Own(std::move(record));
    node.widget_type = W::kTextButton;
    node.value_type = ValueType::kText;
    node.style_id = style::kBootItem + static_cast<uint32_t>(GetBootDeviceKind(engine, number));
    node.local_id = id::kBootItem;
    node.active = true;
    ApplyStyleTable(node, PageStyles(), options_.scale);
    listed_.push_back(number);
    last = &node;
  }
  list->active = true;
  // The new items get their widgets in the list shown already; the first showing makes the whole page's.
  if (list->widget == nullptr) return;
  for (PageItemNode* c = list->first_child; c != nullptr; c = c->next) {
    CreateItemTreeWidgets(*c, host_.Factory());
    UpdateItemTreeWidgets(*c, TreeUpdate::kBind, host_.Factory());
    RaiseDirty(c->dirty, DirtyLevel::kFull);
  }
  // The old buttons are gone, so the order in which the focus walks the page has to be worked out
  // again.
  host_.Display().set_focus_rebuild_pending(true);
}

// Only remembers the new order; BootOrder is untouched until ApplyBootOrder. A report of another
// length is ignored, and whether the numbers match is checked by PermuteListedEntries.
void QvModePage::OnBootListDropped(std::span<const uint16_t> order) {
  if (order.size() != listed_.size()) return;
  new_order_.assign(order.begin(), order.end());
}

// Writes a dropped order into the cached BootOrder; an empty new_order_ means that nothing was
// dropped. The variable is read afresh, so a change made to it since the list was built is kept as
// long as the listed options are still in it.
void QvModePage::ApplyBootOrder() {
  if (new_order_.empty()) return;
  engine::Engine& engine = host_.Engine();
  engine::VariableCache* cache = engine.variables().current();
  if (cache == nullptr || cache->size() <= engine::var_index::kBootOrder) return;
  base::Buffer& stored = (*cache)[engine::var_index::kBootOrder].data;
  std::vector<uint16_t> current(stored.size() / 2);
  for (size_t i = 0; i < current.size(); ++i)
    current[i] = static_cast<uint16_t>(stored[2 * i] | stored[2 * i + 1] << 8);
  std::optional<std::vector<uint16_t>> permuted = PermuteListedEntries(current, listed_, new_order_);
  // The order is applied once: later edits of BootOrder elsewhere are not overwritten by it again.
  if (permuted) {
    // The permutation has as many entries as were read, so the variable keeps its size. Each
    // number goes back with its low byte first.
    for (size_t i = 0; i < permuted->size(); ++i) {
      stored[2 * i] = static_cast<uint8_t>((*permuted)[i]);
      stored[2 * i + 1] = static_cast<uint8_t>((*permuted)[i] >> 8);
    }
    engine.variables().settings_changed = true;
    // The new order is now the one in BootOrder, so a later drop is compared with this state.
    listed_ = new_order_;
  }
  // An order that no longer fits is dropped as well, so it isn't tried again on the next call.
  new_order_.clear();
}

// Stretches the boot list over the tuning card's space, or puts it back. Opened, shift is -(306 -
// 86) = -220: the card moves from 306 to 86 and grows from 318 to 538, and the list grows from 250
// to 470. The card's lower edge stays at 624, so the boot menu button needn't move.
void QvModePage::OnSwitchAll() {
  boot_expanded_ = !boot_expanded_;
  PageItemNode* tuning = FindByLocalId(id::kTuning);
  PageItemNode* tuning_card = FindByLocalId(id::kTuningCard);
  PageItemNode* boot_card = FindByLocalId(id::kBootCard);
  PageItemNode* list = FindByLocalId(id::kBootList);
  const ScaleFactors s = options_.scale;
  const int32_t shift = boot_expanded_ ? -(geo::kBootTop - geo::kInfoTop) : 0;
  // These boxes go straight to the views, which work in real pixels, so the layout's numbers are
  // scaled here.
  auto sy = [s](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) * s.y); };
  if (tuning != nullptr && tuning->view() != nullptr) tuning->view()->SetVisible(!boot_expanded_);
  // The card hangs from the root and not from the tuning group, so hiding the group alone would
  // leave an empty panel behind the list.
  if (tuning_card != nullptr && tuning_card->view() != nullptr) tuning_card->view()->SetVisible(!boot_expanded_);
  if (boot_card != nullptr && boot_card->view() != nullptr) {
    boot_card->view()->SetY(sy(geo::kBootTop + shift));
    boot_card->view()->SetHeight(sy(geo::kBootHeight - shift));
  }
  for (uint32_t local : {id::kBootTitle, id::kBootHint, id::kSwitchAll}) {
    PageItemNode* n = FindByLocalId(local);
    if (n == nullptr || n->view() == nullptr) continue;
    const int32_t base_y = local == id::kBootTitle ? 10 : (local == id::kBootHint ? 32 : 8);
    // The title, hint and button are children of the right group, whose top is kInfoTop; that is
    // why it is subtracted here but not for the card above, which lies on the page.
    n->view()->SetY(sy(geo::kBootTop - geo::kInfoTop + shift + base_y));
  }
  if (list != nullptr && list->view() != nullptr) {
    list->view()->SetY(sy(geo::kBootTop - geo::kInfoTop + shift + 56));
    list->view()->SetHeight(sy(geo::kBootListHeight - shift));
  }
  // The whole page is repainted, because the moved views also uncover areas that they no longer
  // fill.
  if (PageItemNode* root = tree_.root; root != nullptr && root->view() != nullptr) root->view()->Invalidate();
}

void QvModePage::Repaint(PageItemNode& node) {
  if (node.view() != nullptr) node.view()->Invalidate();
}

}  // namespace setup
