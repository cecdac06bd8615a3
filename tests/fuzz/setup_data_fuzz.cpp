// Any bytes as the setup-data section: either refused, or every table it yields lies inside it, and what its GUID
// records name behind them is read or refused.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/forms/setup_data.h"
#include "engine/forms/special_boot_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Result<base::Buffer> section = base::Buffer::Allocate(size + 16);
  if (!section.ok()) return 0;
  std::memcpy(section->data(), &engine::kSetupDataSectionGuid, 16);
  if (size != 0) std::memcpy(section->data() + 16, data, size);
  base::Result<engine::SetupDataImage> image = engine::SetupDataImage::Parse(std::move(*section));
  if (!image.ok()) return 0;
  // Touch every record the parse vouched for; the sanitizers catch a read outside the section.
  volatile uint64_t sum = image->title().title;
  for (uint32_t p = 0; p < image->pages().count(); ++p) {
    const engine::SetupPage& page = *image->pages().At<engine::SetupPage>(p);
    for (uint32_t c = 0; c < page.control_count; ++c) {
      const engine::SetupControl* control = image->control(engine::ControlOffset(page, c));
      if (control->default_width != 0) sum = sum + control->standard_default()[control->default_width - 1];
    }
  }
  for (uint32_t v = 0; v < image->variables().count(); ++v)
    sum = sum + image->variables().At<engine::SetupVariable>(v)->size;
  for (uint32_t g = 0; g < image->guids().count(); ++g) {
    sum = sum + image->guid(g).data1;
    // What a record's entries boot, read from behind it as its flags say.
    const engine::SpecialVariableRecord special = image->special(g);
    base::Result<engine::SpecialBootTarget> target =
        engine::ParseSpecialBootTarget(special.flags, image->special_tail(g));
    if (target.ok()) sum = sum + target->paths.length();
  }
  for (const engine::FormsetSizeEntry& entry : image->formset_sizes()) sum = sum + entry.package_length;
  return 0;
}
