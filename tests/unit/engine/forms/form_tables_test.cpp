#include "engine/forms/form_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/unit/engine/forms/setup_data_builder.h"

namespace engine {
namespace {

constexpr uefi::Guid kFormset = uefi::MakeGuid("0D1B3F20-4C55-4E1A-9B3C-7A6E2F1D0C42");

base::Result<FormTables> TablesOf(const test::SetupDataBuilder& builder) {
  const std::vector<uint8_t> section = builder.Build();
  base::Buffer buffer = *base::Buffer::CopyOf(section);
  SetupDataImage image = TRY(SetupDataImage::Parse(std::move(buffer)));
  return FormTables::Create(std::move(image));
}

TEST(FormTables, LiveCopyKeepsRecordsAndNamesControlsByIndex) {
  test::SetupDataBuilder builder;
  builder.AddVariable({u"Setup", kFormset, 7, 16});
  test::SetupDataBuilder::Page root, page;
  test::SetupDataBuilder::Control control;
  control.record.kind = EngineKind::kOneOf;
  control.record.default_width = control.record.default_width_again = 2;
  control.standard = {0x34, 0x12};
  control.manufacturing = {0x78, 0x56};
  page.record.form_id = 7;
  page.controls = {control, control};
  builder.AddPage(root).AddPage(page);
  base::Result<FormTables> tables = TablesOf(builder);
  ASSERT_TRUE(tables.ok());

  ASSERT_EQ(tables->page_count(), 2u);
  const FormPage& live = **tables->GetPage(1);
  ASSERT_EQ(live.control_count(), 2u);
  EXPECT_NE(live.control_index(0), live.control_index(1));
  const SetupControl& first = tables->control(live.record(), 0);
  EXPECT_EQ(first.length(), 64u + 4);
  EXPECT_EQ(first.standard_default()[0], 0x34);
  EXPECT_EQ(first.manufacturing_default()[1], 0x56);
  EXPECT_TRUE(tables->control_at(live.control_index(0)).question_code().empty())
      << "image positions are no addresses until a rebuild";
  EXPECT_EQ(tables->PageControl(1, 2).status(), base::kInvalidParameter);
  EXPECT_EQ(tables->GetPageRecord(2).status(), base::kInvalidParameter);
  tables->DropPages();
  EXPECT_EQ(tables->GetPageRecord(0).status(), base::kNotReady);
  ASSERT_TRUE(tables->Reset().ok());
  EXPECT_EQ(tables->page_count(), 2u);
}

TEST(FormTables, PageLookupSkipsPagesWithoutForms) {
  test::SetupDataBuilder builder;
  builder.AddVariable({u"setup", kFormset, 7, 16}).AddVariable({u"Setup", kFormset, 7, 16});
  test::SetupDataBuilder::Page root, unpublished, published;
  unpublished.record.form_id = published.record.form_id = 5;
  builder.AddPage(root).AddPage(unpublished).AddPage(published);
  base::Result<FormTables> tables = TablesOf(builder);
  ASSERT_TRUE(tables.ok());
  tables->live().page_ids[0].formset = kFormset;  // every page of the builder shares identity 0
  EXPECT_EQ(FindPageByFormsetAndForm(*tables, kFormset, 5).status(), base::kInvalidParameter);
  (*tables->GetPageRecord(2))->hii_handle = 0x1234;
  EXPECT_EQ(*FindPageByFormsetAndForm(*tables, kFormset, 5), 2u);
  EXPECT_EQ(FindPageByFormsetAndForm(*tables, kFormset, 6).status(), base::kInvalidParameter);
  EXPECT_EQ(FindSetupVariable(*tables, kFormset), 0u) << "either spelling";
}

TEST(FormTables, GrowingPageKeepsItsEntries) {
  SetupPage header{};
  header.form_id = 3;
  base::Result<FormPage> page = FormPage::Create(header, 1);
  ASSERT_TRUE(page.ok());
  for (uint32_t i = 0; i < 100; ++i) ASSERT_TRUE(page->AppendControl(i * 3).ok());
  EXPECT_EQ(page->control_count(), 100u);
  EXPECT_EQ(page->record().form_id, 3);
  EXPECT_EQ(page->control_index(99), 297u);
  EXPECT_EQ(ControlOffset(page->record(), 50), 150u) << "the record layout reaches the entries";
}

TEST(CopyTypedValue, SizesByType) {
  const uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    uint8_t type;
    uint16_t size;
  } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 1}, {5, 3}, {6, 4}, {7, 2}, {9, 0}, {10, 0}, {11, 6}, {12, 6}};
  for (const auto& c : cases) {
    const TypedValue copied = CopyTypedValue(c.type, base::Bytes(value, 8), 6, {});
    EXPECT_EQ(copied.size, c.size) << int{c.type};
    if (c.size == 0) EXPECT_EQ(copied.bytes[0], 0) << int{c.type};
  }
  // OTHER: the VALUE constant that opens the default's scope.
  const uint8_t scoped[] = {0x5B, 0x85, 0, 0, 8, 0x5A, 0x82, 0x43, 0x04, 0x34, 0x12, 0x29, 0x02, 0x29, 0x02};
  const TypedValue other = CopyTypedValue(8, {}, 0, base::Bytes(scoped, sizeof scoped));
  EXPECT_EQ(other.size, 2);
  EXPECT_EQ(other.bytes[0], 0x34);
  EXPECT_EQ(other.bytes[1], 0x12);
  EXPECT_EQ(CopyTypedValue(8, {}, 0, base::Bytes(scoped, 5)).size, 0) << "no scope, no value";
}

}  // namespace
}  // namespace engine
