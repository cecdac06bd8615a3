#include "gui/widgets/widget_attribute.h"

#include <cstring>

namespace gui {
namespace {

// The first bytes of the value into out, as many as both have; a record without value bytes has no data pointer.
void CopyFirst(base::Bytes value, void* out, size_t size) {
  if (!value.empty()) std::memcpy(out, value.data(), value.size() < size ? value.size() : size);
}

}  // namespace

uint32_t WidgetAttribute::U32() const {
  uint32_t v = 0;
  CopyFirst(value, &v, sizeof v);
  return v;
}

uint16_t WidgetAttribute::U16() const {
  uint16_t v = 0;
  CopyFirst(value, &v, sizeof v);
  return v;
}

uefi::Guid WidgetAttribute::Guid() const {
  uefi::Guid g{};
  CopyFirst(value, &g, sizeof g);
  return g;
}

AttributeBuilder& AttributeBuilder::Bytes(uint32_t id, base::Bytes bytes) {
  ids_.push_back(id);
  values_.emplace_back(bytes.begin(), bytes.end());
  return *this;
}
AttributeBuilder& AttributeBuilder::U32(uint32_t id, uint32_t v) {
  return Bytes(id, {reinterpret_cast<const uint8_t*>(&v), 4});  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
AttributeBuilder& AttributeBuilder::U16(uint32_t id, uint16_t v) {
  return Bytes(id, {reinterpret_cast<const uint8_t*>(&v), 2});  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
AttributeBuilder& AttributeBuilder::U8(uint32_t id, uint8_t v) { return Bytes(id, {&v, 1}); }
AttributeBuilder& AttributeBuilder::Guid(uint32_t id, const uefi::Guid& g) {
  return Bytes(id, {reinterpret_cast<const uint8_t*>(&g), 16});  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
AttributeBuilder& AttributeBuilder::Text(uint32_t id, std::u16string_view text) {
  std::u16string t(text);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return Bytes(id, {reinterpret_cast<const uint8_t*>(t.c_str()), (t.size() + 1) * 2});
}

AttributeList AttributeBuilder::list() {
  records_.clear();
  for (size_t i = 0; i < ids_.size(); ++i) records_.push_back({ids_[i], {values_[i].data(), values_[i].size()}});
  return records_;
}

}  // namespace gui
