#include "engine/forms/form_rebuild.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/forms/ifr_opcodes.h"
#include "protocols/post_services.h"
#include "uefi/device_path.h"
#include "uefi/device_path_to_text.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {

using base::Buffer;
using base::ByteReader;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uint8_t kFormsPackageType = 2;
constexpr uint8_t kEndPackageType = 0xDF;
constexpr uint8_t kFormSetOpcode = 0x0E;
constexpr size_t kPackageListHeaderSize = 20;
constexpr size_t kPackageHeaderSize = 4;
constexpr size_t kFormSetGuidAt = kPackageHeaderSize + 2;  // in a forms package
constexpr size_t kStaticPackageHeader = 27;
constexpr size_t kRefSlot = 15;
constexpr size_t kPromotedSlots = 9;
constexpr uint16_t kNoPage = 0xFFFF;
constexpr uint32_t kDynamicPageCountAttributes = 2;  // boot services only

constexpr uint16_t kPromotedForms[] = {0x2713, 0x2714, 0x2719, 0x271A, 0x271D, 0x271F, 0x2721, 0x2722};

uint16_t U16(Bytes b, size_t at) { return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0; }

size_t PackageLength(Bytes package) {
  if (package.size() < kPackageHeaderSize) return 0;
  const size_t length = package[0] | (package[1] << 8) | (size_t{package[2]} << 16);
  return length < package.size() ? length : package.size();
}

// Writes a 15-byte REF opcode that links nowhere but carries a prompt and help.
void WriteLinkRef(uint8_t* at, uint16_t prompt, uint16_t help) {
  std::memset(at, 0, kRefSlot);
  at[0] = ifr::kRef;
  at[1] = kRefSlot;
  std::memcpy(at + 2, &prompt, 2);
  std::memcpy(at + 4, &help, 2);
}

// Whether the FORM_SET scope of the package holds a FORM or FORM_MAP with the form id.
bool HoldsForm(Bytes package, uint16_t form_id) {
  ByteReader in(Bytes(package).first(PackageLength(package)));
  if (!in.Skip(kPackageHeaderSize).ok()) return false;
  size_t depth = 0;
  do {
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    if (!op.ok()) return false;
    if ((op->code == ifr::kForm || op->code == ifr::kFormMap) && U16(op->bytes, 2) == form_id) return true;
    if (op->code == ifr::kEnd) {
      if (depth > 0) --depth;
    } else if (op->opens_scope) {
      ++depth;
    }
  } while (depth > 0 && !in.empty());
  return false;
}

uefi::Guid FormsetGuidOf(Bytes package) {
  return package.size() >= kFormSetGuidAt + 16 ? uefi::GuidFromBytes(package.data() + kFormSetGuidAt) : uefi::Guid{};
}

// The formset record that publishes a static page: its GUID, class and subclass match and it holds the form. The
// last record (the static pages) when none does.
uint32_t FindFormsetForPage(const base::List<FormsetRecord>& formsets, const PageIdInfo& id, uint16_t form_id) {
  if (formsets.empty()) return 0;
  for (uint32_t i = 0; i + 1 < formsets.size(); ++i) {
    const FormsetRecord& record = formsets[i];
    if (record.package.size() <= kPackageHeaderSize || record.handle == nullptr) continue;
    if (!(FormsetGuidOf(record.package) == id.formset) || record.page_class != id.page_class ||
        record.page_subclass != id.page_subclass) {
      continue;
    }
    if (HoldsForm(record.package, form_id)) return i;
  }
  return static_cast<uint32_t>(formsets.size() - 1);
}

Result<base::List<uefi::HiiHandle>> ListFormsetHandles(uefi::HiiDatabase& database) {
  uint64_t size = 0;
  uefi::EfiStatus status = database.ListPackageLists(&database, 0 /* all types */, nullptr, &size, nullptr);
  base::List<uefi::HiiHandle> handles;
  if (uefi::ToStatus(status) == base::kNotFound || size == 0) return handles;
  if (uefi::ToStatus(status) != base::kBufferTooSmall) return uefi::ToStatus(status);
  Buffer buffer = TRY(Buffer::Allocate(size));
  status = database.ListPackageLists(&database, 0, nullptr, &size, reinterpret_cast<uefi::HiiHandle*>(buffer.data()));
  if (status != 0) return uefi::ToStatus(status);
  const size_t count = size / sizeof(uefi::HiiHandle);
  TRY(handles.Reserve(count));
  for (size_t i = 0; i < count; ++i) {
    uefi::HiiHandle handle;
    std::memcpy(&handle, buffer.data() + i * sizeof handle, sizeof handle);
    TRY(handles.Append(handle));
  }
  return handles;
}

}  // namespace

Result<FormsetRecord> ExportFormsPackage(uefi::HiiDatabase& database, uefi::HiiHandle handle,
                                         uint64_t package_list_size) {
  uint64_t size = package_list_size != 0 ? package_list_size : 10;
  Buffer list = TRY(Buffer::Allocate(size));
  uefi::EfiStatus status =
      database.ExportPackageLists(&database, handle, &size, reinterpret_cast<uefi::HiiPackageListHeader*>(list.data()));
  if (uefi::ToStatus(status) == base::kBufferTooSmall) {
    list = TRY(Buffer::Allocate(size));
    status = database.ExportPackageLists(&database, handle, &size,
                                         reinterpret_cast<uefi::HiiPackageListHeader*>(list.data()));
  }
  if (status != 0) return uefi::ToStatus(status);
  const size_t exported = size < list.size() ? size : list.size();
  size_t at = kPackageListHeaderSize;
  while (at + kPackageHeaderSize <= exported) {
    const Bytes rest = Bytes(list).subspan(at, exported - at);
    const size_t length = rest[0] | (rest[1] << 8) | (size_t{rest[2]} << 16);
    const uint8_t type = rest[3];
    if (type == kEndPackageType || length < kPackageHeaderSize || length > rest.size()) break;
    if (type == kFormsPackageType) {
      if (length < kPackageHeaderSize + 2 || rest[kPackageHeaderSize] != kFormSetOpcode) break;
      FormsetRecord record;
      record.package = TRY(Buffer::CopyOf(rest.first(length)));
      record.handle = handle;
      record.package_list_size = size;
      ReadFormsetClass(record);
      return record;
    }
    at += length;
  }
  return base::kNotFound;
}

void ReadFormsetClass(FormsetRecord& record) {
  record.page_class = 0;
  record.page_subclass = 0;
  ByteReader in(Bytes(record.package).first(PackageLength(record.package)));
  if (!in.Skip(kPackageHeaderSize).ok()) return;
  size_t depth = 0;
  do {
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    if (!op.ok()) return;
    if (op->code == ifr::kGuid && op->bytes.size() >= 21) {
      if (op->bytes[18] == 3) record.page_class = U16(op->bytes, 19);
      if (op->bytes[18] == 4) {
        record.page_subclass = U16(op->bytes, 19);
        return;
      }
    }
    if (op->code == ifr::kEnd) {
      if (depth > 0) --depth;
    } else if (op->opens_scope) {
      ++depth;
    }
  } while (depth > 0 && !in.empty());
}

Result<base::Text> FormRebuilder::FormString(uefi::HiiHandle formset, uint16_t id) {
  return engine_.strings().GetHiiString(formset, id);
}

Status FormRebuilder::RegisterRefreshEvent(const uefi::Guid& group, uint32_t control_index) {
  return events_ != nullptr ? events_->RegisterRefreshEvent(group, control_index) : base::kSuccess;
}

void FormRebuilder::ShowUnrecoverableError(const char16_t* text) {
  constexpr uint64_t kSeconds = 20;
  Result<protocols::PostServicesProtocol*> post = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (post.ok() && (*post)->InfoBox(u" Unrecoverable Error", text, kSeconds, nullptr) == 0) return;
  if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut) out->OutputString(out, text);
}

Status FormRebuilder::ResetFormTables() {
  if (watching_ && events_ != nullptr) events_->StopWatchingFormsPackages();
  watching_ = false;
  return engine_.tables().Reset();
}

namespace {

// Building from the image: the copies of its pages and controls, rebased where their formset is published.
class ImageCopier {
 public:
  ImageCopier(FormTables& tables, FormBuild& build) : tables_(tables), image_(tables.image()), build_(build) {}

  Status Run();
  uint32_t parsed_successes = 0;

 private:
  Status LinkTopLevelPages(base::List<FormControl>& root_controls);
  Status CopyPage(uint32_t j, base::List<FormControl>* root_controls);
  Status CopyControl(const SetupControl& source, const FormsetRecord* formset, FormPage& page, FormControl* prepared);
  Status AddPromotedLink(uint32_t live_index, const SetupPage& page);
  bool FormsetChanged(const FormsetRecord& formset) const;
  void Renumber();

  FormTables& tables_;
  const SetupDataImage& image_;
  FormBuild& build_;
  Buffer links_;  // REF slots of promoted pages
  size_t next_link_ = 0;
  base::List<uint32_t> image_to_live_;    // an image page's index in the new list; kNoLive when dropped
  base::List<uint32_t> copied_controls_;  // controls that still carry image page indexes
  base::List<uint32_t> copied_pages_;
  static constexpr uint32_t kNoLive = 0xFFFFFFFF;
};

Status ImageCopier::Run() {
  const RecordList& pages = image_.pages();
  const uint32_t page_count = pages.count();
  base::List<FormsetRecord>& formsets = build_.out.formsets;

  // Step: the static pages' own package, whose REFs stand for the image's top-level links.
  FormsetRecord statics;
  statics.package = TRY(Buffer::Allocate(kStaticPackageHeader + kRefSlot * size_t{page_count}));
  const uefi::Guid& guid = image_.static_formset_guid();
  std::memcpy(statics.package.data() + kFormSetGuidAt, &guid, sizeof guid);
  statics.handle = formsets.empty() ? nullptr : formsets[0].handle;
  TRY(formsets.Append(std::move(statics)));
  links_ = TRY(Buffer::Allocate(kRefSlot * kPromotedSlots));

  // The root page's controls are prepared first: the links of the top-level pages rebase some of them.
  base::List<FormControl> root_controls;
  if (page_count > 0) {
    const SetupPage& root = *pages.At<SetupPage>(0);
    for (uint32_t c = 0; c < root.control_count; ++c) {
      const SetupControl* record = image_.control(ControlOffset(root, c));
      TRY(root_controls.Append(
          TRY(FormControl::Create(Bytes(reinterpret_cast<const uint8_t*>(record), record->length())))));
    }
  }
  TRY(LinkTopLevelPages(root_controls));

  for (uint32_t i = 0; i < image_.variables().count(); ++i) {
    SetupVariable variable;
    std::memcpy(&variable, image_.variables().At<uint8_t>(i), sizeof variable);
    TRY(build_.AppendVariable(variable));
  }
  for (uint32_t i = 0; i < image_.page_ids().count(); ++i) {
    PageIdInfo id;
    std::memcpy(&id, image_.page_ids().At<uint8_t>(i), sizeof id);
    TRY(build_.out.page_ids.Append(id));
  }
  // One entry per static page of this rebuild: the list lasts for the boot, so the last rebuild's go first.
  build_.state.static_formset_guids.Truncate(0);
  for (uint32_t j = 0; j < page_count; ++j) {
    const SetupPage& page = *pages.At<SetupPage>(j);
    const PageIdInfo* id =
        page.page_id_index < build_.out.page_ids.size() ? &build_.out.page_ids[page.page_id_index] : nullptr;
    TRY(build_.state.static_formset_guids.Append(id != nullptr ? id->formset : uefi::Guid{}));
  }

  TRY(image_to_live_.Reserve(page_count));
  for (uint32_t j = 0; j < page_count; ++j) TRY(image_to_live_.Append(kNoLive));
  // The root page first, so that parsed formsets find it; pages[0] is the root even without an image root.
  if (page_count == 0) TRY(build_.out.pages.Append(TRY(FormPage::Create(SetupPage{}))));
  for (uint32_t j = 0; j < page_count; ++j) TRY(CopyPage(j, j == 0 ? &root_controls : nullptr));

  // Formsets the image does not cover.
  for (uint32_t i = 0; i + 1 < formsets.size(); ++i) {
    if (formsets[i].parsed || formsets[i].handle == nullptr) continue;
    const Status parsed = ParseFormset(formsets[i], build_);
    if (parsed.ok()) ++parsed_successes;
    if (parsed == base::kOutOfResources) return parsed;
  }
  Renumber();
  return base::kSuccess;
}

Status ImageCopier::LinkTopLevelPages(base::List<FormControl>& root_controls) {
  const RecordList& pages = image_.pages();
  base::List<FormsetRecord>& formsets = build_.out.formsets;
  FormsetRecord& statics = formsets.back();
  size_t slot = kStaticPackageHeader;
  build_.state.top_level_entries = 0;
  for (uint32_t j = 1; j < pages.count(); ++j) {
    const SetupPage& page = *pages.At<SetupPage>(j);
    if (page.parent_index != 0) continue;
    ++build_.state.top_level_entries;
    if (page.page_id_index >= image_.page_ids().count()) continue;
    PageIdInfo id;
    std::memcpy(&id, image_.page_ids().At<uint8_t>(page.page_id_index), sizeof id);
    const uint32_t m = FindFormsetForPage(formsets, id, page.form_id);
    if (m + 1 >= formsets.size()) continue;
    const FormsetRecord& formset = formsets[m];
    const Bytes formset_op = Bytes(formset.package).subspan(kPackageHeaderSize);
    if (slot + kRefSlot > statics.package.size()) break;
    WriteLinkRef(statics.package.data() + slot, U16(formset_op, 18), U16(formset_op, 20));
    for (FormControl& control : root_controls) {
      SetupControl& r = control.record();
      r.flags &= ~control_flag::kParsed;
      if (r.question == slot) {
        control.set_package(statics.package);
        control.SetQuestion(statics.package.data() + slot);
        r.hii_handle = HandleValue(formset.handle);
      } else if (r.kind == EngineKind::kFormLevelMarker) {
        r.hii_handle = HandleValue(formset.handle);
      }
    }
    slot += kRefSlot;
  }
  return base::kSuccess;
}

bool ImageCopier::FormsetChanged(const FormsetRecord& formset) const {
  const uefi::Guid guid = FormsetGuidOf(formset.package);
  const uint32_t length = static_cast<uint32_t>(PackageLength(formset.package));
  const std::span<const FormsetSizeEntry> sizes = image_.formset_sizes();
  for (uint32_t k = 1; k < image_.page_ids().count(); ++k) {
    PageIdInfo id;
    std::memcpy(&id, image_.page_ids().At<uint8_t>(k), sizeof id);
    if (!(id.formset == guid) || id.page_class != formset.page_class || id.page_subclass != formset.page_subclass) {
      continue;
    }
    // Without a recorded length nothing says the records still fit the package.
    if (k - 1 >= sizes.size()) return true;
    if ((sizes[k - 1].package_length & 0xFFFFFF) != length) return true;
  }
  return false;
}

Status ImageCopier::CopyPage(uint32_t j, base::List<FormControl>* root_controls) {
  const SetupPage& source = *image_.pages().At<SetupPage>(j);
  base::List<FormsetRecord>& formsets = build_.out.formsets;
  uint32_t m = static_cast<uint32_t>(formsets.size() - 1);
  if (j != 0 && source.page_id_index < image_.page_ids().count()) {
    PageIdInfo id;
    std::memcpy(&id, image_.page_ids().At<uint8_t>(source.page_id_index), sizeof id);
    m = FindFormsetForPage(formsets, id, source.form_id);
  }
  FormPage page = TRY(FormPage::Create(source, source.control_count));
  FormsetRecord* formset = nullptr;
  if (m + 1 >= formsets.size()) {
    page.record().hii_handle = 0;
  } else {
    formset = &formsets[m];
    if (FormsetChanged(*formset)) {
      // The formset changed since the image was made: its parsed pages stand where its first page stood.
      if (!formset->parsed) {
        const Status parsed = ParseFormset(*formset, build_);
        if (parsed.ok()) ++parsed_successes;
        if (parsed == base::kOutOfResources) return parsed;
      }
      return base::kSuccess;
    }
    formset->parsed = true;
    page.record().hii_handle = HandleValue(formset->handle);
  }

  for (uint32_t c = 0; c < source.control_count; ++c) {
    const SetupControl& control = *image_.control(ControlOffset(source, c));
    FormControl* prepared = root_controls != nullptr && c < root_controls->size() ? &(*root_controls)[c] : nullptr;
    TRY(CopyControl(control, formset, page, prepared));
  }

  if (j == 0) {
    build_.out.pages.Truncate(0);
    TRY(build_.out.pages.Append(std::move(page)));
    image_to_live_[0] = 0;
    TRY(copied_pages_.Append(0));
    return base::kSuccess;
  }
  const uint32_t live_index = static_cast<uint32_t>(build_.out.pages.size());
  const SetupPage header = page.record();
  TRY(build_.out.pages.Append(std::move(page)));
  image_to_live_[j] = live_index;
  TRY(copied_pages_.Append(live_index));
  return AddPromotedLink(live_index, header);
}

Status ImageCopier::CopyControl(const SetupControl& source, const FormsetRecord* formset, FormPage& page,
                                FormControl* prepared) {
  FormControl control;
  if (prepared != nullptr) {
    control = std::move(*prepared);
  } else {
    control = TRY(FormControl::Create(Bytes(reinterpret_cast<const uint8_t*>(&source), source.length())));
  }
  SetupControl& r = control.record();
  if (formset != nullptr && page.record().hii_handle != 0) {
    const Bytes package = formset->package;
    control.set_package(package);
    r.hii_handle = HandleValue(formset->handle);
    const uint64_t position = r.question;
    const uint64_t condition = r.condition;
    r.question = 0;
    if (position != 0 && position < package.size()) control.SetQuestion(package.data() + position);
    const uint64_t base_address = r.question != 0 ? r.question : reinterpret_cast<uintptr_t>(package.data());
    r.condition = condition != 0 ? base_address + condition : 0;
    if (condition != 0 && control.condition_code().empty()) r.condition = 0;  // outside its package: dropped
    const Bytes question = control.question_opcode();
    if (!question.empty() && question[0] == ifr::kCheckbox) {
      // A tag inside the checkbox's scope makes it the tagged kind.
      ByteReader in(control.question_code());
      Result<IfrOpcode> op = ReadIfrOpcode(in);
      size_t depth = op.ok() && op->opens_scope ? 1 : 0;
      r.kind = EngineKind::kCheckbox;
      while (depth > 0) {
        Result<IfrOpcode> inner = ReadIfrOpcode(in);
        if (!inner.ok()) break;
        if (inner->code == ifr::kGuid && inner->bytes.size() >= 18 &&
            uefi::GuidFromBytes(inner->bytes.data() + 2) == kTaggedCheckboxGuid) {
          r.kind = EngineKind::kGuidTaggedCheckbox;
        }
        if (inner->code == ifr::kEnd) {
          --depth;
        } else if (inner->opens_scope) {
          ++depth;
        }
      }
    }
    if (r.variable_index < build_.out.variables.size() && build_.out.variables[r.variable_index].hii_handle == 0) {
      build_.out.variables[r.variable_index].hii_handle = HandleValue(formset->handle);
    }
  }
  const bool refresh_group = formset != nullptr && (r.flags & control_flag::kRefreshId) != 0;
  const uint32_t index = TRY(build_.AppendControl(std::move(control)));
  TRY(copied_controls_.Append(index));
  if (refresh_group) {
    FormControl& appended = build_.out.controls[index];
    ByteReader in(appended.question_code());
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    size_t depth = op.ok() && op->opens_scope ? 1 : 0;
    while (depth > 0) {
      Result<IfrOpcode> inner = ReadIfrOpcode(in);
      if (!inner.ok()) break;
      if (inner->code == ifr::kRefreshId && inner->bytes.size() >= 18) {
        TRY(build_.services.RegisterRefreshEvent(uefi::GuidFromBytes(inner->bytes.data() + 2), index));
        break;
      }
      if (inner->code == ifr::kEnd) {
        --depth;
      } else if (inner->opens_scope) {
        ++depth;
      }
    }
  }
  return page.AppendControl(index, build_.out.controls[index].record().question_id);
}

Status ImageCopier::AddPromotedLink(uint32_t live_index, const SetupPage& page) {
  if (page.page_id_index >= build_.out.page_ids.size()) return base::kSuccess;
  if (!(build_.out.page_ids[page.page_id_index].formset == kPromotedPagesFormset)) return base::kSuccess;
  bool promoted = false;
  for (const uint16_t form : kPromotedForms) promoted = promoted || form == page.form_id;
  if (!promoted || next_link_ + kRefSlot > links_.size()) return base::kSuccess;
  uint8_t* slot = links_.data() + next_link_;
  WriteLinkRef(slot, page.title, 0);
  next_link_ += kRefSlot;
  TRY(build_.AddRootLink(page.hii_handle, static_cast<uint16_t>(live_index), slot, links_));
  // The slots go with this copier; the link keeps a copy of its own REF, so that it outlives the rebuild.
  const FormPage& root = build_.out.pages[0];
  FormControl& link = build_.out.controls[root.control_index(root.control_count() - 1)];
  Buffer own = TRY(Buffer::CopyOf(base::Bytes(slot, kRefSlot)));
  const uint8_t* question = own.data();
  return link.AdoptCode(std::move(own), question, nullptr);
}

// Image records name pages by image index; pages dropped for a re-parsed formset and the parsed pages that stand
// in their place move the later ones, so every copied index is mapped to the new list. A dropped page maps to the
// parsed page of its formset with the same form id.
void ImageCopier::Renumber() {
  const RecordList& pages = image_.pages();
  for (uint32_t j = 0; j < pages.count(); ++j) {
    if (image_to_live_[j] != kNoLive) continue;
    const SetupPage& source = *pages.At<SetupPage>(j);
    for (uint32_t p = 1; p < build_.out.pages.size(); ++p) {
      const SetupPage& live = build_.out.pages[p].record();
      if (live.hii_handle != 0 && live.form_id == source.form_id && live.page_id_index < build_.out.page_ids.size() &&
          source.page_id_index < build_.out.page_ids.size() &&
          build_.out.page_ids[live.page_id_index].formset == build_.out.page_ids[source.page_id_index].formset) {
        image_to_live_[j] = p;
        break;
      }
    }
  }
  auto map = [&](uint32_t image_index, uint32_t fallback) -> uint32_t {
    if (image_index >= image_to_live_.size() || image_to_live_[image_index] == kNoLive) return fallback;
    return image_to_live_[image_index];
  };
  for (const uint32_t p : copied_pages_) {
    SetupPage& page = build_.out.pages[p].record();
    page.own_index = static_cast<uint16_t>(p);
    if (page.parent_index != 0) page.parent_index = static_cast<uint16_t>(map(page.parent_index, 0));
  }
  for (const uint32_t c : copied_controls_) {
    SetupControl& r = build_.out.controls[c].record();
    r.page_index = static_cast<uint16_t>(map(r.page_index, r.page_index));
    if (r.destination_page != kNoPage) r.destination_page = static_cast<uint16_t>(map(r.destination_page, 0));
  }
  (void)tables_;
}

}  // namespace

Status FormRebuilder::RebuildFormTables() {
  FormTables& tables = engine_.tables();
  if (watching_ && events_ != nullptr) events_->StopWatchingFormsPackages();
  watching_ = false;
  if (events_ != nullptr) {
    TRY(events_->WatchFormsPackages());
    watching_ = true;
  }
  TRY(engine_.strings().LocateHiiProtocols());
  uefi::HiiDatabase* database = engine_.strings().database();
  if (database == nullptr) return base::kNotFound;
  base::List<uefi::HiiHandle> handles;
  if (tables.state.send_form_active) {
    // SendForm shows the handles it was given.
    for (const uefi::HiiHandle handle : tables.state.send_form_handles) TRY(handles.Append(handle));
  } else {
    handles = TRY(ListFormsetHandles(*database));
  }

  LiveTables live;
  for (const uefi::HiiHandle handle : handles) {
    Result<FormsetRecord> record = ExportFormsPackage(*database, handle);
    if (record.ok()) {
      TRY(live.formsets.Append(std::move(*record)));
    } else if (record.status() == base::kOutOfResources) {
      return record.status();
    }
  }

  FormBuild build{live, tables.state, *this, /*live_reparse=*/false, std::nullopt};
  ImageCopier copier(tables, build);
  TRY(copier.Run());

  tables.state.dynamic_page_count = copier.parsed_successes;
  uint64_t count = copier.parsed_successes;
  const uefi::Guid count_guid = kDynamicPageCountGuid;
  uefi::Runtime().SetVariable(u"DynamicPageCount", &count_guid, kDynamicPageCountAttributes, sizeof count, &count);

  const uint32_t old_count = tables.variable_count();
  tables.Replace(std::move(live));
  if (tables.variable_count() != old_count) TRY(engine_.variables().ResizeForVariables(tables.variable_count()));
  if (var_index::kDefaultedWord < tables.variable_count()) {
    (void)engine_.variables().RefreshCachedVariable(var_index::kDefaultedWord);
  }
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    FormPage& page = **tables.GetPage(p);
    for (uint32_t c = 0; c < page.control_count(); ++c) {
      const uint32_t index = page.control_index(c);
      if (index < tables.control_count()) ResolveRefTarget(engine_, tables, p, tables.control_at(index));
    }
  }
  return base::kSuccess;
}

// --- REF targets ---

Result<base::Text> DevicePathTextOf(uefi::HiiHandle handle) {
  Result<uefi::HiiDatabase*> database = uefi::LocateProtocol<uefi::HiiDatabase>();
  if (!database.ok()) return database.status();
  uefi::Handle driver = nullptr;
  const uefi::EfiStatus status = (*database)->GetPackageListHandle(*database, handle, &driver);
  if (status != 0) return uefi::ToStatus(status);
  uefi::DevicePathNode* path = TRY(uefi::HandleProtocol<uefi::DevicePathNode>(driver));
  static uefi::DevicePathToText* to_text = nullptr;
  if (to_text == nullptr) to_text = TRY(uefi::LocateProtocol<uefi::DevicePathToText>());
  char16_t* text = to_text->ConvertDevicePathToText(path, 0, 0);
  if (text == nullptr) return base::kOutOfResources;
  Result<base::Text> copy = base::Text::Copy(base::Ucs2Of(text));
  uefi::PoolFree(text);
  return copy;
}

Result<uint32_t> FindPageByDevicePathText(const FormTables& tables, base::Ucs2View text) {
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    const SetupPage& page = **tables.GetPageRecord(p);
    if (page.hii_handle == 0 || page.hii_handle == kRemovedPageHandle) continue;
    Result<base::Text> path = DevicePathTextOf(HandleOf(page.hii_handle));
    if (path.ok() && path->view() == text) return p;
  }
  return base::kNotFound;
}

void ResolveRefTarget(Engine& engine, FormTables& tables, uint32_t page_index, FormControl& control) {
  SetupControl& r = control.record();
  const Bytes op = control.question_opcode();
  if (r.hii_handle == 0 || op.empty() || op[0] != ifr::kRef) return;
  const size_t length = op.size();
  const uefi::HiiHandle handle = HandleOf(r.hii_handle);
  auto by_path = [&](uint16_t string_id) -> std::optional<uint32_t> {
    if (string_id == 0 || string_id == 0xFFFF) return std::nullopt;
    Result<base::Text> text = engine.strings().GetHiiString(handle, string_id);
    if (!text.ok() || text->empty()) return std::nullopt;
    Result<uint32_t> found = FindPageByDevicePathText(tables, text->view());
    return found.ok() ? std::optional<uint32_t>(*found) : std::nullopt;
  };
  auto fallback = [&]() {
    r.destination_page = r.page_index;
    r.ref_question_id = r.prompt;
  };

  if (length == 13) {
    // The target is the question's value: {question id, form id, formset GUID, device path string id}.
    if (r.default_width != 22) return;
    const uint8_t* value = r.standard_default();
    uint16_t question_id, form_id, path_id;
    std::memcpy(&question_id, value, 2);
    std::memcpy(&form_id, value + 2, 2);
    const uefi::Guid formset = uefi::GuidFromBytes(value + 4);
    std::memcpy(&path_id, value + 20, 2);
    std::optional<uint32_t> target;
    if (path_id != 0) {
      target = by_path(path_id);
    } else if (!(formset == uefi::Guid{})) {
      Result<uint32_t> found = FindPageByFormsetAndForm(tables, formset, form_id);
      if (found.ok()) target = *found;
    }
    if (target) {
      const FormPage& page = **tables.GetPage(*target);
      for (uint32_t c = 0; c < page.control_count(); ++c) {
        const uint32_t index = page.control_index(c);
        if (index < tables.control_count() && tables.control_at(index).record().question_id == question_id) {
          r.destination_page = static_cast<uint16_t>(*target);
          r.ref_question_id = question_id;
          return;
        }
      }
    }
    fallback();
    return;
  }
  if (length < 17) return;
  r.ref_question_id = U16(op, 15);
  const uint16_t form_id = U16(op, 13);
  bool found_by_guid = false;
  if (length >= 33) {
    const uefi::Guid formset = uefi::GuidFromBytes(op.data() + 17);
    if (!(formset == uefi::Guid{})) {
      Result<uint32_t> found = FindPageByFormsetAndForm(tables, formset, form_id);
      if (found.ok()) {
        r.destination_page = static_cast<uint16_t>(*found);
        (**tables.GetPageRecord(*found)).parent_index = static_cast<uint16_t>(page_index);
        found_by_guid = true;
      }
    }
  }
  if (length < 35) {
    if (found_by_guid) return;
    const PageIdInfo* own = tables.PageIdentity(page_index);
    if (own == nullptr) return;
    Result<uint32_t> found = FindPageByFormsetAndForm(tables, own->formset, form_id);
    if (found.ok()) r.destination_page = static_cast<uint16_t>(*found);
    return;
  }
  const std::optional<uint32_t> target = by_path(U16(op, 33));
  r.destination_page = static_cast<uint16_t>(target ? *target : page_index);
}

}  // namespace engine
