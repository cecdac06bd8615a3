/*
 * Keeps the handle database: which interfaces sit on which handles, who has them open, and who
 * wants to hear of new ones. A handle is the address of its Record; live_ owns the records and
 * order_ lists them in creation order, which plain searches follow. Each install takes the next
 * number from installs_, and a registration remembers the number it has reached, so it can step
 * through instances one at a time. Installs change the database first and then signal the
 * registered events under a raised TPL. The multiple variants undo their work on failure.
 */
#include "tests/fake_uefi/handles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;
using base::kNotFound;

constexpr uint32_t kByDriver = uefi::kOpenByDriver;
constexpr uint32_t kExclusive = uefi::kOpenExclusive;

// The nodes of the first instance of a path: the offsets where each node starts, and the offset of the end node.
bool WalkInstance(const uefi::DevicePathNode* path, std::vector<size_t>* starts, size_t* end) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(path);
  size_t at = 0;
  for (;;) {
    const auto* node = reinterpret_cast<const uefi::DevicePathNode*>(bytes + at);
    const uint16_t length = uefi::NodeLength(*node);
    // A length below the 4-byte header would stall or misread the walk, and the 64 KiB cap stops a
    // path that has no end node.
    if (length < sizeof(uefi::DevicePathNode) || at + length > (1u << 16)) return false;
    // Any end-type node stops the walk, whatever its subtype, so later instances of a
    // multi-instance path are ignored.
    if (node->Type == uefi::device_path::kEnd) {
      *end = at;
      return true;
    }
    if (starts != nullptr) starts->push_back(at);
    at += length;
  }
}

// Raises to TPL_NOTIFY for the span of a database change, so that notify functions run once it is whole.
class NotifyScope {
 public:
  explicit NotifyScope(Events& events) : events_(events), old_(events.tpl()) {
    // A nested scope finds the level already raised and leaves it alone, so only the outermost one
    // lowers it again and lets the notify functions run.
    if (old_ < uefi::kTplNotify) events_.RaiseTpl(uefi::kTplNotify);
  }
  ~NotifyScope() {
    if (old_ < uefi::kTplNotify) events_.RestoreTpl(old_);
  }

 private:
  Events& events_;
  uefi::Tpl old_;
};
}  // namespace

// Gives the size in bytes including the end node, or 0 for a null or malformed path or one that
// exceeds limit. A 20-byte node and its 4-byte end node give 24.
size_t DevicePathSize(const uefi::DevicePathNode* path, size_t limit) {
  if (path == nullptr) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(path);
  size_t at = 0;
  for (;;) {
    if (at + sizeof(uefi::DevicePathNode) > limit) return 0;
    const auto* node = reinterpret_cast<const uefi::DevicePathNode*>(bytes + at);
    const uint16_t length = uefi::NodeLength(*node);
    if (length < sizeof(uefi::DevicePathNode) || at + length > limit) return 0;
    at += length;
    if (uefi::IsEndNode(*node)) return at;
  }
}

Handles::Record* Handles::Get(uefi::Handle handle) const {
  // The handle serves as a lookup key and is not dereferenced, so a stale or made-up value yields
  // null.
  auto found = live_.find(handle);
  return found == live_.end() ? nullptr : found->second.get();
}

// At most one entry can match, since Install refuses a second interface for the same GUID. The
// result stays put when other protocols are added, because each Interface is allocated on its own.
Handles::Interface* Handles::FindInterface(Record& record, const uefi::Guid& protocol) const {
  for (auto& interface : record.protocols) {
    if (interface->guid == protocol) return interface.get();
  }
  return nullptr;
}

void* Handles::Find(uefi::Handle handle, const uefi::Guid& protocol) const {
  const Interface* interface = InterfaceOf(handle, protocol);
  return interface == nullptr ? nullptr : interface->interface;
}

const Handles::Interface* Handles::InterfaceOf(uefi::Handle handle, const uefi::Guid& protocol) const {
  Record* record = Get(handle);
  return record == nullptr ? nullptr : FindInterface(*record, protocol);
}

std::vector<uefi::Handle> Handles::WithProtocol(const uefi::Guid& protocol) const {
  std::vector<uefi::Handle> found;
  for (Record* record : order_) {
    if (FindInterface(*record, protocol) != nullptr) found.push_back(record);
  }
  return found;
}

uefi::Handle Handles::InstallOwned(uefi::Handle handle, const uefi::Guid& protocol, void* interface) {
  const uefi::EfiStatus status = Install(&handle, &protocol, uefi::InterfaceType::kNative, interface);
  if (status != 0) {
    std::fprintf(stderr, "fake firmware: cannot install its own protocol (status %llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return handle;
}

// Callers hold a NotifyScope, so notify functions wait until this loop is over; one that
// registered another event inside it would invalidate the iteration.
void Handles::Notify(const uefi::Guid& protocol) {
  for (auto& registration : registrations_) {
    if (registration->guid == protocol) firmware_.events().Signal(registration->event);
  }
}

// Picks the lowest install number above the registration's position and leaves the position as it
// is. At position 3, with instances numbered 2, 5 and 4, the result is 4, whatever order the
// handles were created in.
Handles::Record* Handles::NextFor(const Registration& registration, Interface** interface) const {
  Record* next = nullptr;
  *interface = nullptr;
  for (Record* record : order_) {
    Interface* candidate = FindInterface(*record, registration.guid);
    if (candidate == nullptr || candidate->installed <= registration.position) continue;
    if (*interface == nullptr || candidate->installed < (*interface)->installed) {
      *interface = candidate;
      next = record;
    }
  }
  return next;
}

uefi::EfiStatus Handles::Install(uefi::Handle* handle, const uefi::Guid* protocol, uefi::InterfaceType type,
                                 void* interface) {
  if (handle == nullptr || protocol == nullptr || type != uefi::InterfaceType::kNative) {
    return kInvalidParameter.raw();
  }
  Record* record = nullptr;
  if (*handle != nullptr) {
    record = Get(*handle);
    if (record == nullptr) return kInvalidParameter.raw();
    if (FindInterface(*record, *protocol) != nullptr) return kInvalidParameter.raw();
  } else {
    auto created = std::make_unique<Record>();
    created->serial = ++serial_;
    record = created.get();
    live_[record] = std::move(created);
    order_.push_back(record);
  }
  // The counter is raised before use, so a new registration at position 0 has this and earlier
  // instances still ahead of it.
  record->protocols.push_back(std::make_unique<Interface>(Interface{*protocol, interface, {}, ++installs_}));
  *handle = record;
  // By now the database and *handle are complete, so a notify function that runs when the scope
  // ends can look the new interface up.
  NotifyScope scope(firmware_.events());
  Notify(*protocol);
  return 0;
}

uefi::EfiStatus Handles::RemoveInterface(Record& record, const uefi::Guid& protocol, void* interface) {
  auto at = std::find_if(record.protocols.begin(), record.protocols.end(),
                         [&](const auto& candidate) { return candidate->guid == protocol; });
  if (at == record.protocols.end() || (*at)->interface != interface) return kNotFound.raw();
  // The fake has no driver model to stop a driver that holds the protocol open.
  for (const Open& open : (*at)->opens) {
    if (open.attributes & (kByDriver | kExclusive)) return base::kAccessDenied.raw();
  }
  // Erasing also drops the remaining opens, which have neither bit. The record stays live even if
  // it is now empty; the caller decides when to call DestroyIfEmpty.
  record.protocols.erase(at);
  return 0;
}

void Handles::DestroyIfEmpty(uefi::Handle handle) {
  auto found = live_.find(handle);
  if (found == live_.end() || !found->second->protocols.empty()) return;
  // This has to come before the move below, which leaves found->second null.
  order_.erase(std::remove(order_.begin(), order_.end(), found->second.get()), order_.end());
  // Keeping the record allocated stops its address from being reused, so an old handle value
  // cannot come to name a new handle.
  destroyed_.push_back(std::move(found->second));
  live_.erase(found);
}

uefi::EfiStatus Handles::Uninstall(uefi::Handle handle, const uefi::Guid* protocol, void* interface) {
  if (protocol == nullptr) return kInvalidParameter.raw();
  Record* record = Get(handle);
  if (record == nullptr) return kInvalidParameter.raw();
  const uefi::EfiStatus status = RemoveInterface(*record, *protocol, interface);
  if (status != 0) return status;
  DestroyIfEmpty(handle);
  return 0;
}

uefi::EfiStatus Handles::Reinstall(uefi::Handle handle, const uefi::Guid* protocol, void* old_interface,
                                   void* new_interface) {
  if (protocol == nullptr) return kInvalidParameter.raw();
  Record* record = Get(handle);
  if (record == nullptr) return kInvalidParameter.raw();
  Interface* interface = FindInterface(*record, *protocol);
  if (interface == nullptr || interface->interface != old_interface) return kNotFound.raw();
  for (const Open& open : interface->opens) {
    if (open.attributes & (kByDriver | kExclusive)) return base::kAccessDenied.raw();
  }
  interface->interface = new_interface;
  interface->opens.clear();
  // The new number puts the interface ahead of registrations that had passed it: one at position 5
  // that already saw number 3 finds it again as, say, 9.
  interface->installed = ++installs_;
  NotifyScope scope(firmware_.events());
  Notify(*protocol);
  return 0;
}

uefi::EfiStatus Handles::HandleProtocol(uefi::Handle handle, const uefi::Guid* protocol, void** interface) {
  // The open is recorded under the core's handle with no controller. It does not block an
  // uninstall, since it carries neither the driver nor the exclusive bit.
  return OpenProtocol(handle, protocol, interface, firmware_.core_handle(), nullptr, uefi::kOpenByHandleProtocol);
}

uefi::EfiStatus Handles::OpenProtocol(uefi::Handle handle, const uefi::Guid* protocol, void** interface,
                                      uefi::Handle agent, uefi::Handle controller, uint32_t attributes) {
  if (protocol == nullptr) return kInvalidParameter.raw();
  if (interface == nullptr && attributes != uefi::kOpenTestProtocol) return kInvalidParameter.raw();
  // Cleared before the remaining checks so that a failed open leaves null, except for
  // kAlreadyStarted, which fills it in. A test open does not touch it.
  if (interface != nullptr && attributes != uefi::kOpenTestProtocol) *interface = nullptr;
  Record* record = Get(handle);
  if (record == nullptr) return kInvalidParameter.raw();
  // The whole value is matched, not single bits, so combinations other than driver with exclusive
  // are refused.
  switch (attributes) {
    case uefi::kOpenByChildController:
      if (!IsHandle(agent) || !IsHandle(controller) || handle == controller) return kInvalidParameter.raw();
      break;
    case kByDriver:
    case kByDriver | kExclusive:
      if (!IsHandle(agent) || !IsHandle(controller)) return kInvalidParameter.raw();
      break;
    case kExclusive:
      if (!IsHandle(agent)) return kInvalidParameter.raw();
      break;
    case uefi::kOpenByHandleProtocol:
    case uefi::kOpenGetProtocol:
    case uefi::kOpenTestProtocol:
      break;
    default:
      return kInvalidParameter.raw();
  }
  Interface* found = FindInterface(*record, *protocol);
  if (found == nullptr) return base::kUnsupported.raw();
  if (attributes == uefi::kOpenTestProtocol) return 0;

  // A driver or exclusive open tolerates no other such holder. If an agent holds kByDriver, its
  // repeat of kByDriver gets kAlreadyStarted with the interface, while its request for kExclusive
  // gets kAccessDenied. Opens with neither bit skip this and succeed beside any holder.
  if (attributes & (kByDriver | kExclusive)) {
    for (const Open& open : found->opens) {
      const bool same_agent = open.agent == agent;
      if ((open.attributes & kByDriver) && same_agent && open.attributes == attributes) {
        *interface = found->interface;
        return base::kAlreadyStarted.raw();
      }
      if (open.attributes & (kByDriver | kExclusive)) return base::kAccessDenied.raw();
    }
  }
  *interface = found->interface;
  // Equal opens share one entry: two HandleProtocol calls on the same interface leave a count of
  // 2.
  for (Open& open : found->opens) {
    if (open.agent == agent && open.controller == controller && open.attributes == attributes) {
      ++open.count;
      return 0;
    }
  }
  found->opens.push_back(Open{agent, controller, attributes, 1});
  return 0;
}

uefi::EfiStatus Handles::CloseProtocol(uefi::Handle handle, const uefi::Guid* protocol, uefi::Handle agent,
                                       uefi::Handle controller) {
  if (protocol == nullptr || !IsHandle(agent) || (controller != nullptr && !IsHandle(controller))) {
    return kInvalidParameter.raw();
  }
  Record* record = Get(handle);
  if (record == nullptr) return kInvalidParameter.raw();
  Interface* found = FindInterface(*record, *protocol);
  if (found == nullptr) return kNotFound.raw();
  auto& opens = found->opens;
  const size_t before = opens.size();
  // Attributes and count play no part: one close removes every entry of this agent and controller,
  // even one with a count of 2.
  opens.erase(std::remove_if(opens.begin(), opens.end(),
                             [&](const Open& open) { return open.agent == agent && open.controller == controller; }),
              opens.end());
  return opens.size() == before ? kNotFound.raw() : 0;
}

uefi::EfiStatus Handles::OpenProtocolInformation(uefi::Handle handle, const uefi::Guid* protocol,
                                                 uefi::OpenProtocolInformationEntry** entries, uint64_t* count) {
  if (protocol == nullptr || entries == nullptr || count == nullptr) return kInvalidParameter.raw();
  Record* record = Get(handle);
  Interface* found = record == nullptr ? nullptr : FindInterface(*record, *protocol);
  if (found == nullptr) return kNotFound.raw();
  *count = found->opens.size();
  *entries = nullptr;
  // Having no opens is a success with a null array, so the caller has nothing to free.
  if (found->opens.empty()) return 0;
  auto* out = static_cast<uefi::OpenProtocolInformationEntry*>(
      firmware_.pool().AllocateForCaller(found->opens.size() * sizeof(uefi::OpenProtocolInformationEntry)));
  if (out == nullptr) return base::kOutOfResources.raw();
  for (size_t i = 0; i < found->opens.size(); ++i) {
    const Open& open = found->opens[i];
    out[i] = {open.agent, open.controller, open.attributes, open.count};
  }
  *entries = out;
  return 0;
}

uefi::EfiStatus Handles::ProtocolsPerHandle(uefi::Handle handle, uefi::Guid*** protocols, uint64_t* count) {
  Record* record = Get(handle);
  if (record == nullptr || protocols == nullptr || count == nullptr) return kInvalidParameter.raw();
  auto** out =
      static_cast<uefi::Guid**>(firmware_.pool().AllocateForCaller(record->protocols.size() * sizeof(uefi::Guid*)));
  if (out == nullptr) return base::kOutOfResources.raw();
  // The caller owns the array but not the GUIDs, which live in the interfaces and go away when
  // those are uninstalled.
  for (size_t i = 0; i < record->protocols.size(); ++i) out[i] = &record->protocols[i]->guid;
  *protocols = out;
  *count = record->protocols.size();
  return 0;
}

uefi::EfiStatus Handles::RegisterNotify(const uefi::Guid* protocol, uefi::Event event, void** registration) {
  if (protocol == nullptr || registration == nullptr || !firmware_.events().IsEvent(event)) {
    return kInvalidParameter.raw();
  }
  // Starting at position 0 makes instances installed before the registration show up in searches
  // too. The separate allocation keeps the returned key valid while registrations_ grows.
  registrations_.push_back(std::make_unique<Registration>(Registration{*protocol, event, 0}));
  *registration = registrations_.back().get();
  return 0;
}

// Searches with the key of a removed registration are refused with kInvalidParameter from then on.
void Handles::ForgetEvent(uefi::Event event) {
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [&](const auto& registration) { return registration->event == event; }),
                       registrations_.end());
}

void Handles::Advance(Registration& registration) {
  Interface* next = nullptr;
  // Repeats the lookup that Search made, so it lands on the same instance only while nothing is
  // installed or removed in between.
  if (NextFor(registration, &next) != nullptr) registration.position = next->installed;
}

// Does not move a registration's position, so a caller that could not deliver the result finds the
// same handle on the next try. A status of 0 comes with at least one handle.
std::vector<uefi::Handle> Handles::Search(uefi::LocateSearch search, const uefi::Guid* protocol, void* search_key,
                                          uefi::EfiStatus* status) {
  *status = 0;
  std::vector<uefi::Handle> found;
  switch (search) {
    case uefi::LocateSearch::kAllHandles:
      for (Record* record : order_) found.push_back(record);
      break;
    case uefi::LocateSearch::kByProtocol:
      if (protocol == nullptr) {
        *status = kInvalidParameter.raw();
        return {};
      }
      found = WithProtocol(*protocol);
      break;
    case uefi::LocateSearch::kByRegisterNotify: {
      // The key is compared by address before it is used, so a value that is no registration gives
      // an error and is not read through.
      auto registration = std::find_if(registrations_.begin(), registrations_.end(),
                                       [&](const auto& candidate) { return candidate.get() == search_key; });
      if (registration == registrations_.end()) {
        *status = kInvalidParameter.raw();
        return {};
      }
      // One handle per call: the next instance in install order.
      Interface* interface = nullptr;
      if (Record* next = NextFor(**registration, &interface)) found.push_back(next);
      break;
    }
    default:
      *status = kInvalidParameter.raw();
      return {};
  }
  if (found.empty()) *status = kNotFound.raw();
  return found;
}

uefi::EfiStatus Handles::LocateHandle(uefi::LocateSearch search, const uefi::Guid* protocol, void* search_key,
                                      uint64_t* buffer_size, uefi::Handle* buffer) {
  if (buffer_size == nullptr) return kInvalidParameter.raw();
  uefi::EfiStatus status = 0;
  std::vector<uefi::Handle> found = Search(search, protocol, search_key, &status);
  if (status != 0) return status;
  const uint64_t needed = found.size() * sizeof(uefi::Handle);
  // The size check precedes the null check, so a call with size 0 and no buffer asks for the size:
  // three handles need 24 bytes with 8-byte pointers.
  if (*buffer_size < needed) {
    *buffer_size = needed;
    return base::kBufferTooSmall.raw();
  }
  if (buffer == nullptr) return kInvalidParameter.raw();
  std::memcpy(buffer, found.data(), needed);
  *buffer_size = needed;
  // Search has checked the key, which makes the cast valid. Advancing only after the copy means a
  // call that ended in kBufferTooSmall loses no instance.
  if (search == uefi::LocateSearch::kByRegisterNotify) Advance(*static_cast<Registration*>(search_key));
  return 0;
}

uefi::EfiStatus Handles::LocateHandleBuffer(uefi::LocateSearch search, const uefi::Guid* protocol, void* search_key,
                                            uint64_t* count, uefi::Handle** buffer) {
  if (count == nullptr || buffer == nullptr) return kInvalidParameter.raw();
  *count = 0;
  *buffer = nullptr;
  uefi::EfiStatus status = 0;
  std::vector<uefi::Handle> found = Search(search, protocol, search_key, &status);
  if (status != 0) return status;
  auto* out = static_cast<uefi::Handle*>(firmware_.pool().AllocateForCaller(found.size() * sizeof(uefi::Handle)));
  if (out == nullptr) return base::kOutOfResources.raw();
  std::memcpy(out, found.data(), found.size() * sizeof(uefi::Handle));
  // Placed after the allocation, so that running out of memory leaves the instance for the next
  // call.
  if (search == uefi::LocateSearch::kByRegisterNotify) Advance(*static_cast<Registration*>(search_key));
  *buffer = out;
  *count = found.size();
  return 0;
}

uefi::EfiStatus Handles::LocateProtocol(const uefi::Guid* protocol, void* registration, void** interface) {
  if (protocol == nullptr || interface == nullptr) return kInvalidParameter.raw();
  *interface = nullptr;
  if (registration != nullptr) {
    auto found = std::find_if(registrations_.begin(), registrations_.end(),
                              [&](const auto& candidate) { return candidate.get() == registration; });
    if (found == registrations_.end() || (*found)->guid != *protocol) return kInvalidParameter.raw();
    Interface* next = nullptr;
    // With a registration each call returns the next instance and moves past it. Without one, the
    // earliest created handle that has the protocol answers.
    if (NextFor(**found, &next) == nullptr) return kNotFound.raw();
    *interface = next->interface;
    (*found)->position = next->installed;
    return 0;
  }
  for (Record* record : order_) {
    if (Interface* found = FindInterface(*record, *protocol)) {
      *interface = found->interface;
      return 0;
    }
  }
  return kNotFound.raw();
}

uefi::EfiStatus Handles::LocateDevicePath(const uefi::Guid* protocol, uefi::DevicePathNode** device_path,
                                          uefi::Handle* device) {
  if (protocol == nullptr || device_path == nullptr || *device_path == nullptr || device == nullptr) {
    return kInvalidParameter.raw();
  }
  // A match may end only at these offsets. For nodes at 0, 12 and 18 with the end node at 24, a
  // handle path of 18 bytes can match, and *device_path then moves to the node at 18.
  std::vector<size_t> starts;
  size_t wanted_end = 0;
  if (!WalkInstance(*device_path, &starts, &wanted_end)) return kInvalidParameter.raw();
  starts.push_back(wanted_end);  // a whole-path match ends at the end node
  const auto* wanted = reinterpret_cast<const uint8_t*>(*device_path);

  Record* best = nullptr;
  size_t best_size = 0;
  for (Record* record : order_) {
    if (FindInterface(*record, *protocol) == nullptr) continue;
    auto* path = static_cast<const uefi::DevicePathNode*>(Find(record, uefi::DevicePathNode::kGuid));
    size_t size = 0;
    // Handles without a usable path are passed over. A path that is only an end node has size 0
    // and matches anything, as the weakest candidate.
    if (path == nullptr || !WalkInstance(path, nullptr, &size)) continue;
    if (size > wanted_end || std::find(starts.begin(), starts.end(), size) == starts.end()) continue;
    if (std::memcmp(path, wanted, size) != 0) continue;
    // The longest match wins, and a tie stays with the handle created first.
    if (best == nullptr || size > best_size) {
      best = record;
      best_size = size;
    }
  }
  if (best == nullptr) return kNotFound.raw();
  *device = best;
  *device_path = reinterpret_cast<uefi::DevicePathNode*>(const_cast<uint8_t*>(wanted) + best_size);
  return 0;
}

bool Handles::DevicePathInstalled(const uefi::DevicePathNode* path) const {
  const size_t size = DevicePathSize(path);
  if (size == 0) return false;
  for (Record* record : order_) {
    auto* other = static_cast<const uefi::DevicePathNode*>(Find(record, uefi::DevicePathNode::kGuid));
    if (other != nullptr && DevicePathSize(other) == size && std::memcmp(other, path, size) == 0) return true;
  }
  return false;
}

uefi::EfiStatus Handles::InstallMultiple(uefi::Handle* handle, const std::vector<Pair>& pairs) {
  if (handle == nullptr) return kInvalidParameter.raw();
  // Held over the whole set, so notify functions run once it is complete or rolled back, not
  // between two installs.
  NotifyScope scope(firmware_.events());
  // Checked before the first install, so a device path that is already present needs no rollback.
  for (const Pair& pair : pairs) {
    if (*pair.guid == uefi::DevicePathNode::kGuid &&
        DevicePathInstalled(static_cast<const uefi::DevicePathNode*>(pair.interface))) {
      return base::kAlreadyStarted.raw();
    }
  }
  const uefi::Handle original = *handle;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const uefi::EfiStatus status = Install(handle, pairs[i].guid, uefi::InterfaceType::kNative, pairs[i].interface);
    if (status == 0) continue;
    // Undone from last to first: a failure at i = 2 removes pairs 1 and 0. If the handle was
    // created here, removing its last protocol destroys it, and *handle returns to null.
    for (size_t j = i; j-- > 0;) Uninstall(*handle, pairs[j].guid, pairs[j].interface);
    *handle = original;
    return status;
  }
  return 0;
}

uefi::EfiStatus Handles::UninstallMultiple(uefi::Handle handle, const std::vector<Pair>& pairs) {
  if (!IsHandle(handle)) return kInvalidParameter.raw();
  NotifyScope scope(firmware_.events());
  for (size_t i = 0; i < pairs.size(); ++i) {
    Record* record = Get(handle);
    // RemoveInterface is used instead of Uninstall so that the record survives being emptied
    // halfway; otherwise the handle could not be refilled on failure.
    if (record != nullptr && RemoveInterface(*record, *pairs[i].guid, pairs[i].interface) == 0) continue;
    // Put back what was taken; the handle still exists, since it held pairs[i]'s protocol or never lost one.
    for (size_t j = i; j-- > 0;) {
      uefi::Handle same = handle;
      // The restored interface gets a new install number and an empty open list, and its
      // registrations are signalled again.
      Install(&same, pairs[j].guid, uefi::InterfaceType::kNative, pairs[j].interface);
    }
    return kInvalidParameter.raw();
  }
  DestroyIfEmpty(handle);
  return 0;
}

uefi::EfiStatus Handles::InstallConfigurationTable(const uefi::Guid* guid, void* table) {
  if (guid == nullptr) return kInvalidParameter.raw();
  auto found = std::find_if(tables_.begin(), tables_.end(),
                            [&](const uefi::ConfigurationTable& entry) { return entry.VendorGuid == *guid; });
  if (found == tables_.end()) {
    // A null table means removal, so it is an error when there is no entry; a non-null one adds or
    // replaces.
    if (table == nullptr) return kNotFound.raw();
    tables_.push_back({*guid, table});
  } else if (table == nullptr) {
    tables_.erase(found);
  } else {
    found->VendorTable = table;
  }
  // Reached after an add, a replacement or a removal alike. tables_ is already updated when the
  // firmware and the event group named by the GUID hear of it.
  firmware_.TablesChanged();
  firmware_.events().SignalGroup(*guid);
  return 0;
}

}  // namespace fake
