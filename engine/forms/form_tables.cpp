#include "engine/forms/form_tables.h"

namespace engine {

FormTables::FormTables(SetupDataImage image)
    : image_(std::move(image)),
      pages_(image_.pages()),
      variables_(image_.variables()),
      page_ids_(image_.page_ids()),
      first_page_id_(image_.first_page_id()),
      control_data_(image_.control_data()),
      record_base_(image_.image_start()) {}

base::Result<SetupPage*> FormTables::GetPageRecord(uint32_t index) const {
  if (!pages_.exists() || record_base_ == nullptr) return base::kNotReady;
  if (index >= pages_.count()) return base::kInvalidParameter;
  return reinterpret_cast<SetupPage*>(record_base_ + pages_.offset(index));
}

bool FormTables::IsPageHidden(uint32_t index) const {
  base::Result<SetupPage*> page = GetPageRecord(index);
  return page.ok() && ((*page)->flags & page_flag::kModal) != 0;
}

}  // namespace engine
