/*
 * Reads the value that an item's widget shows: from the engine's variable cache, from form opcodes
 * and their strings, or from fixed texts. GetItemValue finds the record's behaviour and lets it
 * read; the Read functions each produce one sort of value, and BuiltInGuiBehaviour supplies ready
 * behaviours for some GUI kinds. A failure on the way ends as nullopt, with no error code, so
 * callers cannot tell it from an item without a value. Reading is not always free of effects:
 * ReadOneOfIndex rebuilds the record's option list and can write a repaired value into the cache.
 */
#include "setup/frontend/item_values.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/strings/hii_strings.h"
#include "engine/variables/variable_cache.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/timing_cells.h"

namespace setup {
namespace {

using engine::FormControl;

// Variables of the engine's own questions.
constexpr uint32_t kDeleteBootOptionVariable = 9;
constexpr uint32_t kDeleteDriverOptionVariable = 25;
constexpr uint16_t kFavoritesFormId = 10003;
constexpr uint32_t kMaxTitleDepth = 64;  // parent links that loop end here

// Little-endian: the bytes fill v from its low end, and since v starts at 0, odd widths such as 3
// come out right without a mask. Widths above 8 read the first eight bytes only.
uint64_t ReadNumber(const uint8_t* bytes, uint32_t width) {
  uint64_t v = 0;
  std::memcpy(&v, bytes, width < 8 ? width : 8);
  if (width == 1) return v & 0xFF;
  if (width == 2) return v & 0xFFFF;
  if (width == 4) return v & 0xFFFFFFFF;
  return v;
}

// Brings an option's 64-bit value to the question's width, so that it can be compared with a
// cached value: 0x1234 at width 1 becomes 0x34.
uint64_t Truncate(uint64_t v, uint32_t width) {
  uint8_t bytes[8];
  std::memcpy(bytes, &v, 8);
  return ReadNumber(bytes, width);
}

std::optional<ItemValue> NumberItemValue(uint64_t v) {
  base::Result<base::Buffer> bytes = gui::NumberValue(v);
  if (!bytes.ok()) return std::nullopt;
  return ItemValue{std::move(*bytes), 8};
}

std::optional<ItemValue> ZeroValue(uint32_t size) {
  base::Result<base::Buffer> bytes = base::Buffer::Allocate(size);
  if (!bytes.ok()) return std::nullopt;
  return ItemValue{std::move(*bytes), size};
}

// The one-of's cached value is no option: the default when it names one, else the smallest option, is written
// into the cache at the question's full width; the index of the option written, or nullopt when nothing could be.
std::optional<size_t> RepairOneOf(ItemContext& context, const FormControl& control, const QuestionPlace& place,
                                  const ItemOptionList& list) {
  engine::VariableCaches& caches = context.engine->variables();
  const engine::SetupControl& r = control.record();
  // Only the low place.width bytes of the value reach the cache. The buffer holds eight bytes, so
  // the width must be at most 8, which ReadOneOfIndex checks before it calls.
  auto write = [&](size_t index) -> std::optional<size_t> {
    uint8_t bytes[8] = {};
    const uint64_t value = list.entries[index].value;
    std::memcpy(bytes, &value, 8);
    if (caches.SetCachedValue(r.variable_index, place.offset, place.width, bytes).IsError()) return std::nullopt;
    return index;
  };
  // A default_width of 0 means the question has no default to try.
  if (r.default_width != 0) {
    uint8_t bytes[8] = {};
    const uint32_t width = r.default_width < 8 ? r.default_width : 8;
    if (caches.ReadCachedValue(r.variable_index, place.offset, width, bytes, engine::Defaults::kStandard).ok()) {
      // The default may be narrower than the question; the rest of the buffer is zero, so reading
      // it at the question's width extends it with zeros.
      const uint64_t wanted = ReadNumber(bytes, place.width);
      for (size_t i = 0; i < list.entries.size(); ++i) {
        if (Truncate(list.entries[i].value, place.width) != wanted) continue;
        if (std::optional<size_t> done = write(i)) return done;
        // Only the first option equal to the default is tried. If its write fails, the smallest
        // option below still gets its chance.
        break;
      }
    }
  }
  // The list must not be empty here, which the caller ensures. Values compare unsigned at full
  // width and a tie keeps the earlier option: 5, 2, 2 gives index 1.
  size_t smallest = 0;
  for (size_t i = 1; i < list.entries.size(); ++i) {
    if (list.entries[i].value < list.entries[smallest].value) smallest = i;
  }
  return write(smallest);
}

// Null covers a missing engine, tables not yet there and a bad index alike, so callers need one
// check.
const engine::SetupPage* PageRecord(ItemContext& context, uint32_t index) {
  if (context.engine == nullptr || !context.engine->has_tables()) return nullptr;
  base::Result<engine::SetupPage*> page = context.engine->tables().GetPageRecord(index);
  return page.ok() ? *page : nullptr;
}

std::optional<uint32_t> FindLivePageByFormId(ItemContext& context, uint16_t form_id) {
  if (context.engine == nullptr || !context.engine->has_tables()) return std::nullopt;
  engine::FormTables& tables = context.engine->tables();
  // Page 0 is skipped, as TitlePath also refuses index 0. The first page that has the form id and
  // a handle that is neither 0 nor the removed mark wins.
  for (uint32_t p = 1; p < tables.page_count(); ++p) {
    const engine::SetupPage* page = *tables.GetPageRecord(p);
    if (page->form_id == form_id && page->hii_handle != 0 && page->hii_handle != engine::kRemovedPageHandle) {
      return p;
    }
  }
  return std::nullopt;
}

// Lengths count UTF-16 units, hence the factor 2 for bytes. The joined text replaces the path only
// once it is complete, so a failed allocation leaves the path as it was.
bool AppendText(base::Text& path, base::Ucs2View more) {
  base::Result<base::Text> joined = base::Text::WithLength(path.length() + more.size());
  if (!joined.ok()) return false;
  if (!path.empty()) std::memcpy(joined->data(), path.c_str(), path.length() * 2);
  if (!more.empty()) std::memcpy(joined->data() + path.length(), more.data(), more.size() * 2);
  path = std::move(*joined);
  return true;
}

// The path of a page, counting the levels walked in `depth`.
std::optional<base::Text> TitlePath(ItemContext& context, uint32_t index, uint32_t& depth) {
  const engine::SetupPage* page = PageRecord(context, index);
  if (index == 0 || page == nullptr) return std::nullopt;
  const PageState* state = context.state;
  const bool favorites = state != nullptr && state->favorites_navigation;
  base::Text path;
  uint32_t title_page = index;
  // A parent index of 0 or 1 ends the path, so page 1 never adds its title to the pages below it.
  if (page->parent_index > 1) {
    ++depth;
    // With parents in a loop the deepest call gives up here; the callers above it carry on without
    // that parent and the recursion ends.
    if (depth > kMaxTitleDepth) return std::nullopt;
    std::optional<base::Text> parent = TitlePath(context, page->parent_index, depth);
    // On the way back, levels beyond favorites_depth pass the parent's path on without adding a
    // title. With pages A, B below A and C below B, and favorites_depth 1, depth is 2 when B
    // returns, so B is left out; C then sees depth 1 and adds itself. The result is the favourites
    // title, a backslash and C's title.
    if (favorites && depth > state->favorites_depth) {
      --depth;
      return parent;
    }
    if (parent) path = std::move(*parent);
    // The separator is added even when the parent gave no path, so such a path starts with a
    // backslash.
    if (!AppendText(path, u"\\")) return std::nullopt;
  } else if (favorites) {
    // The topmost page lends its place to the favourites page's title; when no live page has that
    // form id, its own title stays.
    if (std::optional<uint32_t> favorites_page = FindLivePageByFormId(context, kFavoritesFormId)) {
      title_page = *favorites_page;
    }
  }
  const engine::SetupPage* titled = PageRecord(context, title_page);
  if (titled != nullptr && titled->title != engine::kNoStringId) {
    base::Result<base::Text> title =
        context.engine->strings().GetHiiString(engine::HandleOf(titled->hii_handle), titled->title);
    // A title that cannot be read is left out and the path goes on; only a failed append gives up
    // the whole path.
    if (title.ok() && !AppendText(path, title->view())) return std::nullopt;
  }
  return path;
}

// --- GUI kinds whose values live in the setup's own strings and the engine's pages ---

uint16_t PayloadStringId(const ItemRecord& record) {
  // A record without a payload yields the no-string id, which HiiTextValue turns into no value.
  return record.gui ? static_cast<uint16_t>(record.gui->string_id) : engine::kNoStringId;
}

class SetupStringBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return HiiTextValue(context, engine::HandleValue(engine::kEngineStrings), PayloadStringId(record));
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};

// The path is built anew at each read from the record's page_index, so it follows changes in the
// page tables and in the favourites state.
class TitlePathBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    std::optional<base::Text> path = BuildPageTitlePath(context, record.page_index);
    if (!path) return std::nullopt;
    return TextItemValue(path->view());
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};

// Keeps the pointer and not a copy, so the text must outlive the behaviour; the string literals
// used below do.
class FixedTextBehaviour final : public ItemBehaviour {
 public:
  explicit FixedTextBehaviour(const char16_t* text) : text_(text) {}
  std::optional<ItemValue> ReadValue(ItemContext&, ItemRecord&) const override { return TextItemValue(text_); }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }

 private:
  const char16_t* text_;
};

// Overrides the event only; ReadValue is the one inherited from ItemBehaviour.
class NoValueBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};

// One constant object serves all items of its kinds: what differs between items is in the record
// passed to each call, so no behaviour may hold state of an item.
const SetupStringBehaviour kSetupString;
const TitlePathBehaviour kTitlePath;
const FixedTextBehaviour kSetupText(u"Setup");
const FixedTextBehaviour kBootText(u"Boot ");
const FixedTextBehaviour kBootOrderText(u"Boot Order");
const FixedTextBehaviour kBbsText(u"BBS Priorities");
const NoValueBehaviour kNoValue;

}  // namespace

std::optional<ItemValue> TextItemValue(base::Ucs2View text) {
  // Two bytes more than the text, for the terminator. It is counted in the size but not written
  // here, so it relies on Allocate returning zeroed memory.
  const size_t size = text.size() * 2 + 2;
  base::Result<base::Buffer> bytes = base::Buffer::Allocate(size);
  if (!bytes.ok()) return std::nullopt;
  if (!text.empty()) std::memcpy(bytes->data(), text.data(), text.size() * 2);
  return ItemValue{std::move(*bytes), static_cast<uint32_t>(size)};
}

// A string id has meaning only with its handle: a control's texts go with the handle in the
// control's record, the setup's own with kEngineStrings.
std::optional<ItemValue> HiiTextValue(ItemContext& context, uint64_t hii_handle, uint16_t string_id) {
  // No string has the id 0: an item without a text leaves its widget's text alone.
  if (string_id == engine::kNoStringId || string_id == 0 || context.engine == nullptr) return std::nullopt;
  base::Result<base::Text> text = context.engine->strings().GetHiiString(engine::HandleOf(hii_handle), string_id);
  if (!text.ok()) return std::nullopt;
  return TextItemValue(text->view());
}

std::optional<ItemValue> GetItemValue(ItemContext& context, ItemRecord& record) {
  return BehaviourOf(context, record).ReadValue(context, record);
}

std::optional<base::Text> BuildPageTitlePath(ItemContext& context, uint32_t page_index) {
  uint32_t depth = 0;
  return TitlePath(context, page_index, depth);
}

// The id is found in steps, where a later match replaces an earlier one: the general question
// prompt, then a subtitle's title, then a TEXT statement's first text. The control is looked up at
// each call and no pointer to it is kept.
std::optional<ItemValue> ReadPrompt(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  const base::Bytes op = control->question_opcode();
  uint16_t id = engine::GetQuestionPrompt(op);
  if (!op.empty() && op[0] == engine::ifr::kSubtitle) id = engine::GetTitleStringId(op);
  // A TEXT statement is no question, but its first text is the prompt: prompt, help, then the second text.
  if (op.size() >= 4 && op[0] == engine::ifr::kText) id = static_cast<uint16_t>(op[2] | (op[3] << 8));
  return HiiTextValue(context, control->record().hii_handle, id);
}

std::optional<ItemValue> ReadHelp(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  return HiiTextValue(context, control->record().hii_handle, engine::GetQuestionHelp(control->question_opcode()));
}

std::optional<ItemValue> ReadTextTwo(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  // Offsets 2, 4 and 6 hold the three ids, so the opcode needs at least eight bytes before the
  // last one may be read.
  const base::Bytes op = control->question_opcode();
  // TEXT: prompt, help, then the second text.
  if (op.size() < 8 || op[0] != engine::ifr::kText) return std::nullopt;
  return HiiTextValue(context, control->record().hii_handle, static_cast<uint16_t>(op[6] | (op[7] << 8)));
}

// The value is a whole uefi::Time record, for a date question as well as for a time question.
std::optional<ItemValue> ReadDateTime(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  base::Result<uefi::Time> time = context.engine->forms().walk().GetDateTimeQuestionValue(*control);
  if (!time.ok()) return std::nullopt;
  std::optional<ItemValue> value = ZeroValue(sizeof(uefi::Time));
  if (value) std::memcpy(value->bytes.data(), &*time, sizeof(uefi::Time));
  return value;
}

// The value is the index of the chosen option in record.options, not the option's own value. Each
// successful read has rebuilt that list, so the index belongs to the newest list and references
// into an older one must not be kept.
std::optional<ItemValue> ReadOneOfIndex(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  const engine::ConditionCode condition = context.engine->forms().conditions().EvaluateConditions(*control);
  // A greyed-out question still shows its choice; under other conditions it gives no value, and
  // the cache is neither read nor repaired.
  if (condition != engine::ConditionCode::kNone && condition != engine::ConditionCode::kGreyedOut) {
    return std::nullopt;
  }
  const QuestionPlace place = PlaceOf(context, *control);
  // The width limit guards the eight-byte buffer below and the one in RepairOneOf.
  if (place.width == 0 || place.width > 8) return std::nullopt;
  const engine::SetupControl& r = control->record();
  uint8_t bytes[8] = {};
  if (context.engine->variables()
          .ReadCachedValue(r.variable_index, place.offset, place.width, bytes, engine::Defaults::kCurrent)
          .IsError()) {
    return std::nullopt;
  }
  if (BuildItemOptionList(context, record).IsError() || record.options->entries.empty()) return std::nullopt;
  // The delete questions show their first option whatever the cache holds, and are never repaired;
  // an empty list has already ended the read above.
  if (r.variable_index == kDeleteBootOptionVariable || r.variable_index == kDeleteDriverOptionVariable) {
    return NumberItemValue(0);
  }
  const ItemOptionList& list = *record.options;
  const uint64_t cached = ReadNumber(bytes, place.width);
  for (size_t i = 0; i < list.entries.size(); ++i) {
    // Both sides are compared at the question's width. With options 1, 2, 4 and a cached 4, the
    // value is index 2; of equal options the first wins.
    if (Truncate(list.entries[i].value, place.width) == cached) return NumberItemValue(i);
  }
  // For the boot and driver order an unknown cached value just shows the first option. Falling
  // through to the repair would write into the order itself.
  if (r.variable_index == engine::var_index::kBootOrder || r.variable_index == engine::var_index::kDriverOrder) {
    return NumberItemValue(0);
  }
  // From here on the read changes the cache: the shown option and the stored value agree again
  // afterwards. If nothing could be written, no value is shown.
  std::optional<size_t> repaired = RepairOneOf(context, *control, place, list);
  if (!repaired) return std::nullopt;
  return NumberItemValue(*repaired);
}

// Returns the question's raw cached bytes at its full width. The buffer is sized from that width,
// so unlike a one-of it is not limited to eight bytes.
std::optional<ItemValue> ReadCachedQuestion(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  const QuestionPlace place = PlaceOf(context, *control);
  if (place.width == 0) return std::nullopt;
  std::optional<ItemValue> value = ZeroValue(place.width);
  if (!value) return std::nullopt;
  if (context.engine->variables()
          .ReadCachedValue(control->record().variable_index, place.offset, place.width, value->bytes.data(),
                           engine::Defaults::kCurrent)
          .IsError()) {
    return std::nullopt;
  }
  return value;
}

// Gives zeros of the question's width without reading the cache, so a stored password never
// reaches the widget through this value.
std::optional<ItemValue> ReadBlankPassword(ItemContext& context, ItemRecord& record) {
  const FormControl* control = ControlOf(context, record);
  if (control == nullptr) return std::nullopt;
  const QuestionPlace place = PlaceOf(context, *control);
  if (place.width == 0) return std::nullopt;
  return ZeroValue(place.width);
}

std::optional<ItemValue> ReadBoardInfo(ItemContext& context, ItemRecord& record) {
  // The memory pages' timing readouts, from the board's memory information.
  return ReadMemoryTimingCell(context, record);
}

// The kind doubles as the string id through its low 16 bits: kind 0x10123 would read string
// 0x0123.
std::optional<ItemValue> ReadSetupStringOfKind(ItemContext& context, ItemRecord& record) {
  return HiiTextValue(context, engine::HandleValue(engine::kEngineStrings), static_cast<uint16_t>(record.kind));
}

// The result points to a static object that the caller must not free. Null means that the kind has
// no behaviour here, which differs from kNoValue, a behaviour that still handles events.
const ItemBehaviour* BuiltInGuiBehaviour(uint32_t kind) {
  switch (kind) {
    case 0x10013:
    case 0x10015:
    case 0x10027:
    case 0x10028:
    case kind::kStaticText:
    case 0x10073:
      return &kSetupString;
    case 0x10018:
      return &kTitlePath;
    case 0x10080:
      return &kSetupText;
    case 0x10081:
      return &kBootText;
    case 0x10082:
      return &kBootOrderText;
    case 0x10083:
      return &kBbsText;
    case 0x10017:
    case 0x10084:
      return &kNoValue;
    default:
      return nullptr;
  }
}

}  // namespace setup
