// The live form tables: pages, variables and page identities as the rest of the engine sees them. They start as
// the setup-data image's own tables; rebuilding from every driver's forms re-points them.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "engine/forms/records.h"
#include "engine/forms/setup_data.h"

namespace engine {

class FormTables {
 public:
  explicit FormTables(SetupDataImage image);

  SetupDataImage& image() { return image_; }
  const SetupDataImage& image() const { return image_; }

  const RecordList& pages() const { return pages_; }
  const RecordList& variables() const { return variables_; }
  const RecordList& page_ids() const { return page_ids_; }
  PageIdInfo* first_page_id() const { return first_page_id_; }
  uint8_t* control_data() const { return control_data_; }

  uint32_t variable_count() const { return variables_.count(); }
  SetupVariable& variable(uint32_t index) const { return *variables_.At<SetupVariable>(index); }
  SetupControl& control(const SetupPage& page, uint32_t index) const {
    return *reinterpret_cast<SetupControl*>(control_data_ + ControlOffset(page, index));
  }

  // kNotReady without a live page list; kInvalidParameter for an index not below its count.
  base::Result<SetupPage*> GetPageRecord(uint32_t index) const;
  // True when the page exists and carries the hidden (modal) flag.
  bool IsPageHidden(uint32_t index) const;

  // The page whose controls the defaults pass or a front end is working on; name/value stores are per page.
  uint32_t current_page_index = 0;

 private:
  SetupDataImage image_;
  RecordList pages_;
  RecordList variables_;
  RecordList page_ids_;
  PageIdInfo* first_page_id_ = nullptr;
  uint8_t* control_data_ = nullptr;
  uint8_t* record_base_ = nullptr;
};

}  // namespace engine
