#include "engine/driver_health/driver_health.h"

#include <cstring>

#include "base/ucs2.h"
#include "engine/boot/device_path_text.h"
#include "engine/core/engine.h"
#include "engine/support/format_string.h"
#include "engine/support/pool.h"
#include "protocols/post_services.h"
#include "resources/strings/string_ids.h"
#include "uefi/component_name.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/form_browser.h"

namespace engine {
namespace {

using uefi::HealthStatus;

constexpr uint32_t kBootServiceAccess = 0x2;
constexpr uint8_t kOkBox = 1;
constexpr uint8_t kYesNoBox = 2;
constexpr uint8_t kFirstButton = 0;
constexpr uint32_t kConfigurationPageFlag = 0x1;
constexpr size_t kLanguageChars = 32;
constexpr size_t kHandleLineChars = 64;

constexpr const char16_t* kStatusTexts[uefi::kHealthStatusCount] = {
    u"Healthy", u"Repair Required", u"Configuration Required", u"Failed", u"Reconnect Required", u"Reboot Required",
};

// The first language of a Component Name 2 list, up to its first ';'.
void FirstLanguage(const char* list, char (&out)[kLanguageChars]) {
  size_t i = 0;
  for (; list != nullptr && list[i] != 0 && list[i] != ';' && i + 1 < kLanguageChars; ++i) out[i] = list[i];
  out[i] = 0;
}

base::Result<uefi::HandleBuffer> HealthHandles() { return uefi::LocateHandles<uefi::DriverHealth>(); }

base::Result<base::Text> Join(const char16_t* name, const char16_t* status) {
  const size_t length = base::Ucs2Length(name) + 5 + (status != nullptr ? base::Ucs2Length(status) : 0);
  base::Text line = TRY(base::Text::WithLength(length));
  if (status != nullptr && status[0] != 0) {
    FormatString(std::span<char16_t>(line.data(), length + 1), u"%s     %s", name, status);
  } else {
    FormatString(std::span<char16_t>(line.data(), length + 1), u"%s", name);
  }
  line.TrimAtTerminator();
  return line;
}

// The status for the line: nothing when it cannot be read or lies outside the table.
const char16_t* StatusOrNothing(uefi::EfiStatus read, HealthStatus status) {
  if (read != 0) return nullptr;
  const char16_t* text = DriverHealthStatusText(status);
  return text[0] != 0 ? text : nullptr;
}

protocols::PostServicesProtocol* PostServices() {
  base::Result<protocols::PostServicesProtocol*> services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  return services.ok() ? *services : nullptr;
}

uint8_t AskFirstButton(Engine& engine, uint16_t text_id) {
  protocols::PostServicesProtocol* services = PostServices();
  if (services == nullptr) return 1;
  base::Result<base::Text> title = engine.strings().GetHiiString(kEngineStrings, strings::kDriverHealthTitle);
  base::Result<base::Text> text = engine.strings().GetHiiString(kEngineStrings, text_id);
  if (!title.ok() || !text.ok()) return 1;
  uint8_t answer = 1;
  if (services->MessageBox(title->c_str(), text->c_str(), kYesNoBox, &answer) != 0) return 1;
  return answer;
}

// Points the line's control at the driver's configuration form, so that choosing it opens that form.
void LinkConfigurationForm(Engine& engine, SetupControl* control, uefi::HiiHandle form) {
  if (control == nullptr || !engine.has_tables()) return;
  FormTables& tables = engine.tables();
  for (uint32_t i = 0; i < tables.page_count(); ++i) {
    base::Result<SetupPage*> page = tables.GetPageRecord(i);
    if (!page.ok() || (*page)->hii_handle != reinterpret_cast<uint64_t>(form)) continue;
    control->destination_page = static_cast<uint16_t>(i);
    (*page)->flags &= ~kConfigurationPageFlag;
    (*page)->parent_index = control->page_index;
    return;
  }
}

constexpr int kDeepestControllerTree = 8;

// The Driver Health of a driver that has the handle open as its controller or child, directly or through the
// controllers above it; null when none has.
uefi::DriverHealth* HealthDriverOf(uefi::Handle handle, int depth) {
  if (depth > kDeepestControllerTree) return nullptr;
  uefi::Guid** protocols = nullptr;
  uint64_t protocol_count = 0;
  if (uefi::Boot().ProtocolsPerHandle(handle, &protocols, &protocol_count) != 0) return nullptr;
  uefi::DriverHealth* found = nullptr;
  for (uint64_t p = 0; p < protocol_count && found == nullptr; ++p) {
    uefi::OpenProtocolInformationEntry* entries = nullptr;
    uint64_t count = 0;
    if (uefi::Boot().OpenProtocolInformation(handle, protocols[p], &entries, &count) != 0) continue;
    for (uint64_t e = 0; e < count && found == nullptr; ++e) {
      if ((entries[e].Attributes & (uefi::kOpenByDriver | uefi::kOpenByChildController)) == 0) continue;
      base::Result<uefi::DriverHealth*> health = uefi::HandleProtocol<uefi::DriverHealth>(entries[e].AgentHandle);
      if (health.ok()) {
        found = *health;
      } else if ((entries[e].Attributes & uefi::kOpenByChildController) != 0 && entries[e].ControllerHandle != handle) {
        found = HealthDriverOf(entries[e].ControllerHandle, depth + 1);
      }
    }
    if (entries != nullptr) uefi::PoolFree(entries);
  }
  uefi::PoolFree(protocols);
  return found;
}

}  // namespace

base::Status RepairDeviceDriver(const uefi::DevicePathNode* path) {
  if (path == nullptr) return base::kUnsupported;
  auto* remaining = const_cast<uefi::DevicePathNode*>(path);
  uefi::Handle device = nullptr;
  if (uefi::Boot().LocateDevicePath(&uefi::DevicePathNode::kGuid, &remaining, &device) != 0) return base::kUnsupported;
  uefi::DriverHealth* health = HealthDriverOf(device, 0);
  if (health == nullptr || !uefi::LocateProtocol<uefi::FormBrowser2>().ok()) return base::kUnsupported;
  HealthStatus status = HealthStatus::kHealthy;
  if (health->GetHealthStatus(health, device, nullptr, &status, nullptr, nullptr) != 0) return base::kUnsupported;
  if (status == HealthStatus::kRepairRequired && health->Repair(health, device, nullptr, nullptr) != 0) {
    return base::kUnsupported;
  }
  if (health->GetHealthStatus(health, device, nullptr, &status, nullptr, nullptr) != 0) return base::kUnsupported;
  return status == HealthStatus::kHealthy ? base::kSuccess : base::kUnsupported;
}

const char16_t* DriverHealthStatusText(HealthStatus status) {
  const auto index = static_cast<uint32_t>(status);
  return index < uefi::kHealthStatusCount ? kStatusTexts[index] : u"";
}

base::Result<base::Text> GetDriverHealthName(Engine&, size_t n) {
  base::Result<uefi::HandleBuffer> handles = HealthHandles();
  if (!handles.ok() || n >= handles->handles().size()) return base::kNotFound;
  uefi::Handle driver = handles->handles()[n];
  uefi::DriverHealth* health = TRY(uefi::HandleProtocol<uefi::DriverHealth>(driver));

  char16_t* name = nullptr;
  if (base::Result<uefi::ComponentName2*> names = uefi::HandleProtocol<uefi::ComponentName2>(driver); names.ok()) {
    char language[kLanguageChars];
    FirstLanguage((*names)->SupportedLanguages, language);
    if ((*names)->GetDriverName(*names, language, &name) != 0) name = nullptr;
  }
  PoolPtr<char16_t> path_text;
  if (name == nullptr) {
    if (base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(driver); path.ok()) {
      base::Result<PoolPtr<char16_t>> text = DevicePathToDisplayText(*path);
      if (text.ok()) path_text = std::move(*text);
      name = path_text.get();
    }
  }
  if (name == nullptr) {
    char16_t line[kHandleLineChars] = {};
    FormatString(line, u"Driver At Handle %x", reinterpret_cast<uintptr_t>(driver));
    return base::Text::Copy(line);
  }
  HealthStatus status = HealthStatus::kHealthy;
  const uefi::EfiStatus read = health->GetHealthStatus(health, nullptr, nullptr, &status, nullptr, nullptr);
  return Join(name, StatusOrNothing(read, status));
}

size_t CollectDriverHealthNodes(Engine& engine, size_t n) {
  DriverHealthState& state = engine.health();
  state.driver = nullptr;
  state.health = nullptr;
  base::Result<uefi::HandleBuffer> drivers = HealthHandles();
  if (!drivers.ok() || n >= drivers->handles().size()) return 0;
  base::Result<uefi::DriverHealth*> health = uefi::HandleProtocol<uefi::DriverHealth>(drivers->handles()[n]);
  if (!health.ok()) return 0;
  state.driver = drivers->handles()[n];
  state.health = *health;

  uint64_t count = 0;
  uefi::Handle* all = nullptr;
  if (uefi::Boot().LocateHandleBuffer(uefi::LocateSearch::kAllHandles, nullptr, nullptr, &count, &all) != 0) return 0;
  const uefi::HandleBuffer owned(all, count);
  size_t added = 0;
  for (uefi::Handle controller : owned.handles()) {
    HealthStatus status = HealthStatus::kHealthy;
    if (state.health->GetHealthStatus(state.health, controller, nullptr, &status, nullptr, nullptr) != 0) continue;
    state.nodes.push_back({controller, nullptr, status});
    ++added;
    for (uefi::Handle child : owned.handles()) {
      if (state.health->GetHealthStatus(state.health, controller, child, &status, nullptr, nullptr) != 0) continue;
      state.nodes.push_back({controller, child, status});
      ++added;
    }
  }
  return added;
}

base::Status WriteDriverHealthCount() {
  base::Result<uefi::HandleBuffer> handles = HealthHandles();
  const uint16_t count = handles.ok() ? static_cast<uint16_t>(handles->handles().size()) : 0;
  return uefi::ToStatus(uefi::Runtime().SetVariable(kDriverHealthDriversName, &kDriverHealthDriversGuid,
                                                    kBootServiceAccess, sizeof count, &count));
}

base::Status RebuildDriverHealthList(Engine& engine, size_t n) {
  engine.health().nodes.clear();
  const uint64_t count = CollectDriverHealthNodes(engine, n);
  return uefi::ToStatus(uefi::Runtime().SetVariable(kDriverHealthCountName, &kDriverHealthCountGuid, kBootServiceAccess,
                                                    sizeof count, &count));
}

base::Result<base::Text> GetControllerHealthName(Engine& engine, DriverHealthNode& node) {
  DriverHealthState& state = engine.health();
  if (state.health == nullptr) return base::kNotFound;
  HealthStatus status = HealthStatus::kHealthy;
  if (state.health->GetHealthStatus(state.health, node.controller, node.child, &status, nullptr, nullptr) != 0) {
    return base::kNotFound;
  }
  node.status = status;
  char16_t* name = nullptr;
  if (base::Result<uefi::ComponentName2*> names = uefi::HandleProtocol<uefi::ComponentName2>(state.driver);
      names.ok()) {
    char language[kLanguageChars];
    FirstLanguage((*names)->SupportedLanguages, language);
    if ((*names)->GetControllerName(*names, node.controller, node.child, language, &name) != 0) name = nullptr;
  }
  char16_t fallback[kHandleLineChars] = {};
  if (name == nullptr) {
    FormatString(fallback, u"Controller %x Child %x", reinterpret_cast<uintptr_t>(node.controller),
                 reinterpret_cast<uintptr_t>(node.child));
    name = fallback;
  }
  return Join(name, StatusOrNothing(0, status));
}

void ShowDriverHealthMessages(Engine& engine, const uefi::HealthMessage* messages) {
  if (messages == nullptr) return;
  base::Text texts[kMostHealthMessages];
  size_t count = 0;
  size_t length = 0;
  for (const uefi::HealthMessage* m = messages; m->HiiHandle != nullptr && count < kMostHealthMessages; ++m) {
    base::Result<base::Text> text = engine.strings().GetHiiString(m->HiiHandle, m->StringId);
    if (!text.ok()) continue;
    length += text->length() + 1;
    texts[count++] = std::move(*text);
  }
  if (count == 0) return;
  base::Result<base::Text> joined = base::Text::WithLength(length);
  if (!joined.ok()) return;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(joined->data() + at, texts[i].c_str(), texts[i].length() * sizeof(char16_t));
    at += texts[i].length();
    joined->data()[at++] = u'\n';
  }
  protocols::PostServicesProtocol* services = PostServices();
  base::Result<base::Text> title = engine.strings().GetHiiString(kEngineStrings, strings::kDriverHealthTitle);
  if (services == nullptr || !title.ok()) return;
  uint8_t answer = 0;
  services->MessageBox(title->c_str(), joined->c_str(), kOkBox, &answer);
}

void ProcessDriverHealthNode(Engine& engine, SetupControl* control, size_t n) {
  DriverHealthState& state = engine.health();
  if (PostServices() == nullptr || state.health == nullptr || n >= state.nodes.size()) return;
  const DriverHealthNode node = state.nodes[n];
  uefi::DriverHealth* health = state.health;
  HealthStatus status = node.status;
  uefi::HealthMessage* messages = nullptr;
  uefi::HiiHandle form = nullptr;
  bool read = false;
  auto read_status = [&] {
    if (messages != nullptr) uefi::PoolFree(messages);
    messages = nullptr;
    form = nullptr;
    read = health->GetHealthStatus(health, node.controller, node.child, &status, &messages, &form) == 0;
    return read;
  };

  if (status == HealthStatus::kHealthy || status == HealthStatus::kFailed) {
    if (read_status()) ShowDriverHealthMessages(engine, messages);
  } else if (status == HealthStatus::kRepairRequired) {
    if (health->Repair(health, node.controller, node.child, nullptr) == 0 && read_status()) {
      ShowDriverHealthMessages(engine, messages);
    }
  }
  if (status == HealthStatus::kConfigurationRequired) {
    if ((read || read_status()) && form != nullptr) {
      ShowDriverHealthMessages(engine, messages);
      LinkConfigurationForm(engine, control, form);
    }
  } else if (status == HealthStatus::kReconnectRequired) {
    if (AskFirstButton(engine, strings::kDriverHealthReconnect) == kFirstButton) {
      uefi::Boot().DisconnectController(node.controller, nullptr, nullptr);
      uefi::Boot().ConnectController(node.controller, nullptr, nullptr, 1);
    }
  } else if (status == HealthStatus::kRebootRequired) {
    if (AskFirstButton(engine, strings::kDriverHealthReboot) == kFirstButton) {
      for (const DriverHealthNode& other : state.nodes) {
        if (other.status == HealthStatus::kRepairRequired)
          health->Repair(health, other.controller, other.child, nullptr);
      }
      state.nodes.clear();
      if (messages != nullptr) uefi::PoolFree(messages);
      uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr);
      return;
    }
  }
  if (messages != nullptr) uefi::PoolFree(messages);
}

}  // namespace engine
