#include "boards/qemu/graphics_modes.h"

#include "boards/qemu/debug_log.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/system_table.h"

namespace board {
namespace {

constexpr ModeSize kOffered = {1024, 768};
constexpr size_t kMostModes = 64;
constexpr size_t kMostOutputs = 4;

struct Filter {
  uefi::GraphicsOutput* output = nullptr;
  decltype(uefi::GraphicsOutput::QueryMode) platform_query = nullptr;
  decltype(uefi::GraphicsOutput::SetMode) platform_set = nullptr;
  uefi::GraphicsOutputMode* platform_mode = nullptr;
  uefi::GraphicsOutputMode mode = {};  // what clients see: the platform's, with the offered mode number
  uint32_t order[kMostModes] = {};
  ModeSize sizes[kMostModes] = {};  // in the platform's numbering, as read before any filter was in place
  // An output that answers queries from the device beneath it (a console over one screen) lists the modes in the
  // offered order once that device is filtered; only its SetMode and mode number are renumbered then.
  bool queries_offered = false;
};

Filter filters[kMostOutputs];

Filter* FilterOf(const uefi::GraphicsOutput* output) {
  for (Filter& filter : filters) {
    if (filter.output != nullptr && filter.output == output) return &filter;
  }
  return nullptr;
}

uint32_t OfferedNumber(const Filter& filter, uint32_t platform) {
  for (uint32_t offered = 0; offered < filter.mode.MaxMode; ++offered) {
    if (filter.order[offered] == platform) return offered;
  }
  return platform;
}

uefi::EfiStatus EFIAPI QueryMode(uefi::GraphicsOutput* self, uint32_t mode, uint64_t* size_of_info,
                                 uefi::GraphicsOutputModeInformation** info) {
  Filter* filter = FilterOf(self);
  if (filter == nullptr || mode >= filter->mode.MaxMode) return base::kInvalidParameter.raw();
  return filter->platform_query(self, filter->queries_offered ? mode : filter->order[mode], size_of_info, info);
}

// The platform's SetMode writes the new mode into self->Mode, which is the filter's; its number is the platform's
// and is put back in the offered numbering.
uefi::EfiStatus EFIAPI SetMode(uefi::GraphicsOutput* self, uint32_t mode) {
  Filter* filter = FilterOf(self);
  if (filter == nullptr || mode >= filter->mode.MaxMode) return base::kUnsupported.raw();
  filter->mode.Mode = filter->order[filter->mode.Mode < filter->mode.MaxMode ? filter->mode.Mode : 0];
  const uefi::EfiStatus status = filter->platform_set(self, filter->order[mode]);
  filter->mode.Mode = OfferedNumber(*filter, filter->mode.Mode);
  return status;
}

bool ReadModes(uefi::GraphicsOutput& output, decltype(uefi::GraphicsOutput::QueryMode) query,
               ModeSize (&sizes)[kMostModes], uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    if (query(&output, i, &size, &info) != 0 || info == nullptr) return false;
    sizes[i] = {info->HorizontalResolution, info->VerticalResolution};
    uefi::Boot().FreePool(info);
  }
  return true;
}

// Reads the output's modes and works out their order; nothing is changed yet.
bool Prepare(uefi::GraphicsOutput& output, Filter& filter) {
  if (output.Mode == nullptr || output.Mode->MaxMode == 0 || output.Mode->MaxMode > kMostModes) return false;
  const uint32_t count = output.Mode->MaxMode;
  if (!ReadModes(output, output.QueryMode, filter.sizes, count)) return false;
  if (!OfferedModeOrder(std::span(filter.sizes, count), std::span(filter.order, count))) return false;
  filter.output = &output;
  return true;
}

void Wrap(Filter& filter) {
  uefi::GraphicsOutput& output = *filter.output;
  filter.platform_query = output.QueryMode;
  filter.platform_set = output.SetMode;
  filter.platform_mode = output.Mode;
  filter.mode = *output.Mode;
  filter.mode.Mode = OfferedNumber(filter, output.Mode->Mode);
  output.Mode = &filter.mode;
  output.QueryMode = QueryMode;
  output.SetMode = SetMode;
}

// Once every output is filtered: an output whose own queries now come back in the offered order passes them on.
void NoteQueriesPassedOn(Filter& filter) {
  ModeSize now[kMostModes];
  const uint32_t count = filter.mode.MaxMode;
  if (!ReadModes(*filter.output, filter.platform_query, now, count)) return;
  bool offered = true;
  for (uint32_t i = 0; i < count; ++i) {
    const ModeSize& expected = filter.sizes[filter.order[i]];
    offered = offered && now[i].width == expected.width && now[i].height == expected.height;
  }
  filter.queries_offered = offered;
}

// The console's output follows the chosen mode into its devices, so the screen is set through it when it has one.
void StartAtOfferedMode() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  auto console = uefi::HandleProtocol<uefi::GraphicsOutput>(system.ConsoleOutHandle);
  auto output = console ? std::move(console) : uefi::LocateProtocol<uefi::GraphicsOutput>();
  if (!output) return;
  uefi::GraphicsOutput& gop = **output;
  for (uint32_t mode = 0; mode < gop.Mode->MaxMode; ++mode) {
    uint64_t size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    if (gop.QueryMode(&gop, mode, &size, &info) != 0 || info == nullptr) continue;
    const bool offered = info->HorizontalResolution == kOffered.width && info->VerticalResolution == kOffered.height;
    uefi::Boot().FreePool(info);
    if (!offered) continue;
    const uefi::EfiStatus status = gop.Mode->Mode == mode ? 0 : gop.SetMode(&gop, mode);
    if (status != 0) LogLine("board").Text("screen mode ").Decimal(mode).Text(": failed ").Hex(status);
    return;
  }
}

}  // namespace

bool OfferedModeOrder(std::span<const ModeSize> modes, std::span<uint32_t> order) {
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  const size_t count = modes.size() < order.size() ? modes.size() : order.size();
  size_t first_wide = count;
  size_t offered = count;
  for (size_t i = 0; i < count; ++i) {
    if (modes[i].width == kOffered.width && first_wide == count) first_wide = i;
    if (modes[i].width == kOffered.width && modes[i].height == kOffered.height) {
      offered = i;
      break;
    }
  }
  if (offered == count || offered == first_wide) return false;
  // The offered mode moves up to where the first mode of its width was; those between move down by one.
  for (size_t i = offered; i > first_wide; --i) order[i] = order[i - 1];
  order[first_wide] = static_cast<uint32_t>(offered);
  return true;
}

base::Result<void> GraphicsModes::Install() {
  auto handles = TRY(uefi::LocateHandles(uefi::GraphicsOutput::kGuid));
  if (handles.handles().empty()) return base::kNotFound;
  // Every output's modes are read before any is filtered, since one may answer from another.
  size_t prepared = 0;
  for (uefi::Handle handle : handles.handles()) {
    auto output = uefi::HandleProtocol<uefi::GraphicsOutput>(handle);
    if (!output || FilterOf(*output) != nullptr || prepared == kMostOutputs) continue;
    if (Prepare(**output, filters[prepared])) ++prepared;
  }
  for (size_t i = 0; i < prepared; ++i) Wrap(filters[i]);
  for (size_t i = 0; i < prepared; ++i) NoteQueriesPassedOn(filters[i]);
  LogLine("board").Text("graphics outputs: ").Decimal(handles.handles().size()).Text(", renumbered ").Decimal(prepared);
  StartAtOfferedMode();
  return {};
}

void GraphicsModes::Remove() {
  for (Filter& filter : filters) {
    if (filter.output == nullptr) continue;
    const uint32_t platform_number = filter.order[filter.mode.Mode < filter.mode.MaxMode ? filter.mode.Mode : 0];
    *filter.platform_mode = filter.mode;
    filter.platform_mode->Mode = platform_number;
    filter.output->Mode = filter.platform_mode;
    filter.output->QueryMode = filter.platform_query;
    filter.output->SetMode = filter.platform_set;
    filter = Filter{};
  }
}

}  // namespace board
