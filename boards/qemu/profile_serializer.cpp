#include "boards/qemu/profile_serializer.h"

#include <array>
#include <cstring>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/flash_settings.h"
#include "boards/qemu/profile_format.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"

namespace board {
namespace {

// The settings that a profile carries: the board's Setup variable. The passwords (QelZebSetup) stay out of files
// that anyone may carry away on a stick.
struct Carried {
  const char16_t* name;
  uefi::Guid guid;
};
constexpr std::array<Carried, 1> kCarried = {{{u"Setup", uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")}}};
// The layout of the carried variables; a new layout gets a new number.
constexpr uint16_t kControlVersion = 1;
constexpr uint32_t kExtendedSignatureLeaf = 0x80000001;
// A failure that none of the page's messages names.
constexpr int64_t kNoCause = -100;

// The image handed out by the last save; the page writes it before the next call.
base::Buffer saved;

ProfileIdentity Identity() {
  return {kFlashModel, ProfileCpuFamily(uefi::Hardware().Cpuid(kExtendedSignatureLeaf, 0).eax), kControlVersion};
}

protocols::SetupInterfaceProtocol* Setup() {
  base::Result<protocols::SetupInterfaceProtocol*> setup = uefi::LocateProtocol<protocols::SetupInterfaceProtocol>();
  return setup ? *setup : nullptr;
}

// The setup's own buffer of a variable; its writes go straight into the current values.
base::MutableBytes LiveBuffer(protocols::SetupInterfaceProtocol& setup, const char16_t* name, const uefi::Guid& guid) {
  void* buffer = nullptr;
  uint64_t size = 0;
  if (setup.GetVariableBuffer(name, &guid, &buffer, &size) != 0 || buffer == nullptr) return {};
  return base::MutableBytes(static_cast<uint8_t*>(buffer), size);
}

int64_t Save(protocols::SetupInterfaceProtocol& setup, uint64_t* size, void** buffer) {
  std::vector<ProfileVariable> variables;
  for (const Carried& c : kCarried) {
    const base::MutableBytes live = LiveBuffer(setup, c.name, c.guid);
    if (live.empty()) continue;
    variables.push_back({c.guid, c.name, live});
  }
  base::Result<base::Buffer> file = BuildProfile(Identity(), variables);
  if (!file || variables.empty()) {
    LogLine("board").Text("profile: nothing to save");
    *size = 0;
    *buffer = nullptr;
    return kNoCause;
  }
  saved = file.ReleaseValue();
  *size = saved.size();
  *buffer = saved.data();
  LogLine("board")
      .Text("profile: saved ")
      .Decimal(variables.size())
      .Text(" variables, ")
      .Decimal(saved.size())
      .Text(" bytes");
  return protocols::profile::kLoaded;
}

const char* VerdictText(ProfileVerdict v) {
  switch (v) {
    case ProfileVerdict::kAccepted:
      return "accepted";
    case ProfileVerdict::kDamaged:
      return "damaged";
    case ProfileVerdict::kOtherPlatform:
      return "another platform";
    case ProfileVerdict::kOtherCpuFamily:
      return "another processor family";
    case ProfileVerdict::kOtherControlVersion:
      return "another control version";
  }
  return "refused";
}

int64_t Result(ProfileVerdict v) {
  switch (v) {
    case ProfileVerdict::kAccepted:
      return protocols::profile::kLoaded;
    case ProfileVerdict::kDamaged:
      return protocols::profile::kDamaged;
    case ProfileVerdict::kOtherPlatform:
      return protocols::profile::kOtherPlatform;
    case ProfileVerdict::kOtherCpuFamily:
      return protocols::profile::kOtherCpuFamily;
    case ProfileVerdict::kOtherControlVersion:
      return protocols::profile::kOtherControlVersion;
  }
  return protocols::profile::kDamaged;
}

int64_t Load(protocols::SetupInterfaceProtocol& setup, base::Bytes file) {
  ProfileContents contents = ParseProfile(file, Identity());
  // Every variable is checked before any is written: a refused file changes nothing.
  std::vector<base::MutableBytes> targets;
  for (const ProfileVariable& v : contents.variables) {
    base::MutableBytes live;
    for (const Carried& c : kCarried) {
      if (v.guid == c.guid && v.name == c.name) live = LiveBuffer(setup, c.name, c.guid);
    }
    if (live.empty() || live.size() != v.data.size()) {
      contents.verdict = ProfileVerdict::kOtherControlVersion;
      break;
    }
    targets.push_back(live);
  }
  if (contents.verdict == ProfileVerdict::kAccepted && contents.variables.empty()) {
    contents.verdict = ProfileVerdict::kDamaged;
  }
  LogLine("board").Text("profile: file of ").Decimal(file.size()).Text(" bytes ").Text(VerdictText(contents.verdict));
  if (contents.verdict != ProfileVerdict::kAccepted) return Result(contents.verdict);
  for (size_t i = 0; i < targets.size(); ++i) {
    std::memcpy(targets[i].data(), contents.variables[i].data.data(), targets[i].size());
  }
  return protocols::profile::kLoaded;
}

}  // namespace

int64_t EFIAPI ProfileProvider::Serialize(uint64_t mode, uint64_t* size, void** buffer) {
  protocols::SetupInterfaceProtocol* setup = Setup();
  if (setup == nullptr || size == nullptr || buffer == nullptr) return kNoCause;
  if (mode == protocols::profile::kSaveProfile) return Save(*setup, size, buffer);
  if (mode == protocols::profile::kLoadProfile && *buffer != nullptr) {
    return Load(*setup, base::Bytes(static_cast<const uint8_t*>(*buffer), *size));
  }
  return kNoCause;
}

base::Status ProfileProvider::Launch() {
  protocols::SetupInterfaceProtocol* setup = Setup();
  if (setup == nullptr) return base::kNotFound;
  const base::Status status = uefi::ToStatus(setup->LaunchUserProfile(&ProfileProvider::Serialize));
  LogLine("board").Text("profile page closed: ").Text(status.ok() ? "ok" : "refused");
  return status;
}

}  // namespace board
