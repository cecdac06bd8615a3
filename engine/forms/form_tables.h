// The live form tables: pages, controls, variables and page identities as the rest of the engine sees them. They
// start as copies of the setup-data image's own tables; rebuilding from every driver's forms replaces them.
//
// A page index, a control index, a variable index and a page-id index are positions in these lists and stay valid
// until the next rebuild; a page names its controls by control index, in display order. Records keep the byte
// layout of the image. A control's question and condition addresses point into the forms package of its formset,
// which the tables own; every opcode is read through the bounded views of FormControl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/list.h"
#include "base/result.h"
#include "engine/forms/records.h"
#include "engine/forms/setup_data.h"
#include "uefi/guid.h"
#include "uefi/hii.h"

namespace engine {

// One control: its 64-byte record with the defaults and DEFAULT list behind it, in one buffer of its own.
class FormControl {
 public:
  FormControl() = default;
  // `record` holds the whole record; it must be at least as long as its header says.
  static base::Result<FormControl> Create(base::Bytes record);
  // A record of the given default width and DEFAULT-list length, zero-filled but for those two fields.
  static base::Result<FormControl> Blank(uint16_t width, uint8_t defaults);

  SetupControl& record() { return *reinterpret_cast<SetupControl*>(bytes_.data()); }
  const SetupControl& record() const { return *reinterpret_cast<const SetupControl*>(bytes_.data()); }
  base::Bytes bytes() const { return bytes_; }
  base::MutableBytes mutable_bytes() { return bytes_.span(); }
  bool exists() const { return !bytes_.empty(); }

  // The forms package that the record's addresses point into; empty while the record holds image positions.
  base::Bytes package() const { return package_; }
  void set_package(base::Bytes package) { package_ = package; }
  // Points the record's question (or condition) at `at`, which must lie in the package; null clears it.
  void SetQuestion(const uint8_t* at);
  void SetCondition(const uint8_t* at);

  // The bytes from the question opcode (or the first condition opcode) to the end of the package; empty when the
  // record has none or its address lies outside the package.
  base::Bytes question_code() const { return CodeAt(record().question); }
  base::Bytes condition_code() const { return CodeAt(record().condition); }
  // The question opcode alone; empty when there is none or it is damaged.
  base::Bytes question_opcode() const;

  // Replaces the package with a copy of its own (for controls whose opcodes are rewritten at run time); the
  // addresses are moved along.
  base::Status AdoptCode(base::Buffer code, const uint8_t* question, const uint8_t* condition);

  // The DEFAULT list: entry i is {u16 default id, width bytes}.
  uint16_t default_id(uint8_t entry) const;
  base::Bytes default_value(uint8_t entry) const;

 private:
  base::Bytes CodeAt(uint64_t address) const;

  base::Buffer bytes_;
  base::Bytes package_;
  base::Buffer own_code_;
};

// One page: the SetupPage record followed by its control indexes, kept in one buffer that grows by doubling, so
// that a SetupPage reference reaches its entries as the record layout has them.
class FormPage {
 public:
  FormPage() = default;
  static base::Result<FormPage> Create(const SetupPage& header, uint32_t capacity = 8);

  SetupPage& record() { return *reinterpret_cast<SetupPage*>(bytes_.data()); }
  const SetupPage& record() const { return *reinterpret_cast<const SetupPage*>(bytes_.data()); }
  uint32_t control_count() const { return record().control_count; }
  uint32_t control_index(uint32_t position) const { return ControlOffset(record(), position); }
  void set_control_index(uint32_t position, uint32_t index);
  // `question_id`, when given, is kept beside the entry so that lookups by id need not reach the control.
  base::Status AppendControl(uint32_t index, std::optional<uint16_t> question_id = std::nullopt);
  // The question id kept for an entry; nullopt when none was given (the control's record then says).
  std::optional<uint16_t> known_question_id(uint32_t position) const {
    if (position >= ids_.size() || ids_[position] > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(ids_[position]);
  }
  // Drops every entry from `position` on.
  void TruncateControls(uint32_t position) {
    if (position < record().control_count) record().control_count = position;
    if (position < ids_.size()) ids_.Truncate(position);
  }
  bool exists() const { return !bytes_.empty(); }

 private:
  static constexpr uint32_t kUnknownId = 0xFFFFFFFF;

  base::Buffer bytes_;
  base::List<uint32_t> ids_;
};

// One formset of the HII database as the last rebuild met it; its forms package copy lives as long as the tables.
struct FormsetRecord {
  base::Buffer package;  // the FORMS package, header included; empty when it could not be exported
  uefi::HiiHandle handle = nullptr;
  uint16_t page_class = 0;
  uint16_t page_subclass = 0;
  uint64_t package_list_size = 0;
  bool parsed = false;  // its pages are in the live tables, from the image or parsed
};

// A control as a front end keeps it from one call to the next: the page that lists it and its position there, in
// one generation of the tables. Replacing or resetting the tables starts a new generation; an older handle then
// resolves to nothing until its holder rebinds it, so no front end reads a control that was freed.
struct ControlHandle {
  static constexpr uint32_t kNoPage = 0xFFFFFFFF;
  uint32_t page = kNoPage;
  uint32_t position = 0;
  uint64_t generation = 0;
  bool empty() const { return page == kNoPage; }
};

// Everything one rebuild makes; swapped in whole.
struct LiveTables {
  base::List<FormPage> pages;  // entry 0 is the root page
  base::List<FormControl> controls;
  base::List<SetupVariable> variables;
  base::List<PageIdInfo> page_ids;
  base::List<FormsetRecord> formsets;
};

// A string that a front end added for one entry of a list control (the prompt of "Boot Option #2", say): kept for
// the boot, so that showing the list again sets the same string instead of adding another.
struct EntryString {
  uint64_t formset = 0;
  uint16_t question_id = 0;
  uint16_t entry = 0;
  uint16_t string_id = 0;
};

// The forms state that lasts for the boot.
struct FormsState {
  base::List<EntryString> entry_strings;
  // Links on the root page so far; the eighth gets a second spacer.
  uint64_t top_level_entries = 0;
  // One formset GUID per static page, refilled at every rebuild.
  base::List<uefi::Guid> static_formset_guids;
  // Set by the graphical setup: where dynamic formsets' top pages hang.
  uint16_t dynamic_parent_page = 0;
  // While SendForm shows its own handles: those of them that hold forms, and the formset it asked for, if any.
  bool send_form_active = false;
  std::optional<uefi::Guid> send_form_formset;
  base::List<uefi::HiiHandle> send_form_handles;
  // Formsets parsed with success at the last rebuild.
  uint64_t dynamic_page_count = 0;
};

class FormTables {
 public:
  // Copies the image's tables into live ones; the image's records keep their question and condition positions
  // until a rebuild turns them into addresses.
  static base::Result<FormTables> Create(SetupDataImage image);

  FormTables(FormTables&&) = default;
  FormTables& operator=(FormTables&&) = default;

  SetupDataImage& image() { return image_; }
  const SetupDataImage& image() const { return image_; }

  // Pages.
  bool has_pages() const { return ready_; }
  uint32_t page_count() const { return ready_ ? static_cast<uint32_t>(live_.pages.size()) : 0; }
  // kNotReady without a live page table; kInvalidParameter for an index not below its count.
  base::Result<FormPage*> GetPage(uint32_t index);
  base::Result<const FormPage*> GetPage(uint32_t index) const;
  base::Result<SetupPage*> GetPageRecord(uint32_t index) const;
  // True when the page exists and carries the hidden (modal) flag.
  bool IsPageHidden(uint32_t index) const;

  // Controls, by control index or by a page's position.
  uint32_t control_count() const { return static_cast<uint32_t>(live_.controls.size()); }
  FormControl& control_at(uint32_t index) { return live_.controls[index]; }
  const FormControl& control_at(uint32_t index) const { return live_.controls[index]; }
  SetupControl& control(const SetupPage& page, uint32_t position) {
    return live_.controls[ControlOffset(page, position)].record();
  }
  const SetupControl& control(const SetupPage& page, uint32_t position) const {
    return live_.controls[ControlOffset(page, position)].record();
  }
  // The control at a page's position: kNotReady, kInvalidParameter (page or position out of range).
  base::Result<FormControl*> PageControl(uint32_t page, uint32_t position);

  // Handles of controls. The generation counts the replacements and resets of the tables.
  uint64_t generation() const { return generation_; }
  ControlHandle HandleAt(uint32_t page, uint32_t position) const { return {page, position, generation_}; }
  // The control and its control index; kNotFound for an empty handle, a handle of another generation, or a page
  // whose formset was removed; the errors of PageControl otherwise.
  base::Result<FormControl*> Resolve(const ControlHandle& handle);
  base::Result<uint32_t> ResolveIndex(const ControlHandle& handle);

  // Variables.
  uint32_t variable_count() const { return static_cast<uint32_t>(live_.variables.size()); }
  SetupVariable& variable(uint32_t index) { return live_.variables[index]; }
  const SetupVariable& variable(uint32_t index) const { return live_.variables[index]; }
  base::Result<uint32_t> AppendVariable(const SetupVariable& variable);

  // Page identities.
  uint32_t page_id_count() const { return static_cast<uint32_t>(live_.page_ids.size()); }
  PageIdInfo& page_id(uint32_t index) { return live_.page_ids[index]; }
  const PageIdInfo& page_id(uint32_t index) const { return live_.page_ids[index]; }
  // The formset GUID of a page's identity; null when the page or its identity does not exist.
  const PageIdInfo* PageIdentity(uint32_t page) const;

  // The formsets of the last rebuild (the last record stands for the image's static pages).
  base::List<FormsetRecord>& formsets() { return live_.formsets; }

  // The whole set, for the builders: a rebuild replaces it, a run-time update edits it in place.
  LiveTables& live() { return live_; }
  void Replace(LiveTables tables);
  // Drops the live page table (a rebuild is under way); lookups give kNotReady until Replace.
  void DropPages() { ready_ = false; }
  // Back to the image's own tables, as at start-up.
  base::Status Reset();
  // True once a rebuild has replaced the image's tables.
  bool rebuilt() const { return rebuilt_; }

  // What lasts from one rebuild to the next.
  FormsState state;

  // The page whose controls the defaults pass or a front end is working on; name/value stores are per page.
  uint32_t current_page_index = 0;

 private:
  explicit FormTables(SetupDataImage image) : image_(std::move(image)) {}
  base::Status CopyImage();

  SetupDataImage image_;
  LiveTables live_;
  bool ready_ = false;
  bool rebuilt_ = false;
  uint64_t generation_ = 1;
};

// Every index that a page or control holds names something that exists, and every page knows its own index.
bool CheckTablesConsistent(const FormTables& tables);

// The lookups over the live tables.

// The IFR value size and bytes of a typed value (CopyTypedValue): `value` is read up to `size` bytes for buffers
// and REF values; `opcode` is the opcode that carries the value, whose scope may hold a VALUE constant for OTHER.
struct TypedValue {
  uint8_t bytes[22] = {};
  uint16_t size = 0;
};
TypedValue CopyTypedValue(uint8_t type, base::Bytes value, uint16_t buffer_size, base::Bytes opcode);

// The first live variable with the formset's GUID named "Setup" or "setup".
std::optional<uint32_t> FindSetupVariable(const FormTables& tables, const uefi::Guid& formset);
// The first live page with a handle whose form id and identity GUID match; kInvalidParameter when none.
base::Result<uint32_t> FindPageByFormsetAndForm(const FormTables& tables, const uefi::Guid& formset, uint16_t form_id);
// The first live variable of the control's formset with this varstore id; kNotFound when none.
base::Result<uint32_t> FindVariableByVarStoreId(const FormTables& tables, uint16_t varstore_id,
                                                const SetupControl& control);

}  // namespace engine
