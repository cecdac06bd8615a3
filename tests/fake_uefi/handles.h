// The handle and protocol database of the fake boot services, with open records per agent and controller,
// protocol-install notifications, device-path lookup and the configuration tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "uefi/device_path.h"
#include "uefi/guid.h"
#include "uefi/system_table.h"
#include "uefi/types.h"

namespace fake {

class Firmware;

class Handles {
 public:
  struct Open {
    uefi::Handle agent;
    uefi::Handle controller;
    uint32_t attributes;
    uint32_t count;
  };
  struct Interface {
    uefi::Guid guid;
    void* interface;
    std::vector<Open> opens;
    uint64_t installed = 0;  // install order across the database; a reinstall counts as a new install
  };
  struct Record {
    uint64_t serial = 0;
    std::vector<std::unique_ptr<Interface>> protocols;
  };
  // A registration walks the protocol's instances in install order, from the first one on: lookups by it return
  // the instances that were there before it too, which is why callers signal their event once at once.
  struct Registration {
    uefi::Guid guid;
    uefi::Event event;
    uint64_t position = 0;  // the install order of the last instance returned
  };

  explicit Handles(Firmware& firmware) : firmware_(firmware) {}
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  bool IsHandle(uefi::Handle handle) const { return live_.count(handle) != 0; }
  // The interface of a protocol on a handle, or null; for tests.
  void* Find(uefi::Handle handle, const uefi::Guid& protocol) const;
  // Every handle that carries the protocol, in creation order; for tests.
  std::vector<uefi::Handle> WithProtocol(const uefi::Guid& protocol) const;
  const Interface* InterfaceOf(uefi::Handle handle, const uefi::Guid& protocol) const;
  size_t handle_count() const { return order_.size(); }

  // Installs for the firmware's own devices; aborts the test program on failure.
  uefi::Handle InstallOwned(uefi::Handle handle, const uefi::Guid& protocol, void* interface);

  // The services.
  uefi::EfiStatus Install(uefi::Handle* handle, const uefi::Guid* protocol, uefi::InterfaceType type, void* interface);
  uefi::EfiStatus Reinstall(uefi::Handle handle, const uefi::Guid* protocol, void* old_interface, void* new_interface);
  uefi::EfiStatus Uninstall(uefi::Handle handle, const uefi::Guid* protocol, void* interface);
  uefi::EfiStatus HandleProtocol(uefi::Handle handle, const uefi::Guid* protocol, void** interface);
  uefi::EfiStatus RegisterNotify(const uefi::Guid* protocol, uefi::Event event, void** registration);
  uefi::EfiStatus LocateHandle(uefi::LocateSearch search, const uefi::Guid* protocol, void* search_key,
                               uint64_t* buffer_size, uefi::Handle* buffer);
  uefi::EfiStatus LocateHandleBuffer(uefi::LocateSearch search, const uefi::Guid* protocol, void* search_key,
                                     uint64_t* count, uefi::Handle** buffer);
  uefi::EfiStatus LocateProtocol(const uefi::Guid* protocol, void* registration, void** interface);
  uefi::EfiStatus LocateDevicePath(const uefi::Guid* protocol, uefi::DevicePathNode** device_path,
                                   uefi::Handle* device);
  uefi::EfiStatus OpenProtocol(uefi::Handle handle, const uefi::Guid* protocol, void** interface, uefi::Handle agent,
                               uefi::Handle controller, uint32_t attributes);
  uefi::EfiStatus CloseProtocol(uefi::Handle handle, const uefi::Guid* protocol, uefi::Handle agent,
                                uefi::Handle controller);
  uefi::EfiStatus OpenProtocolInformation(uefi::Handle handle, const uefi::Guid* protocol,
                                          uefi::OpenProtocolInformationEntry** entries, uint64_t* count);
  uefi::EfiStatus ProtocolsPerHandle(uefi::Handle handle, uefi::Guid*** protocols, uint64_t* count);
  uefi::EfiStatus InstallConfigurationTable(const uefi::Guid* guid, void* table);

  // Installs or uninstalls (guid, interface) pairs as one step: all or nothing, notifications after.
  struct Pair {
    const uefi::Guid* guid;
    void* interface;
  };
  uefi::EfiStatus InstallMultiple(uefi::Handle* handle, const std::vector<Pair>& pairs);
  uefi::EfiStatus UninstallMultiple(uefi::Handle handle, const std::vector<Pair>& pairs);

  // The configuration tables, as the system table shows them.
  const std::vector<uefi::ConfigurationTable>& configuration_tables() const { return tables_; }

  // Called when an event closes: its registrations go with it.
  void ForgetEvent(uefi::Event event);

 private:
  Record* Get(uefi::Handle handle) const;
  Interface* FindInterface(Record& record, const uefi::Guid& protocol) const;
  std::vector<uefi::Handle> Search(uefi::LocateSearch search, const uefi::Guid* protocol, void* search_key,
                                   uefi::EfiStatus* status);
  void Notify(const uefi::Guid& protocol);
  // The next instance for a registration, in install order; null when there is none.
  Record* NextFor(const Registration& registration, Interface** interface) const;
  void Advance(Registration& registration);
  uefi::EfiStatus RemoveInterface(Record& record, const uefi::Guid& protocol, void* interface);
  void DestroyIfEmpty(uefi::Handle handle);
  bool DevicePathInstalled(const uefi::DevicePathNode* path) const;

  Firmware& firmware_;
  std::map<uefi::Handle, std::unique_ptr<Record>> live_;
  std::vector<std::unique_ptr<Record>> destroyed_;  // kept so that a stale handle never names a new one
  std::vector<Record*> order_;
  std::vector<std::unique_ptr<Registration>> registrations_;
  std::vector<uefi::ConfigurationTable> tables_;
  uint64_t serial_ = 0;
  uint64_t installs_ = 0;
};

// Bytes of a device path up to and including its end node, or 0 when it is malformed within limit bytes.
size_t DevicePathSize(const uefi::DevicePathNode* path, size_t limit = 1 << 16);

}  // namespace fake
