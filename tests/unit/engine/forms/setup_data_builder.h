// Builds setup-data sections for tests, laid out as the firmware build lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/forms/records.h"
#include "uefi/guid.h"

namespace test {

class SetupDataBuilder {
 public:
  struct Variable {
    std::u16string name;
    uefi::Guid guid;
    uint32_t attributes = 7;
    uint16_t size = 0;
    uint32_t flags = engine::variable_flag::kEfiVarStore;
    uint16_t varstore_id = 0;
  };
  struct Control {
    engine::SetupControl record{};
    std::vector<uint8_t> manufacturing;  // both defaults have the width of the record's default_width
    std::vector<uint8_t> standard;
  };
  struct Page {
    engine::SetupPage record{};
    std::vector<Control> controls;
  };

  SetupDataBuilder& AddVariable(Variable variable) {
    variables_.push_back(std::move(variable));
    return *this;
  }
  SetupDataBuilder& AddPage(Page page) {
    pages_.push_back(std::move(page));
    return *this;
  }
  // Page identities in list order, each after the first with the forms-package length its records were made from;
  // without any, the image has the one identity {kSetupGuid, 1, 0}.
  SetupDataBuilder& AddPageId(engine::PageIdInfo id, uint32_t package_length = 0) {
    page_ids_.push_back({id, package_length});
    return *this;
  }
  // A record of the GUID list after the one of kSetupGuid (an ordinary GUID), with what lies behind its 24 bytes.
  SetupDataBuilder& AddGuidRecord(engine::SpecialVariableRecord record, std::vector<uint8_t> tail = {}) {
    guid_records_.push_back({record, std::move(tail)});
    return *this;
  }
  // Adds unnamed padding variables up to the given count.
  SetupDataBuilder& PadVariables(size_t count);

  // The section data as a firmware volume's ReadSection gives it: the sub-type GUID, then the image.
  std::vector<uint8_t> Build() const;

 private:
  std::vector<Variable> variables_;
  std::vector<Page> pages_;
  std::vector<std::pair<engine::PageIdInfo, uint32_t>> page_ids_;
  std::vector<std::pair<engine::SpecialVariableRecord, std::vector<uint8_t>>> guid_records_;
};

// The variables of a board's engine, at the positions the engine gives meaning to.
SetupDataBuilder StandardBoardImage();

inline constexpr uefi::Guid kSetupGuid = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");

}  // namespace test
