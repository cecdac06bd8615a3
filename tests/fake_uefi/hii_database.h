// The HII Database: package lists registered by drivers, with notifications of packages added and removed. String
// packages are kept parsed, so that HII String reads and changes them; exports show the changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tests/fake_uefi/hii_string_package.h"
#include "uefi/hii.h"

namespace fake {

class Firmware;

class HiiDatabase {
 public:
  struct Package {
    uint8_t type;
    std::vector<uint8_t> bytes;            // the whole package as registered
    std::optional<StringPackage> strings;  // for string packages
    bool changed = false;                  // bytes no longer show strings
  };
  struct PackageList {
    uefi::Guid guid;
    uefi::Handle driver;
    std::vector<Package> packages;
  };

  explicit HiiDatabase(Firmware& firmware);
  HiiDatabase(const HiiDatabase&) = delete;
  HiiDatabase& operator=(const HiiDatabase&) = delete;

  uefi::HiiDatabase* protocol() { return &port_.protocol; }
  PackageList* Find(uefi::HiiHandle handle);
  std::vector<uefi::HiiHandle> handles() const;
  // Registers a package list directly, as another driver would have; aborts on a malformed list.
  uefi::HiiHandle Add(const std::vector<uint8_t>& package_list, uefi::Handle driver = nullptr);

  // The services.
  uefi::EfiStatus NewPackageList(const uefi::HiiPackageListHeader* list, uefi::Handle driver, uefi::HiiHandle* handle);
  uefi::EfiStatus RemovePackageList(uefi::HiiHandle handle);
  uefi::EfiStatus UpdatePackageList(uefi::HiiHandle handle, const uefi::HiiPackageListHeader* list);
  uefi::EfiStatus ListPackageLists(uint8_t type, const uefi::Guid* guid, uint64_t* size, uefi::HiiHandle* handles);
  uefi::EfiStatus ExportPackageLists(uefi::HiiHandle handle, uint64_t* size, uefi::HiiPackageListHeader* buffer);
  uefi::EfiStatus RegisterPackageNotify(uint8_t type, const uefi::Guid* guid, uefi::HiiPackageNotify notify,
                                        uint64_t notify_type, uefi::Handle* notify_handle);
  uefi::EfiStatus UnregisterPackageNotify(uefi::Handle notify_handle);
  uefi::EfiStatus GetPackageListHandle(uefi::HiiHandle handle, uefi::Handle* driver);

  struct Port {
    uefi::HiiDatabase protocol;
    HiiDatabase* owner;
  };

 private:
  struct Notification {
    uint8_t type;
    std::optional<uefi::Guid> guid;
    uefi::HiiPackageNotify notify;
    uint64_t notify_type;
  };

  base::Result<std::vector<Package>> ParseList(const uefi::HiiPackageListHeader* list);
  void NotifyAll(uint64_t notify_type, const Package& package, uefi::HiiHandle handle);
  std::vector<uint8_t> Export(const PackageList& list) const;

  Firmware& firmware_;
  Port port_;
  std::vector<std::unique_ptr<PackageList>> lists_;
  std::vector<std::unique_ptr<PackageList>> removed_;  // kept so that a stale handle never names a new list
  std::vector<std::unique_ptr<Notification>> notifications_;
};

// The GUID of a GUID package (the 16 bytes after its header).
std::optional<uefi::Guid> PackageGuid(const HiiDatabase::Package& package);

}  // namespace fake
