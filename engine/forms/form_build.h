// What building the live tables keeps and needs: the state that lasts from one rebuild to the next, the tables that
// a rebuild or a run-time re-parse is filling, and the few services of the rest of the engine that building calls.
#pragma once

#include <cstdint>
#include <optional>

#include "base/list.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/forms/form_tables.h"
#include "uefi/guid.h"
#include "uefi/hii.h"

namespace engine {

inline constexpr uefi::Guid kPlatformSetupClassGuid = uefi::MakeGuid("93039971-8545-4B04-B45E-32EB8326040E");
inline constexpr uefi::Guid kDriverHealthFormsetGuid = uefi::MakeGuid("F22FC20C-8CF4-45EB-8E06-AD4E50B95DD3");
inline constexpr uefi::Guid kUserCredentialFormsetGuid = uefi::MakeGuid("337F4407-5AEE-4B83-B2A7-4EADCA3088CD");
inline constexpr uefi::Guid kStandardFormMethodGuid = uefi::MakeGuid("3BD2F4EC-E524-46E4-A9D8-510117425562");
// A GUID opcode with this GUID inside a CHECKBOX makes it the tagged checkbox kind.
inline constexpr uefi::Guid kTaggedCheckboxGuid = uefi::MakeGuid("7FDE1BF0-D936-4E50-AEF6-56A16D461CB6");

// More controls than this on one page, or more variables than kVariableWarning, are reported; building goes on.
inline constexpr uint32_t kPageControlWarning = 0xFFFE;
inline constexpr uint32_t kVariableWarning = 300;

// What building calls outside the tables.
class FormBuildServices {
 public:
  virtual ~FormBuildServices() = default;
  // A string of a formset in the user's language; used for name/value names and unnamed variables.
  virtual base::Result<base::Text> FormString(uefi::HiiHandle formset, uint16_t id) = 0;
  // A question with a REFRESH_ID opcode joins the event group; a failure ends the parse of its form.
  virtual base::Status RegisterRefreshEvent(const uefi::Guid& group, uint32_t control_index) = 0;
  // A limit was passed; building goes on.
  virtual void ShowUnrecoverableError(const char16_t* text) = 0;
};

// The tables being filled. pages[0] is the root page; its entries naming control 0 are spacers in front of links.
struct FormBuild {
  LiveTables& out;
  FormsState& state;
  FormBuildServices& services;
  bool live_reparse = false;  // run-time updates reuse freed control records of the same length
  std::optional<uint32_t> last_variable;

  base::Result<uint32_t> AppendControl(FormControl control);
  base::Result<uint32_t> AppendVariable(const SetupVariable& variable);
  uint16_t FindOrAddPageId(const uefi::Guid& formset, uint16_t page_class, uint16_t page_subclass);
  // A link on the root page: a spacer entry (two on the eighth link), then a new REF control.
  base::Status AddRootLink(uint64_t handle, uint16_t destination, const uint8_t* question, base::Bytes package);
};

// True for the variables that the engine reads with GetVariable: EFI varstores and its own fixed indexes.
bool IsEfiVarStore(uint32_t index, const SetupVariable& variable);

// The handle's value as records store it.
inline uint64_t HandleValue(uefi::HiiHandle handle) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}
inline uefi::HiiHandle HandleOf(uint64_t value) {
  return reinterpret_cast<uefi::HiiHandle>(static_cast<uintptr_t>(value));
}

// Parses one formset's forms package into the tables being built and marks the record parsed. kUnsupported when the
// package is no forms package; kInvalidParameter for a short FORM_MAP; kAborted for a formset of another class, or
// the driver health formset outside SendForm (whose pages are still added); kVolumeCorrupted when an opcode is
// malformed or scopes nest past the parser's limit (what was parsed before it stays).
base::Status ParseFormset(FormsetRecord& record, FormBuild& build);

// The scope limit of one walk; deeper nesting is refused as damaged forms.
inline constexpr size_t kMaxScopeDepth = 64;

}  // namespace engine
