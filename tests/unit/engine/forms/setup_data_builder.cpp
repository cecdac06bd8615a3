#include "tests/unit/engine/forms/setup_data_builder.h"

#include <cstring>

#include "engine/forms/setup_data.h"

namespace test {
namespace {

void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
void Append32(std::vector<uint8_t>& out, uint32_t value) { Append(out, &value, 4); }
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) { std::memcpy(out.data() + at, &value, 4); }

}  // namespace

SetupDataBuilder& SetupDataBuilder::PadVariables(size_t count) {
  while (variables_.size() < count) {
    variables_.push_back(
        {u"Spare" + std::u16string(1, static_cast<char16_t>(u'A' + variables_.size() % 26)), kSetupGuid, 7, 1});
  }
  return *this;
}

std::vector<uint8_t> SetupDataBuilder::Build() const {
  std::vector<uint8_t> image(68, 0);
  const size_t title = image.size();
  Put32(image, 40, static_cast<uint32_t>(title));
  image.resize(image.size() + sizeof(engine::SetupTitleRecord), 0);

  // Control data first, so that pages can name their controls' offsets.
  std::vector<uint8_t> controls;
  std::vector<std::vector<uint32_t>> page_controls;
  for (const Page& page : pages_) {
    page_controls.emplace_back();
    for (const Control& control : page.controls) {
      page_controls.back().push_back(static_cast<uint32_t>(controls.size()));
      Append(controls, &control.record, sizeof control.record);
      Append(controls, control.manufacturing.data(), control.manufacturing.size());
      Append(controls, control.standard.data(), control.standard.size());
    }
  }

  const size_t page_list = image.size();
  Put32(image, 44, static_cast<uint32_t>(page_list));
  Append32(image, static_cast<uint32_t>(pages_.size()));
  const size_t offsets = image.size();
  image.resize(image.size() + 4 * pages_.size(), 0);
  for (size_t p = 0; p < pages_.size(); ++p) {
    Put32(image, offsets + 4 * p, static_cast<uint32_t>(image.size()));
    engine::SetupPage record = pages_[p].record;
    record.own_index = static_cast<uint16_t>(p);
    record.control_count = static_cast<uint32_t>(page_controls[p].size());
    Append(image, &record, sizeof record);
    for (uint32_t offset : page_controls[p]) Append32(image, offset);
  }

  Put32(image, 48, static_cast<uint32_t>(image.size()));
  Append(image, controls.data(), controls.size());

  const size_t variable_list = image.size();
  Put32(image, 52, static_cast<uint32_t>(variable_list));
  Append32(image, static_cast<uint32_t>(variables_.size()));
  const size_t first_variable = 4 + 4 * variables_.size();
  for (size_t v = 0; v < variables_.size(); ++v) {
    Append32(image, static_cast<uint32_t>(first_variable + v * sizeof(engine::SetupVariable)));
  }
  for (const Variable& variable : variables_) {
    engine::SetupVariable record{};
    record.guid = variable.guid;
    std::memcpy(record.name, variable.name.data(), 2 * std::min<size_t>(variable.name.size(), 39));
    record.attributes = variable.attributes;
    record.varstore_id = variable.varstore_id;
    record.flags = variable.flags;
    record.size = variable.size;
    Append(image, &record, sizeof record);
  }

  Put32(image, 56, static_cast<uint32_t>(image.size()));
  for (size_t i = 1; i < page_ids_.size(); ++i) {  // one size entry per identity after the first
    Append32(image, page_ids_[i].second);
    Append32(image, 0);
  }
  const size_t guid_list = image.size();
  Put32(image, 60, static_cast<uint32_t>(guid_list));
  std::vector<std::pair<engine::SpecialVariableRecord, std::vector<uint8_t>>> records = {
      {{kSetupGuid, 0, 0}, {}}};  // an ordinary variable's GUID: no list of entries
  records.insert(records.end(), guid_records_.begin(), guid_records_.end());
  Append32(image, static_cast<uint32_t>(records.size()));
  for (size_t i = 0, at = 4 + 4 * records.size(); i < records.size(); ++i) {
    Append32(image, static_cast<uint32_t>(at));
    at += sizeof(engine::SpecialVariableRecord) + records[i].second.size();
  }
  for (const auto& [record, tail] : records) {
    Append(image, &record, sizeof record);
    Append(image, tail.data(), tail.size());
  }

  const size_t page_ids = image.size();
  Put32(image, 64, static_cast<uint32_t>(page_ids));
  std::vector<engine::PageIdInfo> ids;
  for (const auto& entry : page_ids_) ids.push_back(entry.first);
  if (ids.empty()) ids.push_back({kSetupGuid, 1, 0});
  Append32(image, static_cast<uint32_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) Append32(image, static_cast<uint32_t>(4 + 4 * ids.size() + 20 * i));
  for (const engine::PageIdInfo& id : ids) Append(image, &id, sizeof id);

  std::vector<uint8_t> section;
  Append(section, &engine::kSetupDataSectionGuid, sizeof engine::kSetupDataSectionGuid);
  Append(section, image.data(), image.size());
  return section;
}

SetupDataBuilder StandardBoardImage() {
  SetupDataBuilder builder;
  builder.AddVariable({u"Setup", kSetupGuid, 7, 452, engine::variable_flag::kEfiVarStore})
      .AddVariable({u"PlatformLang", uefi::kGlobalVariableGuid, 7, 6})
      .AddVariable({u"Timeout", uefi::kGlobalVariableGuid, 7, 2})
      .AddVariable({u"UserDefaults", kSetupGuid, 7, 4})
      .AddVariable({u"FormLinks", kSetupGuid, 7, 2, engine::variable_flag::kCacheOnly})
      .AddVariable({u"QelZebSetup", kSetupGuid, 3, 81});
  return builder;
}

}  // namespace test
