#include "setup/frontend/internet_update.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/strings/hii_strings.h"
#include "engine/support/status_report.h"
#include "gui/runtime/application.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/widget.h"
#include "gui/widgets/widget_values.h"
#include "protocols/flash.h"
#include "protocols/post_services.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/internet_update_settings.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/setup_session.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/ip4_config.h"
#include "uefi/managed_network.h"
#include "uefi/service_binding.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

InternetUpdate* running = nullptr;

constexpr uint64_t kTimeout = 0x8000000000000012;
constexpr uint32_t kVariableAttributes = 3;    // non-volatile, boot-service access
constexpr uint32_t kStackAttributes = 7;       // a stack variable that is missing gets the platform's own
constexpr uint64_t kProgressPeriod = 1000000;  // 100 ms in units of 100 ns
constexpr size_t kStackBytes = 8;
constexpr size_t kMostSetupBytes = 4096;
// The board's setup bytes that turn the platform's network stack on.
constexpr size_t kStackSetupByte = 441;
constexpr uint8_t kStackSetupOn = 6;
constexpr size_t kStackGateByte = 435;
constexpr size_t kMostLookupRetries = 2;
constexpr size_t kMostDownloadPath = 100;
constexpr size_t kMostResultText = 100;

namespace row {
inline constexpr uint32_t kRoot = 0xAB830;
inline constexpr uint32_t kDim = 0xAB831;
inline constexpr uint32_t kEdge = 0xAB832;
inline constexpr uint32_t kFace = 0xAB833;
inline constexpr uint32_t kTitleBar = 0xAB834;
// The mode panel.
inline constexpr uint32_t kModePanel = 0xAB835;
inline constexpr uint32_t kModeTitle = 0xAB836;
inline constexpr uint32_t kModeMessage = 0xAB837;
inline constexpr uint32_t kModeRule = 0xAB838;
inline constexpr uint32_t kDhcp = 0xAB83A;
inline constexpr uint32_t kPppoe = 0xAB83B;
inline constexpr uint32_t kFixed = 0xAB83C;
inline constexpr uint32_t kModeNext = 0xAB83D;
inline constexpr uint32_t kModeCancel = 0xAB83E;
// The PPPoE panel.
inline constexpr uint32_t kPppoePanel = 0xAB83F;
inline constexpr uint32_t kPppoeTitle = 0xAB840;
inline constexpr uint32_t kPppoeMessage = 0xAB841;
inline constexpr uint32_t kPppoeRule = 0xAB842;
inline constexpr uint32_t kAccountLabel = 0xAB843;
inline constexpr uint32_t kAccount = 0xAB844;
inline constexpr uint32_t kPasswordLabel = 0xAB845;
inline constexpr uint32_t kPassword = 0xAB846;
inline constexpr uint32_t kPppoeBack = 0xAB847;
inline constexpr uint32_t kPppoeOk = 0xAB848;
// The fixed address panel: four rows of a label and four octet boxes with dots between them.
inline constexpr uint32_t kFixedPanel = 0xAB849;
inline constexpr uint32_t kFixedTitle = 0xAB84A;
inline constexpr uint32_t kFixedMessage = 0xAB84B;
inline constexpr uint32_t kFixedRule = 0xAB84C;
inline constexpr uint32_t kFixedLabelFirst = 0xAB84D;  // four labels: 0xAB84D, 0xAB85E, ...
inline constexpr uint32_t kOctetFirst = 0xAB84E;       // sixteen boxes and twelve dots from here on
inline constexpr uint32_t kFixedBack = 0xAB86F;
inline constexpr uint32_t kFixedOk = 0xAB870;
// The download panel.
inline constexpr uint32_t kDownloadPanel = 0xAB871;
inline constexpr uint32_t kDownloadMark = 0xAB872;
inline constexpr uint32_t kDownloadTitle = 0xAB873;
inline constexpr uint32_t kLatestFile = 0xAB874;
inline constexpr uint32_t kFileName = 0xAB875;
inline constexpr uint32_t kDownloadAsk = 0xAB876;
inline constexpr uint32_t kDownloading = 0xAB877;
inline constexpr uint32_t kDownloadOk = 0xAB878;
inline constexpr uint32_t kDownloadCancel = 0xAB879;
// The result panel.
inline constexpr uint32_t kResultPanel = 0xAB87A;
inline constexpr uint32_t kResultOne = 0xAB87B;
inline constexpr uint32_t kResultTwo = 0xAB87C;
inline constexpr uint32_t kResultOk = 0xAB87D;
inline constexpr uint32_t kResultTitle = 0xAB87E;
}  // namespace row

// Each address row holds a label, then box, dot, box, dot, box, dot, box: eight ids in all.
constexpr uint32_t kAddressRowIds = 8;
constexpr uint32_t LabelId(uint32_t r) {
  return r == 0 ? row::kFixedLabelFirst : row::kOctetFirst + r * kAddressRowIds - 1;
}
constexpr uint32_t OctetId(uint32_t r, uint32_t i) { return row::kOctetFirst + r * kAddressRowIds + 2 * i; }
constexpr uint32_t DotId(uint32_t r, uint32_t i) { return OctetId(r, i) + 1; }
static_assert(OctetId(3, 3) < row::kFixedBack);
static_assert(LabelId(1) == OctetId(0, 3) + 1);

constexpr uint32_t kPanels[] = {row::kModePanel, row::kPppoePanel, row::kFixedPanel, row::kDownloadPanel,
                                row::kResultPanel};

constexpr DialogBox kBox{.width = theme::dialog::kWideWidth, .height = 360};
constexpr int32_t kPad = theme::dialog::kPadding;
constexpr int32_t kInner = kBox.width - 2 * kPad;
constexpr int32_t kBodyY = theme::dialog::kTitleHeight + kPad - 4;
constexpr int32_t kRuleY = kBodyY + 36;
constexpr int32_t kButtonY = kBox.height - kPad + 4 - theme::dialog::kButtonHeight;
constexpr int32_t ButtonX(int32_t from_right) {
  namespace d = theme::dialog;
  return kBox.width - kPad - (from_right + 1) * d::kButtonWidth - from_right * d::kButtonGap;
}
constexpr int32_t kModeButtonWidth = 280;
constexpr int32_t kLabelWidth = 220;
constexpr int32_t kOctetWidth = 64;
constexpr int32_t kDotWidth = 16;
constexpr int32_t kAddressRowHeight = 46;

constexpr auto kStyles = [] {
  namespace a = gui::attr;
  namespace c = theme::color;
  namespace d = theme::dialog;
  DialogStyles<1536> s;
  s.Panel(row::kRoot, 768, row::kDim, row::kEdge, row::kFace, row::kTitleBar, 0, kBox);
  for (uint32_t p : kPanels) s.Place(p, kBox.X(), kBox.Y(), kBox.width, kBox.height);
  for (uint32_t t : {row::kModeTitle, row::kPppoeTitle, row::kFixedTitle, row::kDownloadTitle, row::kResultTitle}) {
    s.Text(t, kPad, 1, kInner, d::kTitleHeight, d::kTitleType);
    s.With(t, a::kTextColor, c::kTextStrong);
    s.With(t, a::kVAlign, 1);
  }
  for (uint32_t m : {row::kModeMessage, row::kPppoeMessage, row::kFixedMessage}) {
    s.Text(m, kPad, kBodyY, kInner, 28, d::kMessageType);
  }
  for (uint32_t r : {row::kModeRule, row::kPppoeRule, row::kFixedRule}) {
    s.Rectangle(r, kPad, kRuleY, kInner, 1, d::kRule);
  }
  // The mode panel: the three modes one under the other, centred.
  const int32_t mode_x = (kBox.width - kModeButtonWidth) / 2;
  int32_t y = kRuleY + 24;
  for (uint32_t b : {row::kDhcp, row::kPppoe, row::kFixed}) {
    s.Button(b, mode_x, y);
    s.With(b, a::kWidth, kModeButtonWidth);
    y += d::kButtonHeight + 14;
  }
  s.Button(row::kModeNext, ButtonX(1), kButtonY);
  s.Button(row::kModeCancel, ButtonX(0), kButtonY);
  // The PPPoE panel: two rows of a label and a field.
  y = kRuleY + 24;
  for (auto [label, field] :
       {std::pair{row::kAccountLabel, row::kAccount}, std::pair{row::kPasswordLabel, row::kPassword}}) {
    s.Text(label, kPad, y, kLabelWidth - 10, d::kFieldHeight, theme::type::kRow);
    s.With(label, a::kVAlign, 1);
    s.Field(field, kPad + kLabelWidth, y, kInner - kLabelWidth);
    y += d::kFieldHeight + 16;
  }
  s.Button(row::kPppoeBack, ButtonX(1), kButtonY);
  s.Button(row::kPppoeOk, ButtonX(0), kButtonY);
  // The fixed address panel.
  y = kRuleY + 16;
  for (uint32_t r = 0; r < 4; ++r) {
    s.Text(LabelId(r), kPad, y, kLabelWidth - 10, d::kFieldHeight, theme::type::kRow);
    s.With(LabelId(r), a::kVAlign, 1);
    int32_t x = kPad + kLabelWidth;
    for (uint32_t i = 0; i < 4; ++i) {
      s.Field(OctetId(r, i), x, y, kOctetWidth);
      s.With(OctetId(r, i), a::kReplaceMode, 1);  // the first digit typed replaces the number
      x += kOctetWidth;
      if (i < 3) {
        s.Text(DotId(r, i), x, y, kDotWidth, d::kFieldHeight, theme::type::kRow);
        s.With(DotId(r, i), a::kClassValue, 1);
        s.With(DotId(r, i), a::kVAlign, 2);
        x += kDotWidth;
      }
    }
    y += kAddressRowHeight;
  }
  s.Button(row::kFixedBack, ButtonX(1), kButtonY);
  s.Button(row::kFixedOk, ButtonX(0), kButtonY);
  // The download panel: an accent mark beside the release's name and the question.
  s.Rectangle(row::kDownloadMark, kPad, kBodyY + 4, 4, 136, c::kAccent);
  s.Text(row::kLatestFile, kPad + 20, kBodyY, kInner - 20, 28, d::kMessageType);
  s.With(row::kLatestFile, a::kTextColor, c::kTextQuiet);
  s.Text(row::kFileName, kPad + 20, kBodyY + 30, kInner - 20, 32, d::kTitleType);
  s.With(row::kFileName, a::kTextColor, c::kTextStrong);
  s.Text(row::kDownloadAsk, kPad + 20, kBodyY + 84, kInner - 20, 60, d::kMessageType);
  s.Text(row::kDownloading, kPad + 20, kBodyY + 170, kInner - 20, 28, d::kMessageType);
  s.With(row::kDownloading, a::kTextColor, c::kAccent);
  s.Button(row::kDownloadOk, ButtonX(1), kButtonY);
  s.Button(row::kDownloadCancel, ButtonX(0), kButtonY);
  // The result panel.
  s.Text(row::kResultOne, kPad, kBodyY + 16, kInner, 40, d::kTitleType);
  s.With(row::kResultOne, a::kTextColor, c::kTextStrong);
  s.Text(row::kResultTwo, kPad, kBodyY + 70, kInner, 90, d::kMessageType);
  s.Button(row::kResultOk, ButtonX(0), kButtonY);
  return s;
}();

uint32_t OctetKind(uint32_t r, uint32_t i) { return kind::kUpdateOctetFirst + r * 4 + i; }

uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kDialogRoot;
    case row::kAccount:
      return kind::kUpdateAccount;
    case row::kPassword:
      return kind::kUpdatePassword;
    case row::kDhcp:
    case row::kPppoe:
    case row::kFixed:
    case row::kModeNext:
    case row::kModeCancel:
    case row::kPppoeBack:
    case row::kPppoeOk:
    case row::kFixedBack:
    case row::kFixedOk:
    case row::kDownloadOk:
    case row::kDownloadCancel:
    case row::kResultOk:
      return kind::kTextInputButton;
    default:
      break;
  }
  for (uint32_t a = 0; a < 4; ++a) {
    for (uint32_t i = 0; i < 4; ++i) {
      if (r.local_id == OctetId(a, i)) return OctetKind(a, i);
    }
  }
  return r.widget_type == WidgetType::kTextLabel ? kind::kStaticText : 0;
}

// The fields report their values on Enter; the dialog keeps them.
class UpdateFieldBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext&, ItemRecord& record, uint32_t code, void* detail) const override {
    InternetUpdate* dialog = InternetUpdate::Current();
    if (dialog == nullptr || code != gui::cb::kActivated || detail == nullptr) return;
    if (record.kind == kind::kUpdateAccount || record.kind == kind::kUpdatePassword) {
      const auto* text = static_cast<const char16_t*>(detail);
      size_t n = 0;
      while (n < 256 && text[n] != 0) ++n;
      dialog->TakeText(record.kind, std::u16string_view(text, n));
    } else {
      dialog->TakeOctet(record.kind, *static_cast<const uint64_t*>(detail));
    }
  }
};
const UpdateFieldBehaviour kFieldBehaviour;

EFIAPI void ProgressTick(uefi::Event, void*) {
  if (InternetUpdate* dialog = InternetUpdate::Current()) dialog->OnProgressTick();
}

// A handle array of the client, freed on every path.
struct Handles {
  uint64_t count = 0;
  uefi::Handle* handles = nullptr;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (handles != nullptr) uefi::Boot().FreePool(handles);
  }
  uefi::Handle at(size_t index) const { return index < count ? handles[index] : nullptr; }
};

// The first two fields of the PPPoE link's context: the caller may reset the link's MNP child with them.
struct PppoeServiceHead {
  uefi::ServiceBinding* mnp_binding;
  uefi::ManagedNetwork* mnp;
};

uint64_t Handler(ItemHandler h) { return reinterpret_cast<uint64_t>(h); }

std::u16string Ascii(const char* text, size_t most = 64) {
  std::u16string out;
  for (size_t i = 0; text != nullptr && i < most && text[i] != 0; ++i) {
    out += static_cast<char16_t>(static_cast<uint8_t>(text[i]));
  }
  return out;
}

// The running firmware's version: its two parts as one decimal number ("10" and "03" give 1003); 0 when the
// firmware's driver does not say.
uint64_t RunningVersion() {
  base::Result<protocols::FlashProtocol*> resident = uefi::LocateProtocol<protocols::FlashProtocol>();
  if (!resident || (*resident)->data == nullptr) return 0;
  const std::u16string digits = Ascii((*resident)->data->version_major, 8) + Ascii((*resident)->data->version_minor, 8);
  uint64_t version = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    version = version * 10 + static_cast<uint64_t>(c - u'0');
  }
  return version;
}

// FTMActiveFlag: missing or 1 means the preview server and folder.
bool PreviewChannel() {
  uint8_t flag = 0;
  uint64_t size = sizeof flag;
  if (uefi::Runtime().GetVariable(kFtmActiveFlagName, &kFtmActiveFlagGuid, nullptr, &size, &flag) != 0) return true;
  return flag == 1;
}

void Wipe(std::span<char16_t> text) { std::fill(text.begin(), text.end(), u'\0'); }
void Wipe(std::span<char> text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

}  // namespace

InternetUpdate* InternetUpdate::Current() { return running; }

InternetUpdate::~InternetUpdate() {
  if (progress_timer_ != nullptr) (void)uefi::Boot().CloseEvent(progress_timer_);
  progress_timer_ = nullptr;
  // A link that outlived its last attempt ends with the visit.
  if (connected_ || session_link_ != nullptr) StopLink(connected_ ? connected_mode_ : mode_);
  WipeAccount();
  ReleaseRoutes();
  if (running == this) running = nullptr;
  ReleaseDialogTree(tree_.root);
  tree_ = {};
}

std::u16string InternetUpdate::Text(uint16_t id) {
  return session_.host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), id);
}

void InternetUpdate::WipeAccount() {
  Wipe(account_);
  Wipe(password_);
}

void InternetUpdate::Build() {
  using gui::ValueType;
  const auto T = WidgetType::kTextLabel;
  const auto B = WidgetType::kTextButton;
  const auto I = WidgetType::kImage;
  const auto P = WidgetType::kPageContainer;
  const auto V = ValueType::kNone;
  std::vector<PageRow> rows = {
      {0, 0, V, WidgetType::kSlidePageContainer, 0, row::kRoot, row::kRoot},
      {0, 0, V, I, row::kRoot, row::kDim, row::kDim},
      {0, 0, V, I, row::kRoot, row::kEdge, row::kEdge},
      {0, 0, V, I, row::kRoot, row::kFace, row::kFace},
      {0, 0, V, I, row::kRoot, row::kTitleBar, row::kTitleBar},
      // The mode panel.
      {0, 0, V, P, row::kRoot, row::kModePanel, row::kModePanel},
      {0, strings::kUpdateNetworkTitle, V, T, row::kModePanel, row::kModeTitle, row::kModeTitle},
      {0, strings::kUpdateChooseConnection, V, T, row::kModePanel, row::kModeMessage, row::kModeMessage},
      {0, 0, V, I, row::kModePanel, row::kModeRule, row::kModeRule},
      {Handler(&setup::OnCableModeItem), strings::kUpdateDhcp, V, B, row::kModePanel, row::kDhcp, row::kDhcp},
      {Handler(&setup::OnPppoeModeItem), strings::kUpdatePppoe, V, B, row::kModePanel, row::kPppoe, row::kPppoe},
      {Handler(&setup::OnStaticModeItem), strings::kUpdateFixedIp, V, B, row::kModePanel, row::kFixed, row::kFixed},
      {Handler(&setup::OnNetworkModeEnter), strings::kFlashMethodNext, V, B, row::kModePanel, row::kModeNext,
       row::kModeNext},
      {Handler(&setup::OnUpdateCancel), strings::kUpdateCancel, V, B, row::kModePanel, row::kModeCancel,
       row::kModeCancel},
      // The PPPoE panel.
      {0, 0, V, P, row::kRoot, row::kPppoePanel, row::kPppoePanel},
      {0, strings::kUpdatePppoeTitle, V, T, row::kPppoePanel, row::kPppoeTitle, row::kPppoeTitle},
      {0, strings::kUpdatePppoeAsk, V, T, row::kPppoePanel, row::kPppoeMessage, row::kPppoeMessage},
      {0, 0, V, I, row::kPppoePanel, row::kPppoeRule, row::kPppoeRule},
      {0, strings::kUpdateAccount, V, T, row::kPppoePanel, row::kAccountLabel, row::kAccountLabel},
      {0, 0, ValueType::kText, WidgetType::kEditBox, row::kPppoePanel, row::kAccount, row::kAccount},
      {0, strings::kUpdatePassword, V, T, row::kPppoePanel, row::kPasswordLabel, row::kPasswordLabel},
      {0, 0, ValueType::kPassword, WidgetType::kEditBox, row::kPppoePanel, row::kPassword, row::kPassword},
      {Handler(&setup::OnNetworkPanelBack), strings::kUpdateBack, V, B, row::kPppoePanel, row::kPppoeBack,
       row::kPppoeBack},
      {Handler(&setup::OnNetworkSettingsOk), strings::kUpdateOk, V, B, row::kPppoePanel, row::kPppoeOk, row::kPppoeOk},
      // The fixed address panel.
      {0, 0, V, P, row::kRoot, row::kFixedPanel, row::kFixedPanel},
      {0, strings::kUpdateFixedTitle, V, T, row::kFixedPanel, row::kFixedTitle, row::kFixedTitle},
      {0, strings::kUpdateFixedAsk, V, T, row::kFixedPanel, row::kFixedMessage, row::kFixedMessage},
      {0, 0, V, I, row::kFixedPanel, row::kFixedRule, row::kFixedRule},
  };
  constexpr uint16_t kAddressLabels[4] = {strings::kUpdateIpAddress, strings::kUpdateSubnetMask,
                                          strings::kUpdateGateway, strings::kUpdateDnsServer};
  for (uint32_t r = 0; r < 4; ++r) {
    rows.push_back({0, kAddressLabels[r], V, T, row::kFixedPanel, LabelId(r), LabelId(r)});
    for (uint32_t i = 0; i < 4; ++i) {
      rows.push_back({0, 0, ValueType::kI16, WidgetType::kEditBox, row::kFixedPanel, OctetId(r, i), OctetId(r, i)});
      if (i < 3) rows.push_back({0, strings::kUpdateDot, V, T, row::kFixedPanel, DotId(r, i), DotId(r, i)});
    }
  }
  const PageRow tail[] = {
      {Handler(&setup::OnNetworkPanelBack), strings::kUpdateBack, V, B, row::kFixedPanel, row::kFixedBack,
       row::kFixedBack},
      {Handler(&setup::OnNetworkSettingsOk), strings::kUpdateOk, V, B, row::kFixedPanel, row::kFixedOk, row::kFixedOk},
      // The download panel.
      {0, 0, V, P, row::kRoot, row::kDownloadPanel, row::kDownloadPanel},
      {0, 0, V, I, row::kDownloadPanel, row::kDownloadMark, row::kDownloadMark},
      {0, strings::kUpdateNote, V, T, row::kDownloadPanel, row::kDownloadTitle, row::kDownloadTitle},
      {0, strings::kUpdateLatestFile, V, T, row::kDownloadPanel, row::kLatestFile, row::kLatestFile},
      {0, strings::kUpdateFileName, V, T, row::kDownloadPanel, row::kFileName, row::kFileName},
      {0, strings::kUpdateDownloadAsk, V, T, row::kDownloadPanel, row::kDownloadAsk, row::kDownloadAsk},
      {0, strings::kUpdateDownloading, V, T, row::kDownloadPanel, row::kDownloading, row::kDownloading},
      {Handler(&setup::OnDownloadAndFlash), strings::kUpdateDownloadOk, V, B, row::kDownloadPanel, row::kDownloadOk,
       row::kDownloadOk},
      {Handler(&setup::OnUpdateCancel), strings::kUpdateCancel, V, B, row::kDownloadPanel, row::kDownloadCancel,
       row::kDownloadCancel},
      // The result panel.
      {0, 0, V, P, row::kRoot, row::kResultPanel, row::kResultPanel},
      {0, strings::kUpdateNetworkTitle, V, T, row::kResultPanel, row::kResultTitle, row::kResultTitle},
      {0, strings::kUpdateResultOne, V, T, row::kResultPanel, row::kResultOne, row::kResultOne},
      {0, strings::kUpdateResultTwo, V, T, row::kResultPanel, row::kResultTwo, row::kResultTwo},
      {Handler(&setup::OnUpdateResultOk), strings::kUpdateOk, V, B, row::kResultPanel, row::kResultOk, row::kResultOk},
  };
  rows.insert(rows.end(), std::begin(tail), std::end(tail));
  ReleaseDialogTree(tree_.root);
  tree_ = BuildPageFromRows(rows, kind::kDialogRoot, {KindOf, true}, kStyles.table(), session_.host.Scale());
  if (tree_.root == nullptr) return;
  tree_.root->active = true;
  for (size_t i = 0; i < tree_.count; ++i) tree_.nodes[i].active = tree_.nodes[i].record != nullptr;
}

void InternetUpdate::SetUpFields() {
  // The account and password take as many characters as the link's login fields hold.
  for (auto [id, type] :
       {std::pair{row::kAccount, gui::ValueType::kText}, std::pair{row::kPassword, gui::ValueType::kPassword}}) {
    PageItemNode* f = FindLocal(tree_.root, id);
    if (f == nullptr || f->widget == nullptr) continue;
    base::Result<base::Buffer> empty = gui::TextValue(u"");
    if (!empty) continue;
    f->widget->SetData(std::make_unique<gui::TextLimits>(0, static_cast<uint16_t>(account_.size() - 1)));
    f->widget->SetValueType(type);
    f->widget->SetValue(empty.ReleaseValue());
  }
  // An octet from 0 to 255; the first of the address, the gateway and the name server at most 223.
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t i = 0; i < 4; ++i) {
      PageItemNode* f = FindLocal(tree_.root, OctetId(r, i));
      if (f == nullptr || f->widget == nullptr) continue;
      const int64_t most = i == 0 && r != 1 ? 223 : 255;
      f->widget->SetData(
          std::make_unique<gui::NumericLimits>(gui::ValueFormat::kSigned16, 0, most, 1, gui::DisplayBase::kUnsigned));
      f->widget->SetValueType(gui::ValueType::kI16);
      const int16_t value = static_cast<int16_t>(octets_[r * 4 + i]);
      base::Result<base::Buffer> bytes = base::Buffer::Allocate(sizeof value);
      if (!bytes) continue;
      std::memcpy(bytes->data(), &value, sizeof value);
      f->widget->SetValue(bytes.ReleaseValue());
    }
  }
}

void InternetUpdate::HideDialogPanel(uint32_t panel) {
  PageItemNode* node = FindLocal(tree_.root, panel);
  if (node != nullptr && node->view() != nullptr) node->view()->SetVisible(false);
}

void InternetUpdate::ShowDialogPanel(uint32_t panel, uint32_t focus) {
  PageItemNode* node = FindLocal(tree_.root, panel);
  if (node == nullptr || node->view() == nullptr) return;
  node->view()->SetVisible(true);
  node->view()->BringToFront();
  if (current_panel_ != panel && current_panel_ != 0) {
    if (PageItemNode* previous = FindLocal(tree_.root, current_panel_); previous != nullptr && previous->view()) {
      previous->view()->SetVisible(false);
      previous->view()->SendToBack();
    }
  }
  current_panel_ = panel;
  PageItemNode* target = FindLocal(tree_.root, focus);
  if (target != nullptr && target->view() != nullptr && target->record != nullptr) {
    session_.host.ShowPage(tree_.root, target->record);
    // Showing the page refreshes its items: the panels stay as they were chosen.
    for (uint32_t p : kPanels) {
      if (PageItemNode* n = FindLocal(tree_.root, p); n != nullptr && n->view() != nullptr) {
        n->view()->SetVisible(p == current_panel_);
      }
    }
  }
  engine::DebugLine(u"Internet update: panel %x\n", static_cast<uint64_t>(panel));
}

void InternetUpdate::ResetDialog() {
  MarkMode(Mode::kNone);
  for (uint32_t p : {row::kPppoePanel, row::kFixedPanel, row::kDownloadPanel, row::kResultPanel}) HideDialogPanel(p);
  current_panel_ = row::kModePanel;
}

// The dialog over the page to return to, with one panel and the focus on one of its items.
void InternetUpdate::ShowDialog(uint32_t panel, uint32_t focus) {
  ResetDialog();
  ShowDialogPanel(panel, focus);
}

void InternetUpdate::SetUpdateDialogText(uint32_t target, uint16_t source) {
  std::u16string text = Text(source);
  if (text.size() > kMostResultText) text.resize(kMostResultText);
  PageItemNode* node = FindLocal(tree_.root, target);
  if (node == nullptr || node->record == nullptr || !node->record->gui) return;
  StringSlot& slot = target == row::kResultOne ? line_one_ : line_two_;
  node->record->gui->string_id = slot.Set(session_.host, text);
  ShowDialogItem(*node, session_.host);
}

void InternetUpdate::MarkMode(Mode mode) {
  marked_ = mode;
  const std::pair<uint32_t, uint16_t> buttons[] = {
      {row::kDhcp, strings::kUpdateDhcp}, {row::kPppoe, strings::kUpdatePppoe}, {row::kFixed, strings::kUpdateFixedIp}};
  Mode which = Mode::kDhcp;
  for (const auto& [id, text] : buttons) {
    PageItemNode* node = FindLocal(tree_.root, id);
    const bool marked = which == mode;
    which = static_cast<Mode>(static_cast<uint8_t>(which) + 1);
    if (node == nullptr || node->record == nullptr || !node->record->gui) continue;
    // The marked mode says so in front of its name.
    node->record->gui->string_id = marked ? button_text_.Set(session_.host, u"\u00BB " + Text(text)) : text;
    ShowDialogItem(*node, session_.host);
  }
  if (mode != Mode::kNone) engine::DebugLine(u"Internet update: mode %d marked\n", static_cast<uint64_t>(mode));
}

void InternetUpdate::SetInternetButton(uint16_t source) {
  (void)session_.host.SetEngineString(strings::kInternetButton, Text(source));
  session_.flash.RefreshInternetButton();
}

void InternetUpdate::Open() {
  if (!EnsureNetworkStackEnabled()) return;
  running = this;
  if (SetupSession* visit = SetupSession::Current(); visit != nullptr && visit->items().context().behaviours) {
    ItemBehaviours& behaviours = *visit->items().context().behaviours;
    behaviours.Register(kind::kUpdateAccount, kFieldBehaviour);
    behaviours.Register(kind::kUpdatePassword, kFieldBehaviour);
    for (uint32_t k = kind::kUpdateOctetFirst; k <= kind::kUpdateOctetLast; ++k)
      behaviours.Register(k, kFieldBehaviour);
  }
  host_ = PreviewChannel() ? settings::kPreviewHost : settings::kReleaseHost;
  WipeAccount();
  octets_ = {};
  Build();
  if (tree_.root == nullptr) return;
  current_panel_ = 0;
  PageItemNode* dhcp = FindLocal(tree_.root, row::kDhcp);
  session_.host.ShowPage(tree_.root, dhcp != nullptr ? dhcp->record : nullptr);
  SetUpFields();
  ShowDialog(row::kModePanel, row::kDhcp);
  engine::DebugLine(u"Internet update: dialog open\n");
  if (connected_) FetchUpdateIndex();
}

bool InternetUpdate::EnsureNetworkStackEnabled() {
  std::array<uint8_t, kStackBytes> stack{};
  uint64_t stack_size = stack.size();
  uint32_t stack_attributes = kStackAttributes;
  const bool stack_read = uefi::Runtime().GetVariable(kNetworkStackName, &kNetworkStackGuid, &stack_attributes,
                                                      &stack_size, stack.data()) == 0;
  if (!stack_read) {
    stack_size = stack.size();
    stack_attributes = kStackAttributes;
  }
  base::Result<base::Buffer> setup_bytes = base::Buffer::Allocate(kMostSetupBytes);
  if (!setup_bytes) return false;
  uint64_t setup_size = setup_bytes->size();
  uint32_t setup_attributes = kStackAttributes;
  const bool setup_read = uefi::Runtime().GetVariable(kSetupVariableName, &kSetupVariableGuid, &setup_attributes,
                                                      &setup_size, setup_bytes->data()) == 0 &&
                          setup_size > kStackSetupByte;
  const uint8_t* setup = setup_bytes->data();
  // A board whose setup variable lacks the two bytes leaves the stack to NetworkStackVar alone.
  const bool enabled = stack_read && stack_size >= 1 && stack[0] == 1 &&
                       (!setup_read || setup[kStackSetupByte] == kStackSetupOn || setup[kStackGateByte] != 1);
  if (enabled) return true;
  engine::DebugLine(u"Internet update: the network stack is off\n");
  uint8_t answer = message_box::kAnswerCancel;
  (void)session_.popups.ShowMessageBoxIds(strings::kUpdateStackTitle, strings::kUpdateStackQuestion,
                                          message_box::kYesNo, &answer);
  if (answer != message_box::kAnswerOk) return false;
  stack[0] = 1;
  uefi::EfiStatus written =
      uefi::Runtime().SetVariable(kNetworkStackName, &kNetworkStackGuid, stack_attributes, stack_size, stack.data());
  if (written == 0 && setup_read) {
    setup_bytes->data()[kStackSetupByte] = kStackSetupOn;
    written = uefi::Runtime().SetVariable(kSetupVariableName, &kSetupVariableGuid, setup_attributes, setup_size,
                                          setup_bytes->data());
  }
  if (written == 0) {
    const uint8_t asked = 1;
    written =
        uefi::Runtime().SetVariable(kEnterQvUpdateName, &kEnterQvUpdateGuid, kVariableAttributes, sizeof asked, &asked);
  }
  if (written != 0) {
    // Half the settings would leave a board that neither restarts into the tool nor has its network: stop here.
    engine::DebugLine(u"Internet update: the network stack could not be turned on: %r\n", written);
    return false;
  }
  engine::DebugLine(u"Internet update: network stack on, restarting into the flash tool\n");
  uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr);
  return false;
}

void InternetUpdate::OnModeItem(Mode mode) {
  if (tree_.root == nullptr) return;
  if (marked_ != mode) {
    MarkMode(mode);
    return;
  }
  MarkMode(Mode::kNone);
  mode_ = mode;
  switch (mode) {
    case Mode::kDhcp:
      if (InstallUpdateClientProtocols()) ConnectUpdateNetwork();
      return;
    case Mode::kPppoe:
      ShowDialogPanel(row::kPppoePanel, row::kAccount);
      return;
    case Mode::kFixed:
      ShowDialogPanel(row::kFixedPanel, OctetId(0, 0));
      return;
    case Mode::kNone:
      return;
  }
}

void InternetUpdate::OnModeNext() {
  if (marked_ != Mode::kNone) OnModeItem(marked_);
}

void InternetUpdate::OnPanelBack() { ShowDialogPanel(row::kModePanel, row::kDhcp); }

void InternetUpdate::TakeText(uint32_t field, std::u16string_view text) {
  std::array<char16_t, 41>& target = field == kind::kUpdateAccount ? account_ : password_;
  Wipe(target);
  const size_t n = std::min(text.size(), target.size() - 1);
  std::copy_n(text.begin(), n, target.begin());
}

void InternetUpdate::TakeOctet(uint32_t field, uint64_t value) {
  if (field < kind::kUpdateOctetFirst || field > kind::kUpdateOctetLast) return;
  octets_[field - kind::kUpdateOctetFirst] = static_cast<uint16_t>(std::min<uint64_t>(value, 255));
}

void InternetUpdate::OnSettingsOk() {
  // Enter in each field hands its text or number over.
  auto enter = [this](uint32_t id) {
    PageItemNode* f = FindLocal(tree_.root, id);
    if (f == nullptr || f->widget == nullptr) return;
    gui::Ref<gui::Widget> keep(f->widget);
    f->widget->OnKey(gui::key::kEnter);
  };
  if (mode_ == Mode::kPppoe) {
    enter(row::kAccount);
    enter(row::kPassword);
    if (InstallUpdateClientProtocols()) ConnectUpdateNetwork();
    WipeAccount();
    // The password box forgets what was typed: its buffers are wiped as it takes an empty text.
    if (PageItemNode* f = FindLocal(tree_.root, row::kPassword); f != nullptr && f->widget != nullptr) {
      if (base::Result<base::Buffer> empty = gui::TextValue(u"")) f->widget->SetValue(empty.ReleaseValue());
    }
    return;
  }
  if (mode_ != Mode::kFixed) return;
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t i = 0; i < 4; ++i) enter(OctetId(r, i));
  }
  if (!InstallUpdateClientProtocols()) return;
  base::Result<uefi::HandleBuffer> marked = uefi::LocateHandles(uefi::Ip4Config::kGuid);
  if (!marked || marked->handles().empty()) {
    engine::DebugLine(u"Internet update: no controller takes a fixed address\n");
    return;
  }
  handle_index_ = 0;
  ConnectUpdateNetwork();
  if (!connected_ && marked->handles().size() == 2 && current_panel_ == row::kFixedPanel) {
    handle_index_ = 1;
    ConnectUpdateNetwork();
  }
}

bool InternetUpdate::InstallUpdateClientProtocols() {
  // The driver put the five protocols on one handle when it started; they are taken again for every attempt,
  // which changes nothing.
  base::Result<uefi::HandleBuffer> handles = uefi::LocateHandles(protocols::QuorDnsProtocol::kGuid);
  if (!handles || handles->handles().empty()) {
    engine::DebugLine(u"Internet update: the update client is missing\n");
    DisconnectUpdateNetwork(Reason::kLinkFailed);
    return false;
  }
  const uefi::Handle handle = handles->handles()[0];
  auto cable = uefi::HandleProtocol<protocols::QuorCableProtocol>(handle);
  auto pppoe = uefi::HandleProtocol<protocols::QuorPppoeProtocol>(handle);
  auto dns = uefi::HandleProtocol<protocols::QuorDnsProtocol>(handle);
  auto http = uefi::HandleProtocol<protocols::QuorHttpProtocol>(handle);
  auto download = uefi::HandleProtocol<protocols::QuorDownloadProtocol>(handle);
  if (!cable || !pppoe || !dns || !http || !download) {
    engine::DebugLine(u"Internet update: the update client is incomplete\n");
    DisconnectUpdateNetwork(Reason::kLinkFailed);
    return false;
  }
  cable_ = *cable;
  pppoe_ = *pppoe;
  dns_ = *dns;
  http_ = *http;
  download_ = *download;
  return true;
}

void InternetUpdate::ReleaseRoutes() {
  if (leased_routes_ && ip_config_.RouteTable != nullptr) uefi::PoolFree(ip_config_.RouteTable);
  leased_routes_ = false;
  ip_config_ = {};
}

bool InternetUpdate::LinkByDhcp() {
  Handles handles;
  if (cable_->DeviceHandle(cable_, &handles.count, &handles.handles) != 0 || handles.count == 0) return false;
  ReleaseRoutes();
  handle_index_ = 0;
  uefi::EfiStatus status = cable_->Start(cable_, handles.at(0), &ip_config_);
  if (status != 0 && handles.count == 2) {
    ReleaseRoutes();
    handle_index_ = 1;
    status = cable_->Start(cable_, handles.at(1), &ip_config_);
  }
  if (status != 0) {
    ReleaseRoutes();
    return false;
  }
  leased_routes_ = ip_config_.RouteTable != nullptr;
  std::memcpy(station_.data(), ip_config_.StationAddress.Addr, 4);
  std::memcpy(mask_.data(), ip_config_.SubnetMask.Addr, 4);
  (void)http_->StrToIpv4(settings::kReplacementDns, dns_server_.data());
  return true;
}

bool InternetUpdate::LinkByPppoe() {
  Handles handles;
  if (pppoe_->DeviceHandle(pppoe_, &handles.count, &handles.handles) != 0 || handles.count == 0) {
    DisconnectUpdateNetwork(Reason::kLinkFailed);
    return false;
  }
  for (size_t index = 0; index < handles.count && index < 2; ++index) {
    handle_index_ = index;
    protocols::PppoeConfigData config{};
    for (size_t i = 0; i < 40 && account_[i] != 0; ++i) config.LoginName[i] = static_cast<char>(account_[i]);
    for (size_t i = 0; i < 40 && password_[i] != 0; ++i) config.LoginPassword[i] = static_cast<char>(password_[i]);
    protocols::PppoeService* service = nullptr;
    enum class Step : uint8_t { kInit, kDiscovery, kSession } step = Step::kInit;
    uefi::EfiStatus status = pppoe_->PppoeInit(pppoe_, handles.at(index), &service, &config);
    if (status == 0) {
      step = Step::kDiscovery;
      status = pppoe_->Discovery(pppoe_, service);
    }
    if (status == 0) {
      step = Step::kSession;
      status = pppoe_->Session(pppoe_, service, station_.data(), dns_server_.data());
    }
    Wipe(std::span<char>(config.LoginName));
    Wipe(std::span<char>(config.LoginPassword));
    if (status == 0) {
      session_link_ = service;
      mask_ = {255, 255, 255, 255};
      return true;
    }
    engine::DebugLine(u"Internet update: PPPoE step %d failed: %r\n", static_cast<uint64_t>(step), status);
    // A failed attempt leaves nothing open: the link's MNP child is reset and the link released.
    if (service != nullptr) {
      const auto* head = reinterpret_cast<const PppoeServiceHead*>(service);
      if (step == Step::kDiscovery && head->mnp != nullptr) (void)head->mnp->Configure(head->mnp, nullptr);
      (void)pppoe_->Stop(pppoe_, service);
    }
    if (handles.count == 2 && index == 0) continue;
    DisconnectUpdateNetwork(step == Step::kInit || (step == Step::kDiscovery && index == 0) ? Reason::kLinkFailed
                                                                                            : Reason::kServiceFailed);
    return false;
  }
  DisconnectUpdateNetwork(Reason::kLinkFailed);
  return false;
}

void InternetUpdate::ConnectUpdateNetwork() {
  if (cable_ == nullptr || http_ == nullptr || dns_ == nullptr) return;
  const uefi::Ip4IpConfigData* routes = nullptr;
  switch (mode_) {
    case Mode::kDhcp:
      if (!LinkByDhcp()) {
        DisconnectUpdateNetwork(Reason::kLinkFailed);
        return;
      }
      routes = &ip_config_;
      break;
    case Mode::kPppoe:
      if (!LinkByPppoe()) return;
      break;
    case Mode::kFixed: {
      auto address = [this](uint32_t r, std::array<uint8_t, 4>& out) {
        std::array<char16_t, 20> text{};
        size_t at = 0;
        for (uint32_t i = 0; i < 4; ++i) {
          const uint16_t v = octets_[r * 4 + i];
          if (v >= 100) text[at++] = static_cast<char16_t>(u'0' + v / 100);
          if (v >= 10) text[at++] = static_cast<char16_t>(u'0' + v / 10 % 10);
          text[at++] = static_cast<char16_t>(u'0' + v % 10);
          if (i < 3) text[at++] = u'.';
        }
        return http_->StrToIpv4(text.data(), out.data()) == 0;
      };
      if (!address(0, station_) || !address(1, mask_) || !address(2, gateway_) || !address(3, dns_server_)) {
        DisconnectUpdateNetwork(Reason::kLinkFailed);
        return;
      }
      ReleaseRoutes();
      std::memcpy(ip_config_.StationAddress.Addr, station_.data(), 4);
      std::memcpy(ip_config_.SubnetMask.Addr, mask_.data(), 4);
      fixed_route_ = {};
      std::memcpy(fixed_route_.GatewayAddress.Addr, gateway_.data(), 4);
      ip_config_.RouteTableSize = 1;
      ip_config_.RouteTable = &fixed_route_;
      routes = &ip_config_;
      break;
    }
    case Mode::kNone:
      return;
  }
  engine::DebugLine(u"Internet update: link up, station %d.%d.%d.%d\n", static_cast<uint64_t>(station_[0]),
                    static_cast<uint64_t>(station_[1]), static_cast<uint64_t>(station_[2]),
                    static_cast<uint64_t>(station_[3]));

  // The name of the update server.
  {
    Handles handles;
    if (dns_->DnsDeviceHandle(dns_, &handles.count, &handles.handles) != 0 || handles.count == 0) {
      DisconnectUpdateNetwork(Reason::kServiceFailed);
      return;
    }
    uefi::EfiStatus status = 0;
    for (size_t attempt = 0;; ++attempt) {
      protocols::DnsContext* context = nullptr;
      status = dns_->DnsInit(dns_, &context, mask_.data());
      if (status == 0) {
        std::memcpy(context->ServerAddress, dns_server_.data(), 4);
        std::memcpy(context->StationAddress, station_.data(), 4);
        status = dns_->DnsConnect(dns_, handles.at(handle_index_), routes, context);
        if (status == 0) status = dns_->GetIpByName(dns_, context, host_);
      }
      if (status != kTimeout || attempt >= kMostLookupRetries) break;
      // A name server that does not answer gives way to the replacement.
      (void)http_->StrToIpv4(settings::kReplacementDns, dns_server_.data());
    }
    if (status != 0) {
      engine::DebugLine(u"Internet update: the update server's name was not found: %r\n", status);
      if (mode_ == Mode::kFixed) return;  // the fixed address panel stays for another try
      DisconnectUpdateNetwork(Reason::kServiceFailed);
      return;
    }
  }

  // The connection to the update server.
  Handles handles;
  if (http_->DeviceHandle(http_, &handles.count, &handles.handles) != 0 || handles.count == 0) {
    DisconnectUpdateNetwork(Reason::kServiceFailed);
    return;
  }
  protocols::HttpContext* context = nullptr;
  uefi::EfiStatus status = http_->HttpInit(http_, &context, station_.data(), mask_.data());
  if (status == 0) status = http_->HttpConnect(http_, handles.at(handle_index_), routes, context);
  if (status != 0) {
    engine::DebugLine(u"Internet update: no connection to the update server: %r\n", status);
    DisconnectUpdateNetwork(Reason::kServiceFailed);
    return;
  }
  http_context_ = context;
  http_->Context = context;
  download_->Context = context;
  connected_ = true;
  connected_mode_ = mode_;
  FetchUpdateIndex();
}

void InternetUpdate::FetchUpdateIndex() {
  if (http_ == nullptr || http_context_ == nullptr) return;
  char path[128] = "/Quor/updates";
  std::strncat(path, PreviewChannel() ? "/preview/" : "/release/", sizeof path - std::strlen(path) - 1);
  std::strncat(path, settings::kBoardModel, sizeof path - std::strlen(path) - 1);
  std::strncat(path, ".idx", sizeof path - std::strlen(path) - 1);
  const uefi::EfiStatus fetched = http_->GetIdx(http_, http_context_, host_, path);
  // An index without a release is no index.
  if (fetched != 0 || http_context_->IndexCount == 0 || http_context_->Index == nullptr) {
    engine::DebugLine(u"Internet update: no index: %r\n", fetched);
    DisconnectUpdateNetwork(Reason::kNoIndex);
    return;
  }
  SetInternetButton(strings::kInternetOnline);
  const protocols::UpdateIndexEntry& newest = http_context_->Index[0];
  const uint64_t running_version = RunningVersion();
  engine::DebugLine(u"Internet update: newest release %ld, running %ld\n", newest.Version, running_version);
  if (newest.Version <= running_version) {
    DisconnectUpdateNetwork(Reason::kUpToDate);
    return;
  }
  std::u16string path16;
  for (const char16_t* p = newest.RomPath; p != nullptr && *p != 0 && path16.size() <= kMostDownloadPath; ++p) {
    path16 += *p;
  }
  path16 += u'/';
  std::u16string name;
  for (const char16_t* p = newest.Name; p != nullptr && *p != 0 && name.size() <= kMostDownloadPath; ++p) name += *p;
  path16 += name;
  if (name.empty() || path16.size() > kMostDownloadPath) {
    engine::DebugLine(u"Internet update: the release's path is too long\n");
    DisconnectUpdateNetwork(Reason::kNoIndex);
    return;
  }
  Wipe(download_path_);
  std::copy(path16.begin(), path16.end(), download_path_.begin());
  if (PageItemNode* node = FindLocal(tree_.root, row::kFileName);
      node != nullptr && node->record && node->record->gui) {
    node->record->gui->string_id = file_name_.Set(session_.host, name);
    ShowDialogItem(*node, session_.host);
  }
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
  ShowDialog(row::kDownloadPanel, row::kDownloadOk);
  if (PageItemNode* line = FindLocal(tree_.root, row::kDownloading); line != nullptr && line->view() != nullptr) {
    line->view()->SetVisible(false);
  }
}

void InternetUpdate::OnDownloadAndFlash() {
  if (download_ == nullptr || download_->Context == nullptr) return;
  if (PageItemNode* line = FindLocal(tree_.root, row::kDownloading); line != nullptr && line->view() != nullptr) {
    line->view()->SetVisible(true);
  }
  RunOnePass();
  char path[kMostDownloadPath + 1] = {};
  for (size_t i = 0; i < kMostDownloadPath && download_path_[i] != 0; ++i) {
    const char16_t c = download_path_[i] == u'\\' ? u'/' : download_path_[i];
    path[i] = c < 0x80 ? static_cast<char>(c) : '_';
  }
  void* image = nullptr;
  uint64_t size = 0;
  uefi::EfiStatus status = base::kNotReady.raw();
  uint64_t ticks = 0;
  if (ShowDownloadProgress(true)) {
    engine::DebugLine(u"Internet update: downloading %a\n", path);
    const uint64_t start = uefi::Hardware().ReadTimeStampCounter();
    status = download_->DownloadFile(download_, host_, path, 1, 1, &image, &size);
    ticks = uefi::Hardware().ReadTimeStampCounter() - start;
    (void)ShowDownloadProgress(false);
  }
  if (status != 0 || image == nullptr || size == 0) {
    engine::DebugLine(u"Internet update: the download failed: %r\n", status);
    DisconnectUpdateNetwork(Reason::kDownloadFailed);
    return;
  }
  engine::DebugLine(u"Internet update: downloaded %ld bytes in %ld ticks\n", size, ticks);
  session_.flash.FlashDownloadedImage(base::Bytes(static_cast<const uint8_t*>(image), size));
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
}

bool InternetUpdate::ShowDownloadProgress(bool open) {
  base::Result<protocols::PostServicesProtocol*> services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (!services || (*services)->ProgressBox == nullptr) return false;
  const std::u16string title = Text(strings::kUpdateProgressTitle);
  const std::u16string text = Text(strings::kUpdateProgressText);
  uint8_t result = 0;
  if (open) {
    if (progress_open_) return true;
    (void)(*services)->ProgressBox(static_cast<uint8_t>(ProgressAction::kOpen), title.c_str(), text.c_str(), nullptr, 0,
                                   nullptr, &result);
    percentage_ = 0;
    uefi::BootServices& bs = uefi::Boot();
    if (bs.CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, ProgressTick, nullptr,
                       &progress_timer_) != 0) {
      progress_timer_ = nullptr;
    } else if (bs.SetTimer(progress_timer_, uefi::TimerDelay::kPeriodic, kProgressPeriod) != 0) {
      (void)bs.CloseEvent(progress_timer_);
      progress_timer_ = nullptr;
    }
    progress_open_ = true;
    return true;
  }
  if (!progress_open_) return false;
  // The timer goes first: nothing paints the box once it is closed.
  if (progress_timer_ != nullptr) (void)uefi::Boot().CloseEvent(progress_timer_);
  progress_timer_ = nullptr;
  progress_open_ = false;
  (void)(*services)->ProgressBox(static_cast<uint8_t>(ProgressAction::kClose), title.c_str(), text.c_str(), nullptr, 0,
                                 nullptr, &result);
  return true;
}

void InternetUpdate::OnProgressTick() {
  if (!progress_open_ || painting_ || download_ == nullptr || download_->GetProgress == nullptr) return;
  uint64_t expected = 0;
  uint64_t received = 0;
  (void)download_->GetProgress(download_, &expected, &received);
  if (expected == 0) return;
  const uint64_t percentage = std::min<uint64_t>(received / (expected / 100 + 1), 100);
  if (percentage == percentage_) return;
  percentage_ = percentage;
  painting_ = true;
  session_.popups.PaintProgress(percentage);
  PaintOnly();
  painting_ = false;
  engine::DebugLine(u"Internet update: progress %d%%\n", percentage);
}

void InternetUpdate::PaintOnly() {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  visit->gui().deferred().RunPending();
  visit->gui().display().RunRepaintStage();
  visit->gui().display().RunFlushStage();
}

void InternetUpdate::RunOnePass() {
  gui::Application& app = session_.host.App();
  app.set_single_round(true);
  app.RunModalLoop();
  app.set_single_round(false);
}

void InternetUpdate::StopLink(Mode mode) {
  if (http_ != nullptr && http_context_ != nullptr) (void)http_->Disconnect(http_, http_context_);
  if (mode == Mode::kDhcp && cable_ != nullptr) (void)cable_->Stop(cable_);
  if (mode == Mode::kPppoe && pppoe_ != nullptr && session_link_ != nullptr) {
    (void)pppoe_->Stop(pppoe_, session_link_);
  }
  session_link_ = nullptr;
  ReleaseRoutes();
}

void InternetUpdate::DisconnectUpdateNetwork(Reason reason) {
  engine::DebugLine(u"Internet update: attempt ended, reason %d\n", static_cast<uint64_t>(reason));
  const bool link_failure = reason == Reason::kLinkFailed || reason == Reason::kServiceFailed;
  SetUpdateDialogText(row::kResultOne, link_failure                  ? strings::kUpdateConnectionFailed
                                       : reason == Reason::kUpToDate ? strings::kUpdateSmile
                                                                     : strings::kUpdateFileNotFound);
  SetUpdateDialogText(row::kResultTwo, link_failure                  ? strings::kUpdateCheckNetwork
                                       : reason == Reason::kUpToDate ? strings::kUpdateUpToDate
                                                                     : strings::kUpdateServerFailed);
  if (reason == Reason::kServiceFailed || reason == Reason::kNoIndex || reason == Reason::kDownloadFailed) {
    StopLink(connected_ ? connected_mode_ : mode_);
    if (connected_) SetInternetButton(strings::kInternetOffline);
    connected_ = false;
    http_context_ = nullptr;
    if (http_ != nullptr) http_->Context = nullptr;
    if (download_ != nullptr) download_->Context = nullptr;
  }
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
  ShowDialog(row::kResultPanel, row::kResultOk);
}

void InternetUpdate::OnCancel() {
  WipeAccount();
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
}

void InternetUpdate::OnResultOk() {
  current_panel_ = row::kModePanel;
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
}

namespace {
template <void (InternetUpdate::*kMember)()>
uint64_t Forward(uint64_t record) {
  if (record == ~uint64_t{0}) return 0;
  if (InternetUpdate* dialog = InternetUpdate::Current()) (dialog->*kMember)();
  return 0;
}
uint64_t ForwardMode(uint64_t record, InternetUpdate::Mode mode) {
  if (record == ~uint64_t{0}) return 0;
  if (InternetUpdate* dialog = InternetUpdate::Current()) dialog->OnModeItem(mode);
  return 0;
}
}  // namespace

uint64_t OnCableModeItem(uint64_t record, uint64_t) { return ForwardMode(record, InternetUpdate::Mode::kDhcp); }
uint64_t OnPppoeModeItem(uint64_t record, uint64_t) { return ForwardMode(record, InternetUpdate::Mode::kPppoe); }
uint64_t OnStaticModeItem(uint64_t record, uint64_t) { return ForwardMode(record, InternetUpdate::Mode::kFixed); }
uint64_t OnNetworkModeEnter(uint64_t record, uint64_t) { return Forward<&InternetUpdate::OnModeNext>(record); }
uint64_t OnNetworkSettingsOk(uint64_t record, uint64_t) { return Forward<&InternetUpdate::OnSettingsOk>(record); }
uint64_t OnNetworkPanelBack(uint64_t record, uint64_t) { return Forward<&InternetUpdate::OnPanelBack>(record); }
uint64_t OnDownloadAndFlash(uint64_t record, uint64_t) { return Forward<&InternetUpdate::OnDownloadAndFlash>(record); }
uint64_t OnUpdateCancel(uint64_t record, uint64_t) { return Forward<&InternetUpdate::OnCancel>(record); }
uint64_t OnUpdateResultOk(uint64_t record, uint64_t) { return Forward<&InternetUpdate::OnResultOk>(record); }

}  // namespace setup
