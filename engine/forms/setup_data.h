// The setup-data image: the static pages, controls, variables and page identities of the firmware's own setup,
// generated when the firmware is built and stored as a freeform section of the driver's own firmware file.
//
// The image is checked whole when it is parsed: every offset, count and record must lie inside the section, so
// that nothing later reads outside it. A damaged image is refused and the engine does not start.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "base/buffer.h"
#include "base/result.h"
#include "engine/forms/records.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace engine {

// Sub-type GUID of the freeform section that holds the image.
inline constexpr uefi::Guid kSetupDataSectionGuid = uefi::MakeGuid("FE612B72-203C-47B1-8560-A66D946EB371");

// Records lie packed, so their 32-bit words need not be aligned.
inline uint32_t LoadU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A list of records addressed through {u32 count, u32 offset[count]}, each offset counted from an origin.
class RecordList {
 public:
  RecordList() = default;
  RecordList(const uint8_t* list, uint8_t* origin) : list_(list), origin_(origin) {}

  bool exists() const { return list_ != nullptr; }
  uint32_t count() const { return list_ != nullptr ? LoadU32(list_) : 0; }
  uint32_t offset(uint32_t index) const { return LoadU32(list_ + 4 + 4 * size_t{index}); }
  template <typename T>
  T* At(uint32_t index) const {
    return reinterpret_cast<T*>(origin_ + offset(index));
  }
  const uint8_t* list() const { return list_; }
  uint8_t* origin() const { return origin_; }

 private:
  const uint8_t* list_ = nullptr;
  uint8_t* origin_ = nullptr;
};

// The offset of a page's control number `index` in the control data.
inline uint32_t ControlOffset(const SetupPage& page, uint32_t index) {
  return LoadU32(reinterpret_cast<const uint8_t*>(&page) + sizeof(SetupPage) + 4 * size_t{index});
}

#pragma pack(push, 1)
struct FormsetSizeEntry {
  uint32_t package_length;  // 24-bit HII package length of the forms package the records were made from
  uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(FormsetSizeEntry) == 8);

class SetupDataImage {
 public:
  // section: the section data as ReadSection gives it, starting with the sub-type GUID.
  static base::Result<SetupDataImage> Parse(base::Buffer section);

  SetupDataImage(SetupDataImage&&) = default;
  SetupDataImage& operator=(SetupDataImage&&) = default;

  SetupTitleRecord& title() const { return *title_; }
  const uefi::Guid& static_formset_guid() const { return *formset_guid_; }

  const RecordList& pages() const { return pages_; }
  const RecordList& variables() const { return variables_; }
  const RecordList& page_ids() const { return page_ids_; }
  const RecordList& guids() const { return guids_; }
  // The GUID that starts record `index` of the GUID list; records need not be aligned.
  uefi::Guid guid(uint32_t index) const { return uefi::GuidFromBytes(guids_.At<uint8_t>(index)); }
  // The whole record: what the list of entries that variables of its GUID stand for is, if any.
  SpecialVariableRecord special(uint32_t index) const {
    SpecialVariableRecord record;
    std::memcpy(&record, guids_.At<uint8_t>(index), sizeof record);
    return record;
  }
  // What lies behind record `index` of the GUID list, up to the end of the image: where a record whose entries boot
  // something keeps what they boot (special_flag). The parse checked that the record itself fits.
  std::span<const uint8_t> special_tail(uint32_t index) const {
    const uint8_t* after = guids_.At<uint8_t>(index) + sizeof(SpecialVariableRecord);
    return {after, static_cast<size_t>(image_ + image_size_ - after)};
  }
  PageIdInfo* first_page_id() const { return first_page_id_; }
  uint8_t* control_data() const { return control_data_; }
  uint8_t* image_start() const { return image_; }
  std::span<const FormsetSizeEntry> formset_sizes() const { return formset_sizes_; }

  SetupControl* control(uint32_t offset) const { return reinterpret_cast<SetupControl*>(control_data_ + offset); }

 private:
  SetupDataImage() = default;

  base::Buffer section_;
  uint8_t* image_ = nullptr;
  size_t image_size_ = 0;
  SetupTitleRecord* title_ = nullptr;
  const uefi::Guid* formset_guid_ = nullptr;
  RecordList pages_;
  RecordList variables_;
  RecordList page_ids_;
  RecordList guids_;
  PageIdInfo* first_page_id_ = nullptr;
  uint8_t* control_data_ = nullptr;
  std::span<const FormsetSizeEntry> formset_sizes_;
};

// Reads the first freeform section of the driver's own firmware file whose sub-type GUID is the setup data's.
base::Result<base::Buffer> LoadSetupDataSection(uefi::Handle image_handle);

}  // namespace engine
