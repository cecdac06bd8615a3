/*
 * Keeps registered package lists in memory and serves the HII Database protocol from them. A call
 * through the protocol table lands in a free function, which finds the owning object from the self
 * pointer and passes the arguments on to its method. NewPackageList and UpdatePackageList run the
 * raw bytes through ParseList before they touch the stored lists, so malformed input changes
 * nothing. The handle given out is the address of the stored PackageList, and lookups compare
 * against that address. Notifications run inside the call that causes them: a removal is announced
 * while the package is still stored, an addition once it is.
 */
#include "tests/fake_uefi/hii_database.h"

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

// The cast works because protocol is the first member of Port, so a pointer to one is a pointer to
// the other. Keep it first. The owner pointer is not const, so a const self still leads to a
// database that can be changed.
HiiDatabase& Of(const uefi::HiiDatabase* self) { return *reinterpret_cast<const HiiDatabase::Port*>(self)->owner; }

EFIAPI uefi::EfiStatus DbNew(const uefi::HiiDatabase* self, const uefi::HiiPackageListHeader* list, uefi::Handle driver,
                             uefi::HiiHandle* handle) {
  return Of(self).NewPackageList(list, driver, handle);
}
EFIAPI uefi::EfiStatus DbRemove(const uefi::HiiDatabase* self, uefi::HiiHandle handle) {
  return Of(self).RemovePackageList(handle);
}
EFIAPI uefi::EfiStatus DbUpdate(const uefi::HiiDatabase* self, uefi::HiiHandle handle,
                                const uefi::HiiPackageListHeader* list) {
  return Of(self).UpdatePackageList(handle, list);
}
EFIAPI uefi::EfiStatus DbList(const uefi::HiiDatabase* self, uint8_t type, const uefi::Guid* guid, uint64_t* size,
                              uefi::HiiHandle* handles) {
  return Of(self).ListPackageLists(type, guid, size, handles);
}
EFIAPI uefi::EfiStatus DbExport(const uefi::HiiDatabase* self, uefi::HiiHandle handle, uint64_t* size,
                                uefi::HiiPackageListHeader* buffer) {
  return Of(self).ExportPackageLists(handle, size, buffer);
}
EFIAPI uefi::EfiStatus DbRegisterNotify(const uefi::HiiDatabase* self, uint8_t type, const uefi::Guid* guid,
                                        uefi::HiiPackageNotify notify, uint64_t notify_type, uefi::Handle* handle) {
  return Of(self).RegisterPackageNotify(type, guid, notify, notify_type, handle);
}
EFIAPI uefi::EfiStatus DbUnregisterNotify(const uefi::HiiDatabase* self, uefi::Handle handle) {
  return Of(self).UnregisterPackageNotify(handle);
}
// No keyboard layouts are held, so the three layout services check their required pointer and then
// answer not found.
EFIAPI uefi::EfiStatus DbFindKeyboardLayouts(const uefi::HiiDatabase*, uint16_t* length, uefi::Guid*) {
  if (length == nullptr) return kInvalidParameter.raw();
  return kNotFound.raw();
}
EFIAPI uefi::EfiStatus DbGetKeyboardLayout(const uefi::HiiDatabase*, const uefi::Guid*, uint16_t* length, void*) {
  if (length == nullptr) return kInvalidParameter.raw();
  return kNotFound.raw();
}
EFIAPI uefi::EfiStatus DbSetKeyboardLayout(const uefi::HiiDatabase*, const uefi::Guid* guid) {
  return guid == nullptr ? kInvalidParameter.raw() : kNotFound.raw();
}
EFIAPI uefi::EfiStatus DbGetPackageListHandle(const uefi::HiiDatabase* self, uefi::HiiHandle handle,
                                              uefi::Handle* driver) {
  return Of(self).GetPackageListHandle(handle, driver);
}

// For GUID packages the type alone is not enough and the GUID must agree too. For other types the
// guid argument is ignored.
bool Matches(const HiiDatabase::Package& package, uint8_t type, const std::optional<uefi::Guid>& guid) {
  if (type == uefi::hii_package::kTypeAll) return true;
  if (package.type != type) return false;
  return type != uefi::hii_package::kGuid || PackageGuid(package) == guid;
}
}  // namespace

// The size check covers the 4-byte package header plus the 16-byte GUID, so a GUID package under
// 20 bytes yields no GUID instead of a read past its end.
std::optional<uefi::Guid> PackageGuid(const HiiDatabase::Package& package) {
  if (package.type != uefi::hii_package::kGuid || package.bytes.size() < 4 + sizeof(uefi::Guid)) return {};
  return uefi::GuidFromBytes(package.bytes.data() + 4);
}

HiiDatabase::HiiDatabase(Firmware& firmware) : firmware_(firmware) {
  // The entries are positional and must stay in the order of the protocol's members.
  port_.protocol = {DbNew,
                    DbRemove,
                    DbUpdate,
                    DbList,
                    DbExport,
                    DbRegisterNotify,
                    DbUnregisterNotify,
                    DbFindKeyboardLayouts,
                    DbGetKeyboardLayout,
                    DbSetKeyboardLayout,
                    DbGetPackageListHandle};
  // The stored this pointer ties the port to this object's address, which is why the class cannot
  // be copied.
  port_.owner = this;
}

// The handle is compared and not dereferenced, so null, stale or foreign values simply find
// nothing.
HiiDatabase::PackageList* HiiDatabase::Find(uefi::HiiHandle handle) {
  for (auto& list : lists_) {
    if (list.get() == handle) return list.get();
  }
  return nullptr;
}

std::vector<uefi::HiiHandle> HiiDatabase::handles() const {
  std::vector<uefi::HiiHandle> out;
  for (const auto& list : lists_) out.push_back(list.get());
  return out;
}

// Splits a raw list into packages, each with its own copy of its bytes, so the caller may free the
// list afterwards. The length comes from the list's own header, so the caller's buffer must really
// hold that many bytes.
base::Result<std::vector<HiiDatabase::Package>> HiiDatabase::ParseList(const uefi::HiiPackageListHeader* list) {
  uint32_t total = 0;
  // Copied out with memcpy because the list may sit at an address not aligned for a 32-bit read.
  std::memcpy(&total, reinterpret_cast<const uint8_t*>(list) + offsetof(uefi::HiiPackageListHeader, PackageLength),
              sizeof total);
  // The smallest valid list is a header followed by a bare 4-byte end package.
  if (total < sizeof(uefi::HiiPackageListHeader) + 4) return kInvalidParameter;
  base::ByteReader in(reinterpret_cast<const uint8_t*>(list) + sizeof(uefi::HiiPackageListHeader),
                      total - sizeof(uefi::HiiPackageListHeader));
  std::vector<Package> packages;
  for (;;) {
    // Taken before the header word is read, so that rest starts at the package header and length
    // can be measured from there.
    const base::Bytes rest = in.Peek();
    const uint32_t length_and_type = TRY(in.Le32());
    // The low 24 bits are the length, header included, and the top 8 bits the type: 0x04000012 is
    // type 4 with 18 bytes, 14 of them after the header.
    const uint32_t length = length_and_type & 0xFFFFFF;
    const auto type = static_cast<uint8_t>(length_and_type >> 24);
    // A length below 4 would make the subtraction in the next step wrap around.
    if (length < 4 || length > rest.size()) return kInvalidParameter;
    TRY(in.Skip(length - 4));
    // The end package closes the list and is not stored. Bytes after it are ignored, and a list
    // that runs out before one fails at the read of the next header.
    if (type == uefi::hii_package::kEnd) return packages;
    Package package{type, std::vector<uint8_t>(rest.begin(), rest.begin() + length), {}, false};
    if (type == uefi::hii_package::kStrings) package.strings = TRY(ParseStringPackage(package.bytes));
    packages.push_back(std::move(package));
  }
}

// Callbacks get the package's bytes as registered, even if its strings have changed since. The
// GUID pointer refers to a local and is valid only during the callback.
void HiiDatabase::NotifyAll(uint64_t notify_type, const Package& package, uefi::HiiHandle handle) {
  const std::optional<uefi::Guid> guid = PackageGuid(package);
  // Indexed, with the size read again on each turn, because a callback may register another
  // notification and make the vector reallocate. The Notification itself is on the heap and does
  // not move.
  for (size_t i = 0; i < notifications_.size(); ++i) {
    const Notification& n = *notifications_[i];
    if (n.notify_type != notify_type || n.type != package.type) continue;
    if (n.type == uefi::hii_package::kGuid && n.guid != guid) continue;
    n.notify(package.type, guid ? &*guid : nullptr,
             reinterpret_cast<const uefi::HiiPackageHeader*>(package.bytes.data()), handle, notify_type);
  }
}

// Besides malformed lists, a second list with the same GUID and driver aborts too. The default
// null driver counts as a driver in that comparison.
uefi::HiiHandle HiiDatabase::Add(const std::vector<uint8_t>& package_list, uefi::Handle driver) {
  uefi::HiiHandle handle = nullptr;
  const uefi::EfiStatus status =
      NewPackageList(reinterpret_cast<const uefi::HiiPackageListHeader*>(package_list.data()), driver, &handle);
  if (status != 0) {
    std::fprintf(stderr, "fake HII database: a test's package list was refused (%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return handle;
}

uefi::EfiStatus HiiDatabase::NewPackageList(const uefi::HiiPackageListHeader* list, uefi::Handle driver,
                                            uefi::HiiHandle* handle) {
  if (list == nullptr || handle == nullptr) return kInvalidParameter.raw();
  uefi::Guid guid;
  std::memcpy(&guid, list, sizeof guid);
  // One list per GUID and driver: another driver may register a list of the same GUID.
  for (const auto& existing : lists_) {
    if (existing->guid == guid && existing->driver == driver) return kInvalidParameter.raw();
  }
  // Parsed before anything is stored, so a refused list leaves the database and the caller's
  // handle as they were.
  auto packages = ParseList(list);
  if (!packages) return packages.status().raw();
  lists_.push_back(std::make_unique<PackageList>(PackageList{guid, driver, std::move(*packages)}));
  // The pointer stays valid when lists_ grows, since the vector holds owning pointers and not the
  // lists. The loop below uses it rather than lists_.back(), which would name another list if a
  // callback registered one.
  PackageList* added = lists_.back().get();
  *handle = added;
  for (const Package& package : added->packages) NotifyAll(uefi::hii_notify::kNewPack, package, added);
  return 0;
}

uefi::EfiStatus HiiDatabase::RemovePackageList(uefi::HiiHandle handle) {
  auto found = std::find_if(lists_.begin(), lists_.end(), [&](const auto& list) { return list.get() == handle; });
  if (found == lists_.end()) return kNotFound.raw();
  // Announced before the list leaves lists_, so a callback can still look the handle up and read
  // its packages.
  for (const Package& package : (*found)->packages) NotifyAll(uefi::hii_notify::kRemovePack, package, handle);
  removed_.push_back(std::move(*found));
  lists_.erase(found);
  return 0;
}

// Replaces packages by type and keeps the list's own GUID and driver; the GUID in the new list's
// header is not looked at.
uefi::EfiStatus HiiDatabase::UpdatePackageList(uefi::HiiHandle handle, const uefi::HiiPackageListHeader* list) {
  if (list == nullptr) return kInvalidParameter.raw();
  PackageList* target = Find(handle);
  if (target == nullptr) return kNotFound.raw();
  auto packages = ParseList(list);
  // Nothing has been removed yet at this point, so a malformed update leaves the old packages in
  // place.
  if (!packages) return packages.status().raw();
  // A new package replaces every old one of its type (of its GUID, for GUID packages).
  for (const Package& added : *packages) {
    const std::optional<uefi::Guid> guid = PackageGuid(added);
    auto& old = target->packages;
    for (auto at = old.begin(); at != old.end();) {
      // PackageGuid is empty on both sides for other types, so there the type alone decides. An
      // update with one string package therefore removes the old string packages of every
      // language.
      if (at->type == added.type && PackageGuid(*at) == guid) {
        // The notification must come before the erase, which destroys the bytes handed to the
        // callback.
        NotifyAll(uefi::hii_notify::kRemovePack, *at, handle);
        at = old.erase(at);
      } else {
        ++at;
      }
    }
  }
  // A second pass, after all removals. In a single pass, the second of two new string packages
  // would remove the first one just added.
  for (Package& added : *packages) {
    target->packages.push_back(std::move(added));
    NotifyAll(uefi::hii_notify::kAddPack, target->packages.back(), handle);
  }
  return 0;
}

uefi::EfiStatus HiiDatabase::ListPackageLists(uint8_t type, const uefi::Guid* guid, uint64_t* size,
                                              uefi::HiiHandle* handles_out) {
  // A size of zero with a null buffer is allowed, as the way to ask for the needed size.
  if (size == nullptr || (*size != 0 && handles_out == nullptr)) return kInvalidParameter.raw();
  // A GUID must be given for the GUID type and must be absent for any other.
  if ((type == uefi::hii_package::kGuid) != (guid != nullptr)) return kInvalidParameter.raw();
  std::optional<uefi::Guid> wanted;
  if (guid != nullptr) wanted = *guid;
  std::vector<uefi::HiiHandle> found;
  for (const auto& list : lists_) {
    const bool any = std::any_of(list->packages.begin(), list->packages.end(),
                                 [&](const Package& package) { return Matches(package, type, wanted); });
    // The second test lets a list without packages, one that held just an end package, still show
    // up when all types are asked for.
    if (any || type == uefi::hii_package::kTypeAll) found.push_back(list.get());
  }
  if (found.empty()) return kNotFound.raw();
  // Sizes are in bytes, not handles: three handles of 8 bytes need 24, and a smaller buffer gets
  // that number back with no handles written.
  const uint64_t needed = found.size() * sizeof(uefi::HiiHandle);
  if (*size < needed) {
    *size = needed;
    return base::kBufferTooSmall.raw();
  }
  std::memcpy(handles_out, found.data(), needed);
  *size = needed;
  return 0;
}

std::vector<uint8_t> HiiDatabase::Export(const PackageList& list) const {
  std::vector<uint8_t> packages;
  for (const Package& package : list.packages) {
    // Once strings have changed, the registered bytes are out of date and the package is rebuilt
    // from its parsed form. The changed flag may be set only on a package that has strings, since
    // they are dereferenced here.
    const std::vector<uint8_t> bytes = package.changed ? SerializeStringPackage(*package.strings) : package.bytes;
    packages.insert(packages.end(), bytes.begin(), bytes.end());
  }
  return MakePackageList(list.guid, {packages});
}

uefi::EfiStatus HiiDatabase::ExportPackageLists(uefi::HiiHandle handle, uint64_t* size,
                                                uefi::HiiPackageListHeader* buffer) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return kInvalidParameter.raw();
  std::vector<uint8_t> out;
  // A null handle exports every list, one after another in registration order.
  if (handle != nullptr) {
    PackageList* list = Find(handle);
    if (list == nullptr) return kNotFound.raw();
    out = Export(*list);
  } else {
    for (const auto& list : lists_) {
      const std::vector<uint8_t> one = Export(*list);
      out.insert(out.end(), one.begin(), one.end());
    }
  }
  if (*size < out.size()) {
    *size = out.size();
    return base::kBufferTooSmall.raw();
  }
  // An empty database exports zero bytes with success, and the buffer may then be null, so the
  // copy is skipped.
  if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
  *size = out.size();
  return 0;
}

uefi::EfiStatus HiiDatabase::RegisterPackageNotify(uint8_t type, const uefi::Guid* guid, uefi::HiiPackageNotify notify,
                                                   uint64_t notify_type, uefi::Handle* notify_handle) {
  if (notify == nullptr || notify_handle == nullptr) return kInvalidParameter.raw();
  if ((type == uefi::hii_package::kGuid) != (guid != nullptr)) return kInvalidParameter.raw();
  // Exactly one kind is accepted per registration; a combination of kinds is refused, and a caller
  // that wants two registers twice.
  const bool one_kind = notify_type == uefi::hii_notify::kNewPack || notify_type == uefi::hii_notify::kRemovePack ||
                        notify_type == uefi::hii_notify::kExportPack || notify_type == uefi::hii_notify::kAddPack;
  if (!one_kind) return kInvalidParameter.raw();
  auto notification = std::make_unique<Notification>(Notification{type, {}, notify, notify_type});
  if (guid != nullptr) notification->guid = *guid;
  *notify_handle = notification.get();
  notifications_.push_back(std::move(notification));
  return 0;
}

uefi::EfiStatus HiiDatabase::UnregisterPackageNotify(uefi::Handle notify_handle) {
  auto found = std::find_if(notifications_.begin(), notifications_.end(),
                            [&](const auto& n) { return n.get() == notify_handle; });
  if (found == notifications_.end()) return kNotFound.raw();
  notifications_.erase(found);
  return 0;
}

uefi::EfiStatus HiiDatabase::GetPackageListHandle(uefi::HiiHandle handle, uefi::Handle* driver) {
  if (driver == nullptr) return kInvalidParameter.raw();
  PackageList* list = Find(handle);
  // An unknown handle is an invalid parameter here, whereas the other services that take a list
  // handle report not found.
  if (list == nullptr) return kInvalidParameter.raw();
  *driver = list->driver;
  return 0;
}

}  // namespace fake
