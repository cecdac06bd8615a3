#include "engine/forms/form_tables.h"

#include <cstring>

#include "engine/forms/ifr_opcodes.h"

namespace engine {

using base::Buffer;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

uint64_t AddressOf(const uint8_t* at) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(at)); }

}  // namespace

// --- FormControl ---

Result<FormControl> FormControl::Create(Bytes record) {
  if (record.size() < sizeof(SetupControl)) return base::kBadBufferSize;
  SetupControl header;
  std::memcpy(&header, record.data(), sizeof header);
  const size_t length = header.length();
  if (record.size() < length) return base::kBadBufferSize;
  FormControl control;
  control.bytes_ = TRY(Buffer::CopyOf(record.first(length)));
  return control;
}

Result<FormControl> FormControl::Blank(uint16_t width, uint8_t defaults) {
  FormControl control;
  control.bytes_ = TRY(Buffer::Allocate(SetupControl::LengthFor(width, defaults)));
  control.record().default_width = width;
  control.record().default_width_again = width;
  control.record().default_count = defaults;
  return control;
}

void FormControl::SetQuestion(const uint8_t* at) { record().question = at == nullptr ? 0 : AddressOf(at); }
void FormControl::SetCondition(const uint8_t* at) { record().condition = at == nullptr ? 0 : AddressOf(at); }

Bytes FormControl::CodeAt(uint64_t address) const {
  if (address == 0 || package_.empty()) return {};
  const uint64_t start = AddressOf(package_.data());
  if (address < start || address - start >= package_.size()) return {};
  return package_.subspan(static_cast<size_t>(address - start));
}

Bytes FormControl::question_opcode() const {
  base::ByteReader in(question_code());
  Result<IfrOpcode> op = ReadIfrOpcode(in);
  return op.ok() ? op->bytes : Bytes();
}

Status FormControl::AdoptCode(Buffer code, const uint8_t* question, const uint8_t* condition) {
  own_code_ = std::move(code);
  package_ = own_code_;
  SetQuestion(question);
  SetCondition(condition);
  return base::kSuccess;
}

uint16_t FormControl::default_id(uint8_t entry) const {
  const SetupControl& r = record();
  const size_t at = sizeof(SetupControl) + 2u * r.default_width + size_t{entry} * (r.default_width + 2u);
  uint16_t id;
  std::memcpy(&id, bytes_.data() + at, 2);
  return id;
}

Bytes FormControl::default_value(uint8_t entry) const {
  const SetupControl& r = record();
  const size_t at = sizeof(SetupControl) + 2u * r.default_width + size_t{entry} * (r.default_width + 2u) + 2;
  return Bytes(bytes_).subspan(at, r.default_width);
}

// --- FormPage ---

Result<FormPage> FormPage::Create(const SetupPage& header, uint32_t capacity) {
  FormPage page;
  page.bytes_ = TRY(Buffer::Allocate(sizeof(SetupPage) + 4 * size_t{capacity < 1 ? 1 : capacity}));
  std::memcpy(page.bytes_.data(), &header, sizeof header);
  page.record().control_count = 0;
  return page;
}

void FormPage::set_control_index(uint32_t position, uint32_t index) {
  std::memcpy(bytes_.data() + sizeof(SetupPage) + 4 * size_t{position}, &index, 4);
  if (position < ids_.size()) ids_[position] = kUnknownId;
}

Status FormPage::AppendControl(uint32_t index, std::optional<uint16_t> question_id) {
  const uint32_t count = record().control_count;
  const size_t needed = sizeof(SetupPage) + 4 * (size_t{count} + 1);
  if (needed > bytes_.size()) TRY(bytes_.Resize(sizeof(SetupPage) + 8 * (size_t{count} + 1)));
  // The kept ids follow the entries one for one; an entry whose id is not kept says so.
  while (ids_.size() < count) TRY(ids_.Append(kUnknownId));
  if (ids_.size() > count) ids_.Truncate(count);
  TRY(ids_.Append(question_id ? uint32_t{*question_id} : kUnknownId));
  std::memcpy(bytes_.data() + sizeof(SetupPage) + 4 * size_t{count}, &index, 4);
  record().control_count = count + 1;
  return base::kSuccess;
}

// --- FormTables ---

Result<FormTables> FormTables::Create(SetupDataImage image) {
  FormTables tables(std::move(image));
  TRY(tables.CopyImage());
  return tables;
}

Status FormTables::CopyImage() {
  LiveTables live;
  const RecordList& variables = image_.variables();
  TRY(live.variables.Reserve(variables.count()));
  for (uint32_t i = 0; i < variables.count(); ++i) {
    SetupVariable variable;
    std::memcpy(&variable, variables.At<uint8_t>(i), sizeof variable);
    TRY(live.variables.Append(variable));
  }
  const RecordList& page_ids = image_.page_ids();
  TRY(live.page_ids.Reserve(page_ids.count()));
  for (uint32_t i = 0; i < page_ids.count(); ++i) {
    PageIdInfo id;
    std::memcpy(&id, page_ids.At<uint8_t>(i), sizeof id);
    TRY(live.page_ids.Append(id));
  }
  // Image pages name their controls by byte offset into the control data; live pages by control index. A control
  // that several pages share stays one control.
  const RecordList& pages = image_.pages();
  TRY(live.pages.Reserve(pages.count()));
  for (uint32_t p = 0; p < pages.count(); ++p) {
    const SetupPage& source = *pages.At<SetupPage>(p);
    FormPage page = TRY(FormPage::Create(source, source.control_count));
    for (uint32_t c = 0; c < source.control_count; ++c) {
      const uint32_t offset = ControlOffset(source, c);
      const SetupControl* record = image_.control(offset);
      FormControl control = TRY(FormControl::Create(Bytes(reinterpret_cast<const uint8_t*>(record), record->length())));
      const uint32_t index = static_cast<uint32_t>(TRY(live.controls.Append(std::move(control))));
      TRY(page.AppendControl(index));
    }
    TRY(live.pages.Append(std::move(page)));
  }
  live_ = std::move(live);
  ready_ = pages.exists();
  rebuilt_ = false;
  return base::kSuccess;
}

Status FormTables::Reset() {
  ++generation_;
  return CopyImage();
}

void FormTables::Replace(LiveTables tables) {
  ++generation_;
  live_ = std::move(tables);
  ready_ = true;
  rebuilt_ = true;
}

Result<FormPage*> FormTables::GetPage(uint32_t index) {
  if (!ready_) return base::kNotReady;
  if (index >= live_.pages.size()) return base::kInvalidParameter;
  return &live_.pages[index];
}

Result<const FormPage*> FormTables::GetPage(uint32_t index) const {
  if (!ready_) return base::kNotReady;
  if (index >= live_.pages.size()) return base::kInvalidParameter;
  return &live_.pages[index];
}

Result<SetupPage*> FormTables::GetPageRecord(uint32_t index) const {
  if (!ready_) return base::kNotReady;
  if (index >= live_.pages.size()) return base::kInvalidParameter;
  return const_cast<SetupPage*>(&live_.pages[index].record());
}

bool FormTables::IsPageHidden(uint32_t index) const {
  Result<SetupPage*> page = GetPageRecord(index);
  return page.ok() && ((*page)->flags & page_flag::kModal) != 0;
}

Result<FormControl*> FormTables::PageControl(uint32_t page, uint32_t position) {
  FormPage* at = TRY(GetPage(page));
  if (position >= at->control_count()) return base::kInvalidParameter;
  const uint32_t index = at->control_index(position);
  if (index >= live_.controls.size()) return base::kNotFound;
  return &live_.controls[index];
}

Result<uint32_t> FormTables::ResolveIndex(const ControlHandle& handle) {
  if (handle.empty() || handle.generation != generation_) return base::kNotFound;
  const FormPage* page = TRY(GetPage(handle.page));
  const uint64_t owner = page->record().hii_handle;
  // The root page has no formset of its own; any other page without one was emptied.
  if (owner == kRemovedPageHandle || (owner == 0 && handle.page != 0)) return base::kNotFound;
  if (handle.position >= page->control_count()) return base::kNotFound;
  const uint32_t index = page->control_index(handle.position);
  if (index >= live_.controls.size()) return base::kNotFound;
  return index;
}

Result<FormControl*> FormTables::Resolve(const ControlHandle& handle) {
  const uint32_t index = TRY(ResolveIndex(handle));
  return &live_.controls[index];
}

Result<uint32_t> FormTables::AppendVariable(const SetupVariable& variable) {
  return static_cast<uint32_t>(TRY(live_.variables.Append(variable)));
}

const PageIdInfo* FormTables::PageIdentity(uint32_t page) const {
  Result<SetupPage*> record = GetPageRecord(page);
  if (!record.ok() || (*record)->page_id_index >= live_.page_ids.size()) return nullptr;
  return &live_.page_ids[(*record)->page_id_index];
}

bool CheckTablesConsistent(const FormTables& tables) {
  const uint32_t pages = tables.page_count();
  for (uint32_t p = 0; p < pages; ++p) {
    const FormPage& page = **tables.GetPage(p);
    const SetupPage& record = page.record();
    if ((p != 0 && record.own_index != p) || record.parent_index >= pages) return false;
    if (tables.page_id_count() != 0 && record.page_id_index >= tables.page_id_count()) return false;
    for (uint32_t c = 0; c < page.control_count(); ++c) {
      if (page.control_index(c) >= tables.control_count()) return false;
      const SetupControl& control = tables.control_at(page.control_index(c)).record();
      if (control.destination_page != 0xFFFF && control.destination_page >= pages) return false;
      if (control.variable_index >= tables.variable_count() && tables.variable_count() != 0) return false;
      if (p != 0 && control.hii_handle != 0 && control.page_index != p) return false;
    }
  }
  return true;
}

// --- Lookups ---

TypedValue CopyTypedValue(uint8_t type, Bytes value, uint16_t buffer_size, Bytes opcode) {
  TypedValue out;
  size_t size = 0;
  switch (type) {
    case 0:
    case 4:
      size = 1;
      break;
    case 1:
    case 7:
      size = 2;
      break;
    case 2:
    case 6:
      size = 4;
      break;
    case 3:
      size = 8;
      break;
    case 5:
      size = 3;
      break;
    case 11:
    case 12:
      size = buffer_size < sizeof out.bytes ? buffer_size : sizeof out.bytes;
      break;
    case 8: {
      // OTHER: the VALUE constant that opens the opcode's scope, when there is one.
      if (opcode.size() < 2 || (opcode[1] & ifr::kScopeBit) == 0) return out;
      base::ByteReader in(opcode.subspan(opcode[1] & ifr::kLengthMask));
      Result<IfrOpcode> first = ReadIfrOpcode(in);
      if (!first.ok() || first->code != ifr::kValue) return out;
      Result<IfrOpcode> constant = ReadIfrOpcode(in);
      if (!constant.ok() || constant->code < ifr::kUint8 || constant->code > ifr::kUint64) return out;
      const size_t width = size_t{1} << (constant->code - ifr::kUint8);
      if (constant->bytes.size() < 2 + width) return out;
      std::memcpy(out.bytes, constant->bytes.data() + 2, width);
      out.size = static_cast<uint16_t>(width);
      return out;
    }
    default:
      return out;
  }
  if (size > value.size()) size = value.size();
  if (size != 0) std::memcpy(out.bytes, value.data(), size);
  out.size = static_cast<uint16_t>(size);
  return out;
}

std::optional<uint32_t> FindSetupVariable(const FormTables& tables, const uefi::Guid& formset) {
  for (uint32_t i = 0; i < tables.variable_count(); ++i) {
    const SetupVariable& v = tables.variable(i);
    if (!(v.guid == formset)) continue;
    const char16_t* name = v.name;
    if ((name[0] == u'S' || name[0] == u's') && name[1] == u'e' && name[2] == u't' && name[3] == u'u' &&
        name[4] == u'p' && name[5] == 0) {
      return i;
    }
  }
  return std::nullopt;
}

Result<uint32_t> FindPageByFormsetAndForm(const FormTables& tables, const uefi::Guid& formset, uint16_t form_id) {
  for (uint32_t i = 0; i < tables.page_count(); ++i) {
    const SetupPage& page = **tables.GetPageRecord(i);
    if (page.hii_handle == 0 || page.form_id != form_id) continue;
    const PageIdInfo* identity = tables.PageIdentity(i);
    if (identity != nullptr && identity->formset == formset) return i;
  }
  return base::kInvalidParameter;
}

Result<uint32_t> FindVariableByVarStoreId(const FormTables& tables, uint16_t varstore_id, const SetupControl& control) {
  for (uint32_t i = 0; i < tables.variable_count(); ++i) {
    const SetupVariable& v = tables.variable(i);
    if (v.hii_handle == control.hii_handle && v.varstore_id == varstore_id) return i;
  }
  return base::kNotFound;
}

}  // namespace engine
