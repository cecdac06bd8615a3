// The drive table: one entry per drive with security, kept across rebuilds while the same drives are present, and
// the calls that unlock, set and clear passwords and freeze the drives.
#include <algorithm>
#include <utility>

#include "engine/core/engine.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/popups/post_boxes.h"
#include "engine/strings/engine_string.h"
#include "engine/support/format_string.h"
#include "engine/text_frontend/control_texts.h"
#include "resources/strings/string_ids.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using protocols::HddBus;
using protocols::HddPasswordType;
using protocols::HddSecurity;

constexpr size_t kLabelChars = 60;  // "%s%d:%s" at most 59 characters
constexpr uint8_t kPciSubType = 0x01;

bool HasPciNode(uefi::Handle handle) {
  base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
  if (!path.ok()) return false;
  // A device path of this machine ends; the walk still stops at a node that claims no length.
  for (const uefi::DevicePathNode* node = *path; !uefi::IsEndNode(*node);) {
    if (node->Type == uefi::device_path::kHardware && node->SubType == kPciSubType) return true;
    const uint16_t length = uefi::NodeLength(*node);
    if (length < sizeof(uefi::DevicePathNode)) return false;
    node = reinterpret_cast<const uefi::DevicePathNode*>(reinterpret_cast<const uint8_t*>(node) + length);
  }
  return false;
}

// The model name as the drive gives it, without the blanks that pad it.
base::Result<base::Text> GetHddModelName(const HddSecurity& security) {
  size_t length = protocols::kHddModelChars;
  for (size_t i = 0; i < protocols::kHddModelChars; ++i) {
    if (security.ModelName[i] == 0) {
      length = i;
      break;
    }
  }
  while (length != 0 && security.ModelName[length - 1] == u' ') --length;
  return base::Text::Copy(base::Ucs2View(security.ModelName, length));
}

uefi::StringId NewEngineString(Engine& engine, const char16_t* text) {
  return AddEngineString(engine.strings(), engine.languages().entries(), engine.hii_handle(), text);
}

// The port of a drive on a SATA port, from its Disk Info.
std::optional<uint32_t> PortNumber(uefi::Handle handle) {
  base::Result<uefi::DiskInfo*> info = uefi::HandleProtocol<uefi::DiskInfo>(handle);
  if (!info.ok() || (*info)->WhichIde == nullptr) return std::nullopt;
  uint32_t channel = 0;
  uint32_t device = 0;
  if ((*info)->WhichIde(*info, &channel, &device) != 0) return std::nullopt;
  return channel;
}

// A new entry for a drive not in the table before; nothing when the drive cannot be asked about.
std::optional<HddDriveEntry> MakeEntry(Engine& engine, HddSecurityState& state, uefi::Handle handle, size_t position) {
  base::Result<HddSecurity*> opened = uefi::HandleProtocol<HddSecurity>(handle);
  if (!opened.ok()) return std::nullopt;
  HddSecurity& security = **opened;
  security.DriveCount = &state.count;
  security.DriveTable = state.drives.begin();
  std::optional<uint32_t> port;
  if (security.Bus == HddBus::kSata) port = PortNumber(handle);
  if (!HasPciNode(handle)) return std::nullopt;
  uint16_t status = 0;
  if (security.GetSecurityStatus == nullptr || security.GetSecurityStatus(&security, &status) != 0) {
    return std::nullopt;
  }

  HddDriveEntry entry;
  entry.security = &security;
  entry.strings = engine.hii_handle();
  entry.handle = handle;
  entry.locked = (status & protocols::hdd_status::kLocked) != 0;
  base::Result<base::Text> model = GetHddModelName(security);
  if (!model.ok()) return std::nullopt;
  entry.model_name = NewEngineString(engine, model->c_str());

  char16_t label[kLabelChars] = {};
  if (security.Bus == HddBus::kNamed) {
    FormatString(label, u"%s", model->c_str());
  } else if (port.has_value()) {
    FormatString(label, u"P%d:%s", *port, model->c_str());
  } else {
    base::Result<base::Text> prefix = engine.strings().GetHiiString(kEngineStrings, strings::kHddLabelPrefix);
    FormatString(label, u"%s%d:%s", prefix.ok() ? prefix->c_str() : u"", position, model->c_str());
  }
  entry.label = NewEngineString(engine, label);
  return entry;
}

// The table stands when every handle it was built from is still there and no handle was added.
bool TableStands(HddSecurityState& state, std::span<const uefi::Handle> found) {
  if (state.drives.empty()) return false;
  bool all_present = true;
  for (uefi::Handle& known : state.handles) {
    if (known == nullptr) continue;
    if (std::find(found.begin(), found.end(), known) == found.end()) {
      known = nullptr;
      all_present = false;
    }
  }
  return all_present && found.size() == state.count;
}

}  // namespace

HddPassword ToDrivePassword(const char16_t* typed) {
  HddPassword password;
  for (size_t i = 0; typed != nullptr && i < protocols::kHddPasswordChars && typed[i] != 0; ++i) {
    char16_t c = typed[i];
    ToUpperAsciiN(&c, 1);
    password.bytes[i] = static_cast<uint8_t>(c & 0xFF);
  }
  return password;
}

size_t BuildHddDriveList(Engine& engine) {
  HddSecurityState& state = engine.hdd();
  base::Result<uefi::HandleBuffer> found = uefi::LocateHandles<HddSecurity>();
  const std::span<uefi::Handle> handles = found.ok() ? found->handles() : std::span<uefi::Handle>();
  if (TableStands(state, handles)) return state.count;

  base::Result<base::Array<HddDriveEntry>> table = base::Array<HddDriveEntry>::Create(handles.size());
  base::Result<base::Array<uefi::Handle>> copy = base::Array<uefi::Handle>::Create(handles.size());
  if (!table.ok() || !copy.ok()) return state.count;
  size_t filled = 0;
  for (size_t i = 0; i < handles.size(); ++i) {
    (*copy)[i] = handles[i];
    const HddDriveEntry* old = nullptr;
    for (const HddDriveEntry& entry : state.drives) {
      if (entry.handle == handles[i]) old = &entry;
    }
    if (old != nullptr) {
      (*table)[filled++] = *old;
      continue;
    }
    if (std::optional<HddDriveEntry> made = MakeEntry(engine, state, handles[i], filled)) {
      (*table)[filled++] = std::move(*made);
    }
  }
  state.drives = std::move(*table);
  state.handles = std::move(*copy);
  state.count = static_cast<uint16_t>(filled);
  // The interfaces keep the table's address: it moved.
  for (size_t i = 0; i < filled; ++i) state.drives[i].security->DriveTable = state.drives.begin();
  if (filled == 0) state.drives = base::Array<HddDriveEntry>();
  return filled;
}

HddDriveEntry* GetHddDrive(Engine& engine, size_t index) {
  HddSecurityState& state = engine.hdd();
  if (state.count == 0) BuildHddDriveList(engine);
  return index < state.count ? &state.drives[index] : nullptr;
}

base::Status UnlockHddDrive(const char16_t* password, HddDriveEntry& drive, HddPasswordType type) {
  const HddPassword typed = ToDrivePassword(password);
  if (drive.security->Unlock(drive.security, type, typed.bytes.data()) != 0) return base::kAccessDenied;
  drive.last_unlock = typed;
  drive.locked = false;
  if (type == HddPasswordType::kMaster) drive.unlocked_with_master = true;
  return base::kSuccess;
}

bool SetHddPassword(Engine& engine, size_t index, const char16_t* password, HddPasswordType type) {
  HddDriveEntry* drive = GetHddDrive(engine, index);
  if (drive == nullptr) {
    base::Result<base::Text> text = engine.strings().GetHiiString(kEngineStrings, strings::kHddPasswordNotSupported);
    uint8_t answer = 0;
    (void)ShowPostMessageBox(engine, u"", text.ok() ? text->c_str() : u"", 0, &answer);
    return false;
  }
  uint16_t status = 0;
  if (drive->security->GetSecurityStatus(drive->security, &status) != 0) return false;
  if ((status & protocols::hdd_status::kLocked) != 0) return false;
  if (password != nullptr && password[0] != 0) {
    const HddPassword wanted = ToDrivePassword(password);
    return drive->security->SetPassword(drive->security, type, wanted.bytes.data(), 0) == 0;
  }
  return drive->security->DisablePassword(drive->security, type, drive->last_unlock.bytes.data()) == 0;
}

base::Status FreezeHddSecurity(Engine& engine) {
  HddSecurityState& state = engine.hdd();
  if (state.frozen) return base::kSuccess;
  base::Result<uefi::HandleBuffer> found = uefi::LocateHandles<HddSecurity>();
  if (!found.ok()) return found.status();
  for (uefi::Handle handle : found->handles()) {
    void* interface = nullptr;
    if (uefi::Boot().OpenProtocol(handle, &HddSecurity::kGuid, &interface, engine.image(), nullptr,
                                  uefi::kOpenGetProtocol) != 0) {
      continue;
    }
    auto* security = static_cast<HddSecurity*>(interface);
    if (security->Freeze != nullptr && security->Freeze(security) == 0) state.frozen = true;
  }
  return state.frozen ? base::kSuccess : base::kNotFound;
}

}  // namespace engine
