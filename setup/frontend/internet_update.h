// The flash tool's update over the internet: a dialog asks how the board reaches the network (DHCP, PPPoE with an
// account, or fixed addresses), brings the link up through the update client's protocols, fetches this board's
// update index, compares the newest release with the running firmware and, when asked, downloads it with a progress
// box and hands it to the flash tool, which checks and flashes it as it does a capsule from a drive. Before that the
// platform's network stack must be on; when it is off the dialog offers to turn it on and restart into the tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocols/quor_cable.h"
#include "protocols/quor_dns.h"
#include "protocols/quor_download.h"
#include "protocols/quor_http.h"
#include "protocols/quor_pppoe.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace setup {

class DialogSession;

namespace kind {
inline constexpr uint32_t kUpdateAccount = 0x10039;
inline constexpr uint32_t kUpdatePassword = 0x1003A;
// The sixteen octet boxes, four for each of the address, the mask, the gateway and the name server.
inline constexpr uint32_t kUpdateOctetFirst = 0x1003B;
inline constexpr uint32_t kUpdateOctetLast = 0x1004A;
}  // namespace kind

// The variables that the dialog reads and writes.
inline constexpr uefi::Guid kFtmActiveFlagGuid = uefi::MakeGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");
inline constexpr const char16_t* kFtmActiveFlagName = u"FTMActiveFlag";
inline constexpr uefi::Guid kNetworkStackGuid = uefi::MakeGuid("D1405D16-7AFC-4695-BB12-41459D3695A2");
inline constexpr const char16_t* kNetworkStackName = u"NetworkStackVar";

class InternetUpdate {
 public:
  explicit InternetUpdate(DialogSession& session) : session_(session) {}
  ~InternetUpdate();
  InternetUpdate(const InternetUpdate&) = delete;
  InternetUpdate& operator=(const InternetUpdate&) = delete;

  // The running visit's dialog; null outside a visit.
  static InternetUpdate* Current();

  // The internet button of the flash tool: the dialog over the tool, or the question about the network stack.
  void Open();
  // True when the platform's network stack is on. Otherwise asks whether to turn it on; Yes writes the variables
  // and restarts into the flash tool, and returns only when a write failed.
  bool EnsureNetworkStackEnabled();

  enum class Mode : uint8_t { kNone, kDhcp, kPppoe, kFixed };
  // A mode's button marks it; a second activation, or Next with a mode marked, goes on with it.
  void OnModeItem(Mode mode);
  void OnModeNext();
  void OnSettingsOk();
  void OnPanelBack();
  void OnDownloadAndFlash();
  void OnCancel();
  void OnResultOk();

  // What a field reported on Enter: the account or password text, or the number of an octet box.
  void TakeText(uint32_t kind, std::u16string_view text);
  void TakeOctet(uint32_t kind, uint64_t value);

  // The progress timer: reads the download's counters and paints the progress box; nothing else runs.
  void OnProgressTick();

  // Why an attempt ended: the result panel's lines and whether the link is stopped.
  enum class Reason : uint8_t { kLinkFailed, kServiceFailed, kNoIndex, kDownloadFailed, kUpToDate };

 private:
  void Build();
  void SetUpFields();
  void ShowDialog(uint32_t panel, uint32_t focus);
  void ShowDialogPanel(uint32_t panel, uint32_t focus);
  void HideDialogPanel(uint32_t panel);
  void ResetDialog();
  void SetUpdateDialogText(uint32_t target, uint16_t source);
  void MarkMode(Mode mode);

  bool InstallUpdateClientProtocols();
  void ConnectUpdateNetwork();
  bool LinkByDhcp();
  bool LinkByPppoe();
  void FetchUpdateIndex();
  void DisconnectUpdateNetwork(Reason reason);
  void StopLink(Mode mode);
  void ReleaseRoutes();
  void SetInternetButton(uint16_t source);
  bool ShowDownloadProgress(bool open);
  void PaintOnly();
  void RunOnePass();
  void WipeAccount();
  std::u16string Text(uint16_t id);

  DialogSession& session_;
  PageTree tree_;
  uint32_t current_panel_ = 0;
  Mode marked_ = Mode::kNone;
  Mode mode_ = Mode::kNone;
  size_t handle_index_ = 0;
  bool connected_ = false;
  Mode connected_mode_ = Mode::kNone;
  const char* host_ = nullptr;

  // The account and password as typed: 40 characters and a terminator, wiped once the link has them.
  std::array<char16_t, 41> account_{};
  std::array<char16_t, 41> password_{};
  std::array<uint16_t, 16> octets_{};

  // The client's protocols and what the attempt made with them.
  protocols::QuorCableProtocol* cable_ = nullptr;
  protocols::QuorPppoeProtocol* pppoe_ = nullptr;
  protocols::QuorDnsProtocol* dns_ = nullptr;
  protocols::QuorHttpProtocol* http_ = nullptr;
  protocols::QuorDownloadProtocol* download_ = nullptr;
  protocols::PppoeService* session_link_ = nullptr;
  protocols::HttpContext* http_context_ = nullptr;
  uefi::Ip4IpConfigData ip_config_{};
  uefi::Ip4RouteTable fixed_route_{};
  bool leased_routes_ = false;  // the route table is the DHCP link's pool memory
  std::array<uint8_t, 4> station_{}, mask_{}, gateway_{}, dns_server_{};

  std::array<char16_t, 101> download_path_{};
  StringSlot file_name_, line_one_, line_two_, button_text_;

  // The progress box while a download runs.
  bool progress_open_ = false;
  uefi::Event progress_timer_ = nullptr;
  uint64_t percentage_ = 0;
  bool painting_ = false;
};

// Row handlers.
uint64_t OnCableModeItem(uint64_t record, uint64_t detail);
uint64_t OnPppoeModeItem(uint64_t record, uint64_t detail);
uint64_t OnStaticModeItem(uint64_t record, uint64_t detail);
uint64_t OnNetworkModeEnter(uint64_t record, uint64_t detail);
uint64_t OnNetworkSettingsOk(uint64_t record, uint64_t detail);
uint64_t OnNetworkPanelBack(uint64_t record, uint64_t detail);
uint64_t OnDownloadAndFlash(uint64_t record, uint64_t detail);
uint64_t OnUpdateCancel(uint64_t record, uint64_t detail);
uint64_t OnUpdateResultOk(uint64_t record, uint64_t detail);

}  // namespace setup
