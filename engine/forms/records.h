// The engine's flat form model: pages, controls, variables and page identities. These records are stored byte for
// byte in the setup-data image and kept in the live tables, so each is a packed struct whose layout is checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"

namespace engine {

// The HII handle value of a page whose formset was removed at run time; the page keeps its slot.
inline constexpr uint64_t kRemovedPageHandle = 0xFFFF;

namespace page_flag {
inline constexpr uint32_t kDynamicTopPage = 0x01;
inline constexpr uint32_t kModal = 0x10;  // the form holds a MODAL_TAG opcode; such a page is hidden
inline constexpr uint32_t kUnderDynamicParent = 0x20;
inline constexpr uint32_t kStandardFormMap = 0x40;
}  // namespace page_flag

#pragma pack(push, 1)

struct SetupPage {
  uint64_t hii_handle;
  uint16_t page_id_index;
  uint16_t form_id;
  uint16_t image_word;  // kept as the image has it; 0 in parsed pages
  uint16_t title;
  uint16_t own_index;
  uint16_t parent_index;  // 0: top level
  uint32_t flags;
  uint32_t image_dword;  // kept as the image has it; 0 in parsed pages
  uint32_t control_count;
  // Followed by control_count u32 offsets into the control data, in display order.
};
static_assert(sizeof(SetupPage) == 32);

enum class EngineKind : uint16_t {
  kFormLevelMarker = 0,  // LOCKED or MODAL_TAG met at form level
  kRef = 1,
  kLabel = 2,
  kText = 3,
  kDate = 4,
  kTime = 5,
  kOneOf = 6,
  kSubtitle = 8,
  kInconsistentIf = 9,
  kCheckbox = 10,
  kNumeric = 11,
  kPassword = 13,
  kMenuTab = 14,
  kOrderedList = 15,
  kString = 19,
  kNoSubmitIf = 22,
  kAction = 27,
  kResetButton = 28,
  kRule = 29,
  kSubmenuLink = 30,
  kGuidTaggedCheckbox = 31,
};

namespace control_flag {
inline constexpr uint32_t kParsed = 0x1;
inline constexpr uint32_t kAccessUser = 0x2;
inline constexpr uint32_t kAccessAdmin = 0x4;
inline constexpr uint32_t kResetRequired = 0x8;
inline constexpr uint32_t kReadOnly = 0x10;
inline constexpr uint32_t kCallback = 0x20;
inline constexpr uint32_t kExpressionDefault = 0x40;
inline constexpr uint32_t kRefreshPeriodMask = 0xFF00;
inline constexpr uint32_t kRefreshId = 0x10000;
inline constexpr uint32_t kStorageExpressions = 0x20000;
}  // namespace control_flag

struct SetupControl {
  uint64_t hii_handle;  // 0 marks a free record
  uint32_t variable_index;
  uint16_t question_id;
  uint16_t device_path_string;
  uint8_t default_count;
  uint8_t reserved17;
  uint16_t ref_question_id;
  EngineKind kind;
  uint16_t page_index;
  uint16_t destination_page;  // 0xFFFF: none
  uint16_t reserved26;
  uint32_t flags;
  uint16_t help;
  uint16_t reserved34;
  uint16_t scope_opcode_count;
  uint16_t reserved38;
  uint64_t question;   // address of the question opcode (in the image: a position in the forms package)
  uint64_t condition;  // address of the outermost enclosing condition (in the image: a position)
  uint16_t default_width;
  uint16_t default_width_again;
  uint16_t prompt;
  uint16_t reserved62;
  // Followed by the manufacturing default, the standard default (default_width bytes each) and the DEFAULT list.

  // The record's length with its defaults and DEFAULT list, or 0 when it would not fit in 64 bits' worth of sense.
  static constexpr size_t LengthFor(uint16_t width, uint8_t defaults) {
    return sizeof(SetupControl) + 2u * width + (width + 2u) * defaults;
  }
  size_t length() const { return LengthFor(default_width, default_count); }
  const uint8_t* manufacturing_default() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  const uint8_t* standard_default() const { return manufacturing_default() + default_width; }
};
static_assert(sizeof(SetupControl) == 64);
static_assert(offsetof(SetupControl, kind) == 20);
static_assert(offsetof(SetupControl, flags) == 28);
static_assert(offsetof(SetupControl, question) == 40);
static_assert(offsetof(SetupControl, default_width) == 56);
static_assert(offsetof(SetupControl, prompt) == 60);

namespace variable_flag {
inline constexpr uint32_t kNeverWrittenBack = 0x2;
inline constexpr uint32_t kCacheOnly = 0x4;
inline constexpr uint32_t kEfiVarStore = 0x1000;
inline constexpr uint32_t kNameValue = 0x2000;
}  // namespace variable_flag

inline constexpr size_t kVariableNameChars = 40;

struct SetupVariable {
  uefi::Guid guid;
  char16_t name[kVariableNameChars];
  uint32_t attributes;
  uint16_t varstore_id;
  uint16_t reserved102;
  uint32_t flags;
  uint16_t varstore_info;
  uint16_t reserved110;
  uint64_t hii_handle;  // 0: not yet claimed
  uint16_t size;
  uint16_t reserved122[3];
};
static_assert(sizeof(SetupVariable) == 128);
static_assert(offsetof(SetupVariable, attributes) == 96);
static_assert(offsetof(SetupVariable, flags) == 104);
static_assert(offsetof(SetupVariable, hii_handle) == 112);
static_assert(offsetof(SetupVariable, size) == 120);

struct PageIdInfo {
  uefi::Guid formset;
  uint16_t page_class;
  uint16_t page_subclass;
};
static_assert(sizeof(PageIdInfo) == 20);

// A record of the setup data's GUID list: a variable GUID that questions test, and, when variables of that GUID
// stand for a list of entries that the pages expand one row each, the list's kind and flags (kind 0: none).
namespace special_kind {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kBootEntries = 1;
inline constexpr uint32_t kFormLinks = 3;
inline constexpr uint32_t kLanguages = 5;
inline constexpr uint32_t kLegacyGroups = 7;
inline constexpr uint32_t kDriveSecurity = 8;
inline constexpr uint32_t kFormsetLinks = 14;
inline constexpr uint32_t kHealthDrivers = 16;
inline constexpr uint32_t kHealthEntries = 17;
inline constexpr uint32_t kDriverEntries = 18;
}  // namespace special_kind

// What an entry of the list does when it is chosen. A record whose entries boot something carries what they boot
// behind its 24 bytes: with kBootFirmwareFile the 16-byte name of a firmware file, then with kBootRemovablePaths
// UCS-2 file paths separated by '|' and ended by a 0.
namespace special_flag {
inline constexpr uint32_t kEntryAction = 0x1;
inline constexpr uint32_t kBootFirmwareFile = 0x2;
inline constexpr uint32_t kBootRemovablePaths = 0x4;
inline constexpr uint32_t kNotifyFirst = 0x8;
}  // namespace special_flag

struct SpecialVariableRecord {
  uefi::Guid guid;
  uint32_t kind;
  uint32_t flags;
};
static_assert(sizeof(SpecialVariableRecord) == 24);

struct SetupTitleRecord {
  uint8_t reserved[8];
  uint16_t title;
  uint16_t version;
};
static_assert(sizeof(SetupTitleRecord) == 12);

#pragma pack(pop)

}  // namespace engine
