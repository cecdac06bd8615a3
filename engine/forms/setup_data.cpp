#include "engine/forms/setup_data.h"

#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/loaded_image.h"

namespace engine {
namespace {

using base::Result;

constexpr base::Status kDamaged = base::kVolumeCorrupted;

namespace header {
constexpr size_t kFormsetGuid = 20;
constexpr size_t kTitle = 40;
constexpr size_t kPages = 44;
constexpr size_t kControls = 48;
constexpr size_t kVariables = 52;
constexpr size_t kFormsetSizes = 56;
constexpr size_t kGuids = 60;
constexpr size_t kPageIds = 64;
constexpr size_t kSize = 68;
}  // namespace header

// Checks and resolves the parts of one image; every check is done in 64-bit arithmetic so nothing wraps.
class ImageChecker {
 public:
  ImageChecker(uint8_t* image, size_t size) : image_(image), size_(size) {}

  bool Fits(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  uint32_t Word(size_t offset) const { return LoadU32(image_ + offset); }

  // An offset list at `list_offset`; each record lies `record_size` bytes from origin + offset.
  Result<RecordList> List(uint64_t list_offset, uint64_t origin_offset, uint64_t record_size) const {
    if (!Fits(list_offset, 4)) return kDamaged;
    const uint64_t count = Word(list_offset);
    if (!Fits(list_offset + 4, count * 4)) return kDamaged;
    RecordList list(image_ + list_offset, image_ + origin_offset);
    for (uint32_t i = 0; i < count; ++i) {
      if (!Fits(origin_offset + list.offset(i), record_size)) return kDamaged;
    }
    return list;
  }

 private:
  uint8_t* image_;
  size_t size_;
};

Result<void> CheckPages(const ImageChecker& check, const RecordList& pages, uint64_t controls_offset,
                        uint32_t variable_count, uint32_t page_id_count) {
  for (uint32_t i = 0; i < pages.count(); ++i) {
    const uint64_t page_offset = pages.offset(i);
    const SetupPage& page = *pages.At<SetupPage>(i);
    if (!check.Fits(page_offset + sizeof(SetupPage), uint64_t{page.control_count} * 4)) return kDamaged;
    if (page_id_count != 0 && page.page_id_index >= page_id_count) return kDamaged;
    for (uint32_t c = 0; c < page.control_count; ++c) {
      const uint64_t control_offset = controls_offset + ControlOffset(page, c);
      if (!check.Fits(control_offset, sizeof(SetupControl))) return kDamaged;
      const auto* control = reinterpret_cast<const SetupControl*>(pages.origin() + control_offset);
      if (!check.Fits(control_offset, control->length())) return kDamaged;
      if (variable_count != 0 && control->variable_index >= variable_count) return kDamaged;
    }
  }
  return {};
}

}  // namespace

Result<SetupDataImage> SetupDataImage::Parse(base::Buffer section) {
  if (section.size() < sizeof(uefi::Guid) + header::kSize) return kDamaged;
  if (!(uefi::GuidFromBytes(section.data()) == kSetupDataSectionGuid)) return kDamaged;

  SetupDataImage result;
  uint8_t* image = section.data() + sizeof(uefi::Guid);
  const size_t size = section.size() - sizeof(uefi::Guid);
  const ImageChecker check(image, size);

  const uint32_t title_offset = check.Word(header::kTitle);
  if (!check.Fits(title_offset, sizeof(SetupTitleRecord))) return kDamaged;
  const uint32_t controls_offset = check.Word(header::kControls);
  if (!check.Fits(controls_offset, 0)) return kDamaged;

  const uint32_t variables_offset = check.Word(header::kVariables);
  const RecordList variables = TRY(check.List(variables_offset, variables_offset, sizeof(SetupVariable)));
  const uint32_t page_ids_offset = check.Word(header::kPageIds);
  const RecordList page_ids = TRY(check.List(page_ids_offset, page_ids_offset, sizeof(PageIdInfo)));
  const uint32_t guids_offset = check.Word(header::kGuids);
  const RecordList guids = TRY(check.List(guids_offset, guids_offset, sizeof(SpecialVariableRecord)));
  const RecordList pages = TRY(check.List(check.Word(header::kPages), 0, sizeof(SetupPage)));

  // Pages find their identity by index from the first record, so the records must lie back to back.
  if (page_ids.count() != 0) {
    const uint64_t first = page_ids_offset + uint64_t{page_ids.offset(0)};
    if (!check.Fits(first, uint64_t{page_ids.count()} * sizeof(PageIdInfo))) return kDamaged;
    for (uint32_t i = 1; i < page_ids.count(); ++i) {
      if (page_ids.offset(i) != page_ids.offset(0) + i * sizeof(PageIdInfo)) return kDamaged;
    }
    result.first_page_id_ = reinterpret_cast<PageIdInfo*>(image + first);
  }
  TRY(CheckPages(check, pages, controls_offset, variables.count(), page_ids.count()));

  const uint32_t sizes_offset = check.Word(header::kFormsetSizes);
  if (sizes_offset > guids_offset || !check.Fits(sizes_offset, guids_offset - sizes_offset)) return kDamaged;

  result.image_ = image;
  result.image_size_ = size;
  result.title_ = reinterpret_cast<SetupTitleRecord*>(image + title_offset);
  result.formset_guid_ = reinterpret_cast<const uefi::Guid*>(image + header::kFormsetGuid);
  result.pages_ = pages;
  result.variables_ = variables;
  result.page_ids_ = page_ids;
  result.guids_ = guids;
  result.control_data_ = image + controls_offset;
  result.formset_sizes_ = std::span<const FormsetSizeEntry>(
      reinterpret_cast<const FormsetSizeEntry*>(image + sizes_offset), (guids_offset - sizes_offset) / 8);
  result.section_ = std::move(section);
  return result;
}

namespace {

// The firmware file that holds the image is the one named by the media firmware-file node of the image's path.
Result<uefi::Guid> OwnFileName(const uefi::DevicePathNode* path) {
  constexpr size_t kWalkLimit = 64 * 1024;
  size_t walked = 0;
  for (const auto* at = reinterpret_cast<const uint8_t*>(path); path != nullptr;) {
    const auto* node = reinterpret_cast<const uefi::DevicePathNode*>(at);
    const uint16_t length = uefi::NodeLength(*node);
    if (uefi::IsEndNode(*node) || length < sizeof(uefi::DevicePathNode) || walked + length > kWalkLimit) break;
    if (node->Type == uefi::device_path::kMedia && node->SubType == uefi::device_path::kMediaFirmwareFile &&
        length >= sizeof(uefi::DevicePathNode) + sizeof(uefi::Guid)) {
      return uefi::GuidFromBytes(at + sizeof(uefi::DevicePathNode));
    }
    at += length;
    walked += length;
  }
  return base::kNotFound;
}

}  // namespace

Result<base::Buffer> LoadSetupDataSection(uefi::Handle image_handle) {
  uefi::LoadedImage* loaded = TRY(uefi::HandleProtocol<uefi::LoadedImage>(image_handle));
  uefi::FirmwareVolume2* volume = TRY(uefi::HandleProtocol<uefi::FirmwareVolume2>(loaded->DeviceHandle));
  const uefi::Guid file = TRY(OwnFileName(loaded->FilePath));

  for (uint64_t instance = 0;; ++instance) {
    void* data = nullptr;
    uint64_t size = 0;
    uint32_t authentication = 0;
    const uefi::EfiStatus status = volume->ReadSection(volume, &file, uefi::section::kFreeformSubtypeGuid, instance,
                                                       &data, &size, &authentication);
    if (status != 0) return uefi::ToStatus(status);
    const bool ours =
        size >= sizeof(uefi::Guid) && uefi::GuidFromBytes(static_cast<uint8_t*>(data)) == kSetupDataSectionGuid;
    Result<base::Buffer> copy = ours ? base::Buffer::CopyOf(base::AsBytes(data, size)) : base::kNotFound;
    uefi::PoolFree(data);
    if (ours) return copy;
  }
}

}  // namespace engine
