#include "engine/boot/boot_choices.h"

#include <cstring>

#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/legacy_groups.h"
#include "engine/boot/legacy_order.h"
#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/strings/engine_string.h"
#include "resources/strings/string_ids.h"

namespace engine {
namespace {

constexpr uint8_t kChoiceFlags = 0x01;
constexpr uint8_t kDefaultChoiceFlags = 0x11;
constexpr size_t kLargestChoice = 28;  // the room CloneControlOpcodes makes per entry
constexpr uint16_t kNoString = 0xFFFF;

// The first ONE_OF_OPTION inside the question's scope, as the template of every choice.
base::Result<base::Bytes> FirstOption(base::Bytes code) {
  base::ByteReader in(code);
  size_t depth = 0;
  while (!in.empty()) {
    const IfrOpcode op = TRY(ReadIfrOpcode(in));
    if (op.code == ifr::kOneOfOption && depth > 0) return op.bytes;
    if (op.code == ifr::kEnd) {
      if (depth == 0 || --depth == 0) break;
      continue;
    }
    if (op.opens_scope) ++depth;
    if (depth == 0) break;
  }
  return base::kNotFound;
}

}  // namespace

base::Status WriteGeneratedChoices(Engine& engine, FormControl& control, std::span<const OptionChoice> choices,
                                   uint16_t default_position) {
  // The template is read before the clone, which keeps only the opcodes up to the question.
  uint8_t option[kLargestChoice];
  const base::Bytes found = TRY(FirstOption(control.question_code()));
  if (found.size() < 7 || found.size() > sizeof option) return base::kUnsupported;
  std::memcpy(option, found.data(), found.size());
  const size_t length = found.size();
  const uint8_t end_header = static_cast<uint8_t>(0x02);

  uint8_t* question = TRY(engine.forms().walk().CloneControlOpcodes(static_cast<uint32_t>(choices.size()), control));
  uint8_t* at = question + (question[1] & ifr::kLengthMask);
  const uint8_t* limit = control.package().data() + control.package().size();
  for (size_t i = 0; i < choices.size(); ++i) {
    if (at + length + 2 > limit) return base::kBufferTooSmall;
    std::memcpy(at, option, length);
    std::memcpy(at + 2, &choices[i].text, 2);
    at[4] = i == default_position ? kDefaultChoiceFlags : kChoiceFlags;
    // The value as wide as the template holds it.
    std::memset(at + 6, 0, length - 6);
    std::memcpy(at + 6, &choices[i].value, length - 6 < 8 ? length - 6 : 8);
    at += length;
  }
  at[0] = ifr::kEnd;
  at[1] = end_header;
  return base::kSuccess;
}

base::Status BuildLanguageChoices(Engine& engine, FormControl& control) {
  EngineLanguageList& languages = engine.languages();
  const uefi::HiiHandle own = engine.hii_handle();
  base::List<OptionChoice> choices;
  TRY(choices.Reserve(languages.count()));
  for (size_t i = 0; i < languages.count(); ++i) {
    protocols::LanguageEntry& entry = languages.data()[i];
    const uefi::StringId id = AddEngineString(engine.strings(), languages.entries(), own, entry.name,
                                              entry.string_id == kNoStringId ? 0 : entry.string_id);
    if (id == kNoStringId) return base::kOutOfResources;
    entry.string_id = id;
    TRY(choices.Append(OptionChoice{id, i}));
  }
  // The prompt and help go with the choices into the engine's package, which the control then names.
  const uefi::HiiHandle formset = HandleOf(control.record().hii_handle);
  const base::Bytes opcode = control.question_opcode();
  if (opcode.size() < 6) return base::kUnsupported;
  uint16_t prompt = static_cast<uint16_t>(opcode[2] | opcode[3] << 8);
  uint16_t help = static_cast<uint16_t>(opcode[4] | opcode[5] << 8);
  auto move = [&](uint16_t& id) {
    base::Result<base::Text> text = engine.strings().GetHiiString(formset, id);
    if (!text) return;
    const uefi::StringId moved = AddEngineString(engine.strings(), languages.entries(), own, text->c_str());
    if (moved != kNoStringId) id = static_cast<uint16_t>(moved);
  };
  move(prompt);
  move(help);
  TRY(WriteGeneratedChoices(engine, control, std::span<const OptionChoice>(choices.begin(), choices.size()), 0xFFFF));
  // The clone is the control's own: the new ids go into its question opcode.
  uint8_t* question = const_cast<uint8_t*>(control.question_code().data());
  if (IsQuestionOpcode(question[0])) std::memcpy(question + 2, &prompt, 2);
  std::memcpy(question + 4, &help, 2);
  control.record().prompt = prompt;
  control.record().help = help;
  control.record().hii_handle = HandleValue(own);
  return base::kSuccess;
}

base::Result<uint16_t> BootChoices::GetOptionStringId(ChoiceList list, uefi::HiiHandle formset, size_t index) {
  const OptionList& options =
      list == ChoiceList::kBoot ? engine_.boot().options.boot() : engine_.boot().options.drivers();
  if (index >= options.size()) return base::kInvalidParameter;
  // A boot option shows by its display name (a legacy option by its first device), a driver by its description.
  const char16_t* shown_name =
      list == ChoiceList::kBoot ? GetBootOptionName(engine_, options[index]) : options[index].description.c_str();
  const char16_t* name_text = shown_name != nullptr ? shown_name : u"";
  const std::u16string_view name = base::Ucs2Of(name_text);
  Cache& cache = CacheOf(list);
  auto add = [&]() -> base::Result<uint16_t> {
    const uefi::StringId id = AddEngineString(engine_.strings(), engine_.languages().entries(), formset, name_text);
    if (id == kNoStringId) return base::kOutOfResources;
    return static_cast<uint16_t>(id);
  };
  if (formset != cache.page) return add();
  while (cache.ids.size() < options.size()) TRY(cache.ids.Append(kNoString));
  uint16_t& cached = cache.ids[index];
  if (!engine_.variables().settings_changed && cached != kNoString) {
    auto shown = engine_.strings().GetHiiString(formset, cached);
    if (!shown || shown->view() != name) {
      AddEngineString(engine_.strings(), engine_.languages().entries(), formset, name_text, cached);
    }
    return cached;
  }
  cached = TRY(add());
  return cached;
}

base::Status BootChoices::BuildOptionChoices(ChoiceList list, FormControl& control, uint16_t default_position) {
  const OptionList& options =
      list == ChoiceList::kBoot ? engine_.boot().options.boot() : engine_.boot().options.drivers();
  const uefi::HiiHandle formset = HandleOf(control.record().hii_handle);
  CacheOf(list).page = formset;
  base::List<OptionChoice> choices;
  TRY(choices.Reserve(options.size() + 1));
  for (size_t i = 0; i < options.size(); ++i) {
    const uint16_t text = TRY(GetOptionStringId(list, formset, i));
    TRY(choices.Append(OptionChoice{text, options[i].number}));
  }
  base::Text disabled = TRY(engine_.strings().GetHiiString(engine_.hii_handle(), strings::kDisabled));
  const uefi::StringId disabled_id =
      AddEngineString(engine_.strings(), engine_.languages().entries(), formset, disabled.c_str());
  if (disabled_id == kNoStringId) return base::kOutOfResources;
  const uint16_t placeholder = list == ChoiceList::kBoot ? engine_.boot().options.boot_placeholder()
                                                         : engine_.boot().options.driver_placeholder();
  TRY(choices.Append(OptionChoice{static_cast<uint16_t>(disabled_id), placeholder}));
  return WriteGeneratedChoices(engine_, control, std::span<const OptionChoice>(choices.begin(), choices.size()),
                               default_position);
}

base::Status BootChoices::BuildBbsDeviceChoices(FormControl& control, uint16_t default_position) {
  const BootOptionRecord* selected = SelectedBbsGroup(engine_);
  if (selected == nullptr) return base::kNotFound;
  const uefi::HiiHandle formset = HandleOf(control.record().hii_handle);
  base::List<OptionChoice> choices;
  TRY(choices.Reserve(selected->devices.size() + 1));
  for (const BbsDevice& device : selected->devices) {
    const uefi::StringId id =
        AddEngineString(engine_.strings(), engine_.languages().entries(), formset, device.name.c_str());
    if (id == kNoStringId) return base::kOutOfResources;
    TRY(choices.Append(OptionChoice{static_cast<uint16_t>(id), device.index}));
  }
  base::Text disabled = TRY(engine_.strings().GetHiiString(engine_.hii_handle(), strings::kDisabled));
  const uefi::StringId disabled_id =
      AddEngineString(engine_.strings(), engine_.languages().entries(), formset, disabled.c_str());
  if (disabled_id == kNoStringId) return base::kOutOfResources;
  TRY(choices.Append(OptionChoice{static_cast<uint16_t>(disabled_id), engine_.boot().options.boot_placeholder()}));
  TRY(WriteGeneratedChoices(engine_, control, std::span<const OptionChoice>(choices.begin(), choices.size()),
                            default_position));
  // The question's own copy now addresses the selected group's device words.
  uint8_t* question = const_cast<uint8_t*>(control.question_code().data());
  if (question[0] == ifr::kOneOf && control.question_code().size() >= 12) {
    uint16_t offset = static_cast<uint16_t>(question[10] | question[11] << 8);
    offset = static_cast<uint16_t>(offset + selected->group_offset + kLegacyGroupHeader);
    std::memcpy(question + 10, &offset, 2);
  }
  return base::kSuccess;
}

}  // namespace engine
