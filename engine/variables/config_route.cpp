#include "engine/variables/config_route.h"

#include "engine/support/config_string.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/pool.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/hii.h"
#include "uefi/hii_config_access.h"

namespace engine {
namespace {

// The network driver keeps its settings behind its own pages and refuses a write of its whole store.
constexpr uefi::Guid kUndiStoreGuid = uefi::MakeGuid("A31ABB16-C627-475B-988E-7EE0776740F3");
constexpr base::Ucs2View kUndiStoreName = u"UndiNVData";

StoreKind KindOf(const SetupVariable& variable) {
  return (variable.flags & variable_flag::kNameValue) != 0 ? StoreKind::kNameValue : StoreKind::kBuffer;
}

}  // namespace

base::Ucs2View VariableName(const SetupVariable& variable) {
  size_t length = 0;
  while (length < kVariableNameChars && variable.name[length] != 0) ++length;
  return base::Ucs2View(variable.name, length);
}

base::Result<uefi::Handle> VariableDriver(const SetupVariable& variable) {
  uefi::HiiDatabase* database = TRY(uefi::LocateProtocol<uefi::HiiDatabase>());
  uefi::Handle driver = nullptr;
  TRY(uefi::ToStatus(database->GetPackageListHandle(
      database, reinterpret_cast<uefi::HiiHandle>(static_cast<uintptr_t>(variable.hii_handle)), &driver)));
  if (driver == nullptr) return base::kNotFound;
  return driver;
}

base::Result<base::Text> VariableConfigHeader(const SetupVariable& variable) {
  uefi::Handle driver = TRY(VariableDriver(variable));
  const uefi::DevicePathNode* path = TRY(uefi::HandleProtocol<uefi::DevicePathNode>(driver));
  const size_t size = DevicePathSize(path);
  return BuildConfigHeader(variable.guid, VariableName(variable),
                           base::Bytes(reinterpret_cast<const uint8_t*>(path), size));
}

base::Result<base::Buffer> ConfigRoute::ReadVariableByConfig(const SetupVariable& variable, uint32_t offset,
                                                             uint32_t width) {
  const StoreKind kind = KindOf(variable);
  const base::Text header = TRY(VariableConfigHeader(variable));
  const base::Text request = kind == StoreKind::kBuffer ? TRY(BufferRequest(header, offset, width))
                                                        : TRY(NameValueRequest(header, VariableName(variable)));

  char16_t* progress = nullptr;
  char16_t* results = nullptr;
  base::Status status;
  {
    const ScopedCallbackContext context(
        state_.contexts, {reinterpret_cast<uefi::HiiHandle>(static_cast<uintptr_t>(variable.hii_handle)), 0});
    const InCallbackScope in_callback(state_);
    if (kind == StoreKind::kBuffer) {
      uefi::HiiConfigRouting* routing = TRY(uefi::LocateProtocol<uefi::HiiConfigRouting>());
      status = uefi::ToStatus(routing->ExtractConfig(routing, request.c_str(), &progress, &results));
    } else {
      uefi::Handle driver = TRY(VariableDriver(variable));
      uefi::HiiConfigAccess* access = TRY(uefi::HandleProtocol<uefi::HiiConfigAccess>(driver));
      status = uefi::ToStatus(access->ExtractConfig(access, request.c_str(), &progress, &results));
    }
  }
  const PoolPtr<char16_t> owner(results);
  if (status.IsError()) return status;
  if (results == nullptr) return base::kNotFound;
  const base::Ucs2View answer = base::Ucs2Of(results);
  TRY(ValidateConfigString(answer, kind));
  if (kind == StoreKind::kBuffer) return DecodeBufferValue(answer, width);
  return DecodeNameValue(answer, VariableName(variable), width);
}

base::Status ConfigRoute::WriteVariableByConfig(const SetupVariable& variable, base::Bytes data) {
  if (variable.guid == kUndiStoreGuid && VariableName(variable) == kUndiStoreName) return base::kSuccess;
  const base::Text header = TRY(VariableConfigHeader(variable));
  const base::Text response = KindOf(variable) == StoreKind::kBuffer
                                  ? TRY(BufferResponse(header, data))
                                  : TRY(NameValueResponse(header, VariableName(variable), data));
  uefi::HiiConfigRouting* routing = TRY(uefi::LocateProtocol<uefi::HiiConfigRouting>());
  const InCallbackScope in_callback(state_);
  char16_t* progress = nullptr;
  return uefi::ToStatus(routing->RouteConfig(routing, response.c_str(), &progress));
}

}  // namespace engine
