#include "engine/forms/setup_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/forms/form_tables.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
template <typename T>
void PutRecord(Bytes& b, size_t at, const T& record) {
  std::memcpy(b.data() + at, &record, sizeof record);
}

// A small image: two pages (the second with one control of width 2 and one DEFAULT), two variables, one page id.
struct ImageLayout {
  static constexpr size_t kTitle = 68;
  static constexpr size_t kPages = 80;       // count, 2 offsets
  static constexpr size_t kPage0 = 92;       // 32 bytes, no controls
  static constexpr size_t kPage1 = 124;      // 32 + 4
  static constexpr size_t kControls = 160;   // control data: one record of 64 + 4 + 4 bytes
  static constexpr size_t kVariables = 232;  // count, 2 offsets, 2 records
  static constexpr size_t kSizes = 500;      // formset-size table, empty
  static constexpr size_t kGuids = 500;      // count 1, offset, record
  static constexpr size_t kPageIds = 524;    // count 1, offset, record
  static constexpr size_t kEnd = 552;
};

Bytes MakeSection() {
  using L = ImageLayout;
  Bytes image(L::kEnd, 0);
  Put32(image, 40, L::kTitle);
  Put32(image, 44, L::kPages);
  Put32(image, 48, L::kControls);
  Put32(image, 52, L::kVariables);
  Put32(image, 56, L::kSizes);
  Put32(image, 60, L::kGuids);
  Put32(image, 64, L::kPageIds);

  Put32(image, L::kPages, 2);
  Put32(image, L::kPages + 4, L::kPage0);
  Put32(image, L::kPages + 8, L::kPage1);
  SetupPage page{};
  page.own_index = 0;
  PutRecord(image, L::kPage0, page);
  page.own_index = 1;
  page.flags = page_flag::kModal;
  page.control_count = 1;
  PutRecord(image, L::kPage1, page);
  Put32(image, L::kPage1 + 32, 0);

  SetupControl control{};
  control.kind = EngineKind::kOneOf;
  control.variable_index = 1;
  control.default_width = control.default_width_again = 2;
  control.default_count = 1;
  PutRecord(image, L::kControls, control);

  Put32(image, L::kVariables, 2);
  Put32(image, L::kVariables + 4, 12);
  Put32(image, L::kVariables + 8, 12 + 128);
  SetupVariable variable{};
  std::memcpy(variable.name, u"Setup", 12);
  variable.size = 452;
  PutRecord(image, L::kVariables + 12, variable);
  PutRecord(image, L::kVariables + 140, variable);

  Put32(image, L::kGuids, 1);
  Put32(image, L::kGuids + 4, 8);
  Put32(image, L::kPageIds, 1);
  Put32(image, L::kPageIds + 4, 8);

  Bytes section(16, 0);
  std::memcpy(section.data(), &kSetupDataSectionGuid, 16);
  section.insert(section.end(), image.begin(), image.end());
  return section;
}

base::Result<SetupDataImage> Parse(const Bytes& section) {
  base::Result<base::Buffer> buffer = base::Buffer::CopyOf(section);
  if (!buffer.ok()) return buffer.status();
  return SetupDataImage::Parse(std::move(*buffer));
}

TEST(SetupDataImage, ResolvesEveryTable) {
  base::Result<SetupDataImage> image = Parse(MakeSection());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->pages().count(), 2u);
  EXPECT_EQ(image->pages().At<SetupPage>(1)->control_count, 1u);
  EXPECT_EQ(image->variables().count(), 2u);
  EXPECT_EQ(image->variables().At<SetupVariable>(1)->size, 452);
  EXPECT_EQ(image->page_ids().count(), 1u);
  EXPECT_TRUE(image->formset_sizes().empty());
  const SetupPage& page = *image->pages().At<SetupPage>(1);
  EXPECT_EQ(image->control(ControlOffset(page, 0))->length(), 64u + 4 + 4);

  base::Result<FormTables> live = FormTables::Create(std::move(*image));
  ASSERT_TRUE(live.ok());
  const FormTables& tables = *live;
  EXPECT_EQ(tables.control(**tables.GetPageRecord(1), 0).length(), 64u + 4 + 4) << "copied whole, by index";
  EXPECT_TRUE(tables.GetPageRecord(1).ok());
  EXPECT_EQ(tables.GetPageRecord(2).status(), base::kInvalidParameter) << "an index equal to the count";
  EXPECT_TRUE(tables.IsPageHidden(1));
  EXPECT_FALSE(tables.IsPageHidden(0));
  EXPECT_FALSE(tables.IsPageHidden(2));
}

TEST(SetupDataImage, RefusesDamagedImages) {
  const auto with = [](size_t at, uint32_t value) {
    Bytes section = MakeSection();
    Put32(section, 16 + at, value);
    return section;
  };
  using L = ImageLayout;
  const struct {
    const char* what;
    Bytes section;
  } cases[] = {
      {"wrong sub-type GUID",
       [] {
         Bytes s = MakeSection();
         s[0] ^= 1;
         return s;
       }()},
      {"shorter than its header",
       [] {
         Bytes s = MakeSection();
         s.resize(60);
         return s;
       }()},
      {"title past the end", with(40, L::kEnd - 4)},
      {"page list past the end", with(44, 0xFFFFFFF0)},
      {"page count beyond the section", with(L::kPages, 0x40000000)},
      {"page record past the end", with(L::kPages + 8, L::kEnd - 8)},
      {"control offset past the end", with(L::kPage1 + 32, 0x7FFFFFFF)},
      {"control count beyond the section", with(L::kPage1 + 28, 1000)},
      {"control naming a missing variable", with(L::kControls + 8, 2)},
      {"variable record past the end", with(L::kVariables + 8, 0xFFFFFF00)},
      {"formset sizes after the GUID list", with(56, L::kGuids + 8)},
      {"page-id record past the end", with(L::kPageIds + 4, 0x100)},
      {"control data past the end", with(48, L::kEnd + 1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(Parse(c.section).ok()) << c.what;
}

}  // namespace
}  // namespace engine
