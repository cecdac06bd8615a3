#include "engine/post/boot_logo_table.h"

#include "engine/core/engine.h"
#include "engine/support/status_report.h"
#include "uefi/acpi_table.h"
#include "uefi/firmware.h"

namespace engine {

namespace {

BgrtTable* TableOf(Engine& engine) { return static_cast<BgrtTable*>(engine.shared().logo_table); }

}  // namespace

void InstallBgrtTable(Engine& engine, PoolPtr<uint8_t> image, uint32_t x, uint32_t y, LogoShown displayed) {
  base::Result<uefi::AcpiTable*> acpi = uefi::LocateProtocol<uefi::AcpiTable>();
  if (!acpi.ok() || !image) return;
  PoolPtr<BgrtTable> table(static_cast<BgrtTable*>(AllocPool(sizeof(BgrtTable))));
  if (!table) return;
  *table = BuildBgrtTable(reinterpret_cast<uintptr_t>(image.get()), x, y, displayed);
  uint64_t key = 0;
  if ((*acpi)->InstallAcpiTable(*acpi, table.get(), sizeof(BgrtTable), &key) != 0) return;
  SharedPostData& shared = engine.shared();
  uefi::PoolFree(shared.logo_table);
  uefi::PoolFree(engine.logo().table_image);
  shared.logo_table = table.release();
  shared.logo_table_key = key;
  engine.logo().table_image = image.release();
  DebugLine(u"POST: boot-logo table at %d,%d\n", x, y);
}

void ClearLogoStatus(Engine& engine) {
  BgrtTable* table = TableOf(engine);
  if (table == nullptr || !ClearBgrtDisplayed(*table)) return;
  base::Result<uefi::AcpiTable*> acpi = uefi::LocateProtocol<uefi::AcpiTable>();
  if (!acpi.ok()) return;
  if ((*acpi)->UninstallAcpiTable(*acpi, engine.shared().logo_table_key) != 0) return;
  uint64_t key = 0;
  if ((*acpi)->InstallAcpiTable(*acpi, table, sizeof(BgrtTable), &key) == 0) engine.shared().logo_table_key = key;
}

void RemoveBgrtTable(Engine& engine) {
  SharedPostData& shared = engine.shared();
  if (shared.logo_table == nullptr) return;
  base::Result<uefi::AcpiTable*> acpi = uefi::LocateProtocol<uefi::AcpiTable>();
  if (!acpi.ok() || (*acpi)->UninstallAcpiTable(*acpi, shared.logo_table_key) != 0) return;
  uefi::PoolFree(engine.logo().table_image);
  engine.logo().table_image = nullptr;
  uefi::PoolFree(shared.logo_table);
  shared.logo_table = nullptr;
  shared.logo_table_key = 0;
}

}  // namespace engine
