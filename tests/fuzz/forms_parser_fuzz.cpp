// Any bytes as a formset's forms package: parsed into tables as a rebuild would, then every control's conditions
// evaluated against values that are all zero. Nothing may read outside the package, and every index a record holds
// must name something that exists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "engine/forms/conditions.h"
#include "engine/forms/form_build.h"

namespace {

// A write reports success but stores nothing, so evaluating one control can't change what the next
// one reads.
class ZeroStore final : public engine::QuestionStore {
 public:
  // Fills exactly width bytes, so the caller must provide at least that much room at out.
  base::Status Read(uint32_t, uint32_t, uint32_t width, uint8_t* out) override {
    std::memset(out, 0, width);
    return base::kSuccess;
  }
  base::Status Write(uint32_t, uint32_t, uint32_t, const uint8_t*) override { return base::kSuccess; }
};

// One object serves both halves of the run: the parser reaches it through FormBuild and the
// condition evaluator through FormsEnvironment, so both see the same strings.
class Texts final : public engine::TextServices, public engine::FormBuildServices {
 public:
  // Only ids 1 to 8 have a text. Id 0 and id 9 give kNotFound, so package bytes that choose the id
  // can reach both the found and the failed lookup.
  base::Result<base::Text> StringText(uefi::HiiHandle, uint16_t id) override {
    if (id == 0 || id > 8) return base::kNotFound;
    return base::Text::FromAscii("Name");
  }
  // Keeps a nonzero id and answers 9 for id 0. The text is not kept, and since 9 is above
  // StringText's range, looking it up afterwards gives kNotFound.
  base::Result<uint16_t> SetString(uefi::HiiHandle, uint16_t id, base::Ucs2View) override { return id ? id : 9; }
  base::Status ChangeCase(engine::LetterCase, base::Text&) override { return base::kSuccess; }
  base::Result<bool> MetaiMatch(base::Ucs2View, base::Ucs2View) override { return false; }
  base::Result<base::Text> DevicePathText(uefi::HiiHandle) override { return base::kNotFound; }
  base::Result<base::Text> FormString(uefi::HiiHandle formset, uint16_t id) override { return StringText(formset, id); }
  base::Status RegisterRefreshEvent(const uefi::Guid&, uint32_t) override { return base::kSuccess; }
  void ShowUnrecoverableError(const char16_t*) override {}
};

// A setup-data image with empty lists, for tables to start from.
std::vector<uint8_t> EmptyImage() {
  std::vector<uint8_t> image(96, 0);
  // Each pair is a position in the image and the 32-bit offset written there. The highest offset,
  // 92, leaves four zero bytes before the end at 96, so a shorter image would cut that list off.
  const uint32_t words[][2] = {{40, 68}, {44, 80}, {48, 84}, {52, 84}, {56, 88}, {60, 88}, {64, 92}};
  for (const auto& w : words) std::memcpy(image.data() + w[0], &w[1], 4);
  std::vector<uint8_t> section(16);
  std::memcpy(section.data(), &engine::kSetupDataSectionGuid, 16);
  // The positions above count from the start of the image. With the 16 GUID bytes in front, the
  // word written at 40 sits at 56 in the section.
  section.insert(section.end(), image.begin(), image.end());
  return section;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and kept across inputs; each run parses its own copy because Parse takes over the
  // buffer.
  static const std::vector<uint8_t> kImage = EmptyImage();
  base::Result<engine::SetupDataImage> image = engine::SetupDataImage::Parse(*base::Buffer::CopyOf(kImage));
  // This image doesn't depend on the input, so a refusal here means that EmptyImage and the parser
  // disagree about the layout.
  if (!image.ok()) __builtin_trap();
  base::Result<engine::FormTables> tables = engine::FormTables::Create(std::move(*image));
  if (!tables.ok()) __builtin_trap();

  Texts texts;
  engine::LiveTables live;
  // Page 0 exists before parsing starts, so the own_index check below exempts it.
  if (!live.pages.Append(*engine::FormPage::Create(engine::SetupPage{})).ok()) return 0;
  engine::FormsetRecord record;
  base::Result<base::Buffer> package = base::Buffer::CopyOf(base::Bytes(data, size));
  if (!package.ok()) return 0;
  record.package = std::move(*package);
  record.handle = reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x1000});
  if (!live.formsets.Append(std::move(record)).ok()) return 0;
  engine::FormBuild build{live, tables->state, texts, false, std::nullopt};
  (void)engine::ParseFormset(live.formsets[0], build);

  // The parse result is ignored, so the checks also cover whatever a refused package left in live.
  // They must come before Replace, which moves live away.
  const uint32_t pages = static_cast<uint32_t>(live.pages.size());
  const uint32_t controls = static_cast<uint32_t>(live.controls.size());
  const uint32_t variables = static_cast<uint32_t>(live.variables.size());
  for (uint32_t p = 0; p < pages; ++p) {
    const engine::FormPage& page = live.pages[p];
    if (page.record().own_index != p && p != 0) __builtin_trap();
    for (uint32_t c = 0; c < page.control_count(); ++c) {
      if (page.control_index(c) >= controls) __builtin_trap();
    }
  }
  for (const engine::FormControl& control : live.controls) {
    // Index 0 passes even when there are no variables; with none, index 1 traps.
    if (control.record().variable_index >= variables && control.record().variable_index != 0) __builtin_trap();
    if (control.record().destination_page != 0xFFFF && control.record().destination_page > pages + 0xFFFF) {
      __builtin_trap();
    }
  }
  tables->Replace(std::move(live));

  ZeroStore store;
  engine::FormsEnvironment environment(*tables, store, texts);
  engine::ExpressionEvaluator evaluator(environment);
  const engine::AccessLevel level = engine::AccessLevel::kUser;
  engine::ConditionEvaluator conditions(*tables, evaluator, environment, level);
  for (uint32_t c = 0; c < tables->control_count(); ++c) {
    const engine::FormControl& control = tables->control_at(c);
    if (control.exists()) (void)conditions.EvaluateConditions(control);
  }
  return 0;
}
