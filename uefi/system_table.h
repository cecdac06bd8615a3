// The system table and the boot- and runtime-services tables, member for member in the order UEFI fixes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct DevicePathNode;
struct SimpleTextInput;
struct SimpleTextOutput;

enum class AllocateType : uint32_t { kAnyPages, kMaxAddress, kAddress };

enum class MemoryType : uint32_t {
  kReserved,
  kLoaderCode,
  kLoaderData,
  kBootServicesCode,
  kBootServicesData,
  kRuntimeServicesCode,
  kRuntimeServicesData,
  kConventional,
};

enum class TimerDelay : uint32_t { kCancel, kPeriodic, kRelative };

enum class InterfaceType : uint32_t { kNative };

enum class LocateSearch : uint32_t { kAllHandles, kByRegisterNotify, kByProtocol };

enum class ResetType : uint32_t { kCold, kWarm, kShutdown, kPlatformSpecific };

// CreateEvent types.
inline constexpr uint32_t kEvtTimer = 0x80000000;
inline constexpr uint32_t kEvtNotifyWait = 0x00000100;
inline constexpr uint32_t kEvtNotifySignal = 0x00000200;
inline constexpr uint32_t kEvtSignalExitBootServices = 0x00000201;

// OpenProtocol attributes.
inline constexpr uint32_t kOpenByHandleProtocol = 0x01;
inline constexpr uint32_t kOpenGetProtocol = 0x02;
inline constexpr uint32_t kOpenTestProtocol = 0x04;
inline constexpr uint32_t kOpenByChildController = 0x08;
inline constexpr uint32_t kOpenByDriver = 0x10;
inline constexpr uint32_t kOpenExclusive = 0x20;

// Variable attributes.
inline constexpr uint32_t kVariableNonVolatile = 0x1;
inline constexpr uint32_t kVariableBootService = 0x2;
inline constexpr uint32_t kVariableRuntime = 0x4;
inline constexpr uint32_t kVariableTimeBasedAuthenticatedWrite = 0x20;

using EventNotify = void(EFIAPI*)(Event event, void* context);

struct MemoryDescriptor {
  uint32_t Type;
  PhysicalAddress PhysicalStart;
  VirtualAddress VirtualStart;
  uint64_t NumberOfPages;
  uint64_t Attribute;
};

struct OpenProtocolInformationEntry {
  Handle AgentHandle;
  Handle ControllerHandle;
  uint32_t Attributes;
  uint32_t OpenCount;
};

struct BootServices {
  TableHeader Hdr;

  Tpl(EFIAPI* RaiseTPL)(Tpl new_tpl);
  void(EFIAPI* RestoreTPL)(Tpl old_tpl);

  EfiStatus(EFIAPI* AllocatePages)(AllocateType type, MemoryType memory_type, uint64_t pages, PhysicalAddress* memory);
  EfiStatus(EFIAPI* FreePages)(PhysicalAddress memory, uint64_t pages);
  EfiStatus(EFIAPI* GetMemoryMap)(uint64_t* map_size, MemoryDescriptor* map, uint64_t* map_key,
                                  uint64_t* descriptor_size, uint32_t* descriptor_version);
  EfiStatus(EFIAPI* AllocatePool)(MemoryType pool_type, uint64_t size, void** buffer);
  EfiStatus(EFIAPI* FreePool)(void* buffer);

  EfiStatus(EFIAPI* CreateEvent)(uint32_t type, Tpl notify_tpl, EventNotify notify, void* context, Event* event);
  EfiStatus(EFIAPI* SetTimer)(Event event, TimerDelay type, uint64_t trigger_time);
  EfiStatus(EFIAPI* WaitForEvent)(uint64_t count, Event* events, uint64_t* index);
  EfiStatus(EFIAPI* SignalEvent)(Event event);
  EfiStatus(EFIAPI* CloseEvent)(Event event);
  EfiStatus(EFIAPI* CheckEvent)(Event event);

  EfiStatus(EFIAPI* InstallProtocolInterface)(Handle* handle, const Guid* protocol, InterfaceType type,
                                              void* interface);
  EfiStatus(EFIAPI* ReinstallProtocolInterface)(Handle handle, const Guid* protocol, void* old_interface,
                                                void* new_interface);
  EfiStatus(EFIAPI* UninstallProtocolInterface)(Handle handle, const Guid* protocol, void* interface);
  EfiStatus(EFIAPI* HandleProtocol)(Handle handle, const Guid* protocol, void** interface);
  void* Reserved;
  EfiStatus(EFIAPI* RegisterProtocolNotify)(const Guid* protocol, Event event, void** registration);
  EfiStatus(EFIAPI* LocateHandle)(LocateSearch search, const Guid* protocol, void* search_key, uint64_t* buffer_size,
                                  Handle* buffer);
  EfiStatus(EFIAPI* LocateDevicePath)(const Guid* protocol, DevicePathNode** device_path, Handle* device);
  EfiStatus(EFIAPI* InstallConfigurationTable)(const Guid* guid, void* table);

  EfiStatus(EFIAPI* LoadImage)(uint8_t boot_policy, Handle parent_image, DevicePathNode* device_path,
                               void* source_buffer, uint64_t source_size, Handle* image_handle);
  EfiStatus(EFIAPI* StartImage)(Handle image_handle, uint64_t* exit_data_size, char16_t** exit_data);
  EfiStatus(EFIAPI* Exit)(Handle image_handle, EfiStatus exit_status, uint64_t exit_data_size, char16_t* exit_data);
  EfiStatus(EFIAPI* UnloadImage)(Handle image_handle);
  EfiStatus(EFIAPI* ExitBootServices)(Handle image_handle, uint64_t map_key);

  EfiStatus(EFIAPI* GetNextMonotonicCount)(uint64_t* count);
  EfiStatus(EFIAPI* Stall)(uint64_t microseconds);
  EfiStatus(EFIAPI* SetWatchdogTimer)(uint64_t timeout, uint64_t watchdog_code, uint64_t data_size,
                                      char16_t* watchdog_data);

  EfiStatus(EFIAPI* ConnectController)(Handle controller, Handle* driver_images, DevicePathNode* remaining_path,
                                       uint8_t recursive);
  EfiStatus(EFIAPI* DisconnectController)(Handle controller, Handle driver_image, Handle child);

  EfiStatus(EFIAPI* OpenProtocol)(Handle handle, const Guid* protocol, void** interface, Handle agent,
                                  Handle controller, uint32_t attributes);
  EfiStatus(EFIAPI* CloseProtocol)(Handle handle, const Guid* protocol, Handle agent, Handle controller);
  EfiStatus(EFIAPI* OpenProtocolInformation)(Handle handle, const Guid* protocol,
                                             OpenProtocolInformationEntry** entries, uint64_t* count);

  EfiStatus(EFIAPI* ProtocolsPerHandle)(Handle handle, Guid*** protocols, uint64_t* count);
  EfiStatus(EFIAPI* LocateHandleBuffer)(LocateSearch search, const Guid* protocol, void* search_key, uint64_t* count,
                                        Handle** buffer);
  EfiStatus(EFIAPI* LocateProtocol)(const Guid* protocol, void* registration, void** interface);
  EfiStatus(EFIAPI* InstallMultipleProtocolInterfaces)(Handle* handle, ...);
  EfiStatus(EFIAPI* UninstallMultipleProtocolInterfaces)(Handle handle, ...);

  EfiStatus(EFIAPI* CalculateCrc32)(const void* data, uint64_t size, uint32_t* crc);

  void(EFIAPI* CopyMem)(void* destination, const void* source, uint64_t length);
  void(EFIAPI* SetMem)(void* buffer, uint64_t size, uint8_t value);
  EfiStatus(EFIAPI* CreateEventEx)(uint32_t type, Tpl notify_tpl, EventNotify notify, const void* context,
                                   const Guid* event_group, Event* event);
};
static_assert(offsetof(BootServices, RaiseTPL) == 24);
static_assert(offsetof(BootServices, AllocatePool) == 64);
static_assert(offsetof(BootServices, CreateEvent) == 80);
static_assert(offsetof(BootServices, InstallProtocolInterface) == 128);
static_assert(offsetof(BootServices, LoadImage) == 200);
static_assert(offsetof(BootServices, Stall) == 248);
static_assert(offsetof(BootServices, OpenProtocol) == 280);
static_assert(offsetof(BootServices, LocateProtocol) == 320);
static_assert(offsetof(BootServices, CalculateCrc32) == 344);
static_assert(sizeof(BootServices) == 376);

struct CapsuleHeader;

struct RuntimeServices {
  TableHeader Hdr;

  EfiStatus(EFIAPI* GetTime)(Time* time, TimeCapabilities* capabilities);
  EfiStatus(EFIAPI* SetTime)(const Time* time);
  EfiStatus(EFIAPI* GetWakeupTime)(uint8_t* enabled, uint8_t* pending, Time* time);
  EfiStatus(EFIAPI* SetWakeupTime)(uint8_t enable, Time* time);

  EfiStatus(EFIAPI* SetVirtualAddressMap)(uint64_t map_size, uint64_t descriptor_size, uint32_t descriptor_version,
                                          MemoryDescriptor* virtual_map);
  EfiStatus(EFIAPI* ConvertPointer)(uint64_t debug_disposition, void** address);

  EfiStatus(EFIAPI* GetVariable)(const char16_t* name, const Guid* vendor, uint32_t* attributes, uint64_t* data_size,
                                 void* data);
  EfiStatus(EFIAPI* GetNextVariableName)(uint64_t* name_size, char16_t* name, Guid* vendor);
  EfiStatus(EFIAPI* SetVariable)(const char16_t* name, const Guid* vendor, uint32_t attributes, uint64_t data_size,
                                 const void* data);

  EfiStatus(EFIAPI* GetNextHighMonotonicCount)(uint32_t* high_count);
  void(EFIAPI* ResetSystem)(ResetType type, EfiStatus status, uint64_t data_size, const void* data);

  EfiStatus(EFIAPI* UpdateCapsule)(CapsuleHeader** capsules, uint64_t count, PhysicalAddress scatter_gather_list);
  EfiStatus(EFIAPI* QueryCapsuleCapabilities)(CapsuleHeader** capsules, uint64_t count, uint64_t* maximum_size,
                                              ResetType* reset_type);
  EfiStatus(EFIAPI* QueryVariableInfo)(uint32_t attributes, uint64_t* maximum_storage, uint64_t* remaining_storage,
                                       uint64_t* maximum_variable_size);
};
static_assert(offsetof(RuntimeServices, GetVariable) == 72);
static_assert(offsetof(RuntimeServices, ResetSystem) == 104);
static_assert(sizeof(RuntimeServices) == 136);

struct ConfigurationTable {
  Guid VendorGuid;
  void* VendorTable;
};
static_assert(sizeof(ConfigurationTable) == 24);

struct SystemTable {
  TableHeader Hdr;
  char16_t* FirmwareVendor;
  uint32_t FirmwareRevision;
  Handle ConsoleInHandle;
  SimpleTextInput* ConIn;
  Handle ConsoleOutHandle;
  SimpleTextOutput* ConOut;
  Handle StandardErrorHandle;
  SimpleTextOutput* StdErr;
  RuntimeServices* RuntimeServices;
  BootServices* BootServices;
  uint64_t NumberOfTableEntries;
  ConfigurationTable* ConfigurationTable;
};
static_assert(offsetof(SystemTable, ConsoleInHandle) == 40);
static_assert(offsetof(SystemTable, ConOut) == 64);
static_assert(offsetof(SystemTable, BootServices) == 96);
static_assert(sizeof(SystemTable) == 120);

}  // namespace uefi
