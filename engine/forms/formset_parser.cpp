// The forms parser: one formset's forms package into pages, controls, variables and page identities. Every opcode
// is read through a bounded reader over the package copy that the tables own, so control records may keep the
// addresses of their opcodes.
#include <cstring>

#include "base/bytes.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"

namespace engine {

using base::ByteReader;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uint8_t kFormSet = 0x0E;
constexpr uint8_t kDefaultIdStandard = 0x00;
constexpr uint8_t kDefaultIdManufacturing = 0x20;
constexpr uint8_t kIfrTypeBuffer = 11;
constexpr uint8_t kIfrTypeRef = 12;
constexpr uint8_t kIfrTypeOther = 8;
constexpr size_t kRefValueSize = 22;
constexpr uint8_t kGuidClassExtension = 3;
constexpr uint8_t kGuidSubclassExtension = 4;
constexpr uint8_t kStorageBitsMask = 0x30;
constexpr uint8_t kStorageRtc = 0x10;
constexpr uint16_t kActionRefreshValue = 11;

namespace qflag {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kCallback = 0x04;
constexpr uint8_t kResetRequired = 0x10;
}  // namespace qflag

uint8_t U8(Bytes op, size_t at) { return at < op.size() ? op[at] : 0; }
uint16_t U16(Bytes op, size_t at) {
  return at + 2 <= op.size() ? static_cast<uint16_t>(op[at] | (op[at + 1] << 8)) : 0;
}
uint32_t U32(Bytes op, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= op.size()) std::memcpy(&v, op.data() + at, 4);
  return v;
}
std::optional<uefi::Guid> GuidAt(Bytes op, size_t at) {
  if (at + 16 > op.size()) return std::nullopt;
  return uefi::GuidFromBytes(op.data() + at);
}

bool IsCondition(uint8_t code) {
  return code == ifr::kSuppressIf || code == ifr::kGrayOutIf || code == ifr::kDisableIf ||
         code == ifr::kInconsistentIf || code == ifr::kNoSubmitIf;
}

// The kind of record an opcode makes inside a form; nullopt for the opcodes that make none.
std::optional<EngineKind> KindOf(uint8_t code) {
  switch (code) {
    case ifr::kSubtitle:
      return EngineKind::kSubtitle;
    case ifr::kText:
      return EngineKind::kText;
    case ifr::kOneOf:
      return EngineKind::kOneOf;
    case ifr::kCheckbox:
      return EngineKind::kCheckbox;
    case ifr::kNumeric:
      return EngineKind::kNumeric;
    case ifr::kPassword:
      return EngineKind::kPassword;
    case ifr::kAction:
      return EngineKind::kAction;
    case ifr::kResetButton:
      return EngineKind::kResetButton;
    case ifr::kRef:
      return EngineKind::kRef;
    case ifr::kNoSubmitIf:
      return EngineKind::kNoSubmitIf;
    case ifr::kInconsistentIf:
      return EngineKind::kInconsistentIf;
    case ifr::kRule:
      return EngineKind::kRule;
    case ifr::kDate:
      return EngineKind::kDate;
    case ifr::kTime:
      return EngineKind::kTime;
    case ifr::kString:
      return EngineKind::kString;
    case ifr::kOrderedList:
      return EngineKind::kOrderedList;
    case ifr::kLocked:
    case ifr::kModalTag:
      return EngineKind::kFormLevelMarker;
    default:
      return std::nullopt;
  }
}

bool HasQuestionHeader(uint8_t code) {
  switch (code) {
    case ifr::kOneOf:
    case ifr::kCheckbox:
    case ifr::kNumeric:
    case ifr::kPassword:
    case ifr::kAction:
    case ifr::kRef:
    case ifr::kDate:
    case ifr::kTime:
    case ifr::kString:
    case ifr::kOrderedList:
    case ifr::kResetButton:
      return true;
    default:
      return false;
  }
}

// Questions that store a value and so need a variable.
bool StoresValue(uint8_t code) {
  switch (code) {
    case ifr::kOneOf:
    case ifr::kCheckbox:
    case ifr::kNumeric:
    case ifr::kPassword:
    case ifr::kString:
    case ifr::kOrderedList:
    case ifr::kDate:
    case ifr::kTime:
      return true;
    default:
      return false;
  }
}

// The length of the scope that the opcode at the start of `code` opens, up to and including its END; the opcode's
// own length when it opens none. `end_at`, when given, receives where its END starts (an END may be longer than its
// header). kVolumeCorrupted for a scope that the package does not close.
Result<size_t> ScopeLength(Bytes code, size_t* end_at = nullptr) {
  ByteReader in(code);
  const IfrOpcode first = TRY(ReadIfrOpcode(in));
  if (end_at != nullptr) *end_at = 0;
  if (!first.opens_scope) return in.position();
  size_t depth = 1;
  while (depth > 0) {
    if (end_at != nullptr) *end_at = in.position();
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    if (!op.ok()) return base::kVolumeCorrupted;
    if (op->code == ifr::kEnd) {
      --depth;
    } else if (op->opens_scope) {
      ++depth;
    }
  }
  return in.position();
}

// A name of a varstore opcode, ASCII from `at` to its NUL or the opcode's end, widened; nullopt when longer than a
// variable record holds.
std::optional<base::Ucs2String> AsciiName(Bytes op, size_t at) {
  base::Ucs2String name;
  for (size_t i = at; i < op.size() && op[i] != 0; ++i) {
    if (name.size() == kVariableNameChars - 1) return std::nullopt;
    name.push_back(op[i]);
  }
  return name;
}

bool SameName(const SetupVariable& variable, base::Ucs2View name) {
  for (size_t i = 0; i < kVariableNameChars; ++i) {
    const char16_t c = i < name.size() ? name[i] : 0;
    if (variable.name[i] != c) return false;
    if (c == 0) return true;
  }
  return false;
}

void SetName(SetupVariable& variable, base::Ucs2View name) {
  std::memset(variable.name, 0, sizeof variable.name);
  const size_t count = name.size() < kVariableNameChars - 1 ? name.size() : kVariableNameChars - 1;
  for (size_t i = 0; i < count; ++i) variable.name[i] = name[i];
}

struct FormIdEntry {
  uint16_t form_id = 0;
  uint16_t parent = 0;
  uint16_t page = 0;
};

struct VarStoreEntry {
  uint16_t varstore_id = 0;
  uint32_t index = 0;
};

struct DefaultEntry {
  uint16_t id = 0;
  TypedValue value;
};

// What the walk over one question's scope finds.
struct QuestionFacts {
  uint16_t width = 0;
  bool width_from_question = false;
  TypedValue standard;
  TypedValue manufacturing;
  base::List<DefaultEntry> defaults;
  uint32_t flags = 0;
  uint32_t variable_index = 0;
  uint16_t device_path_string = 0;
  std::optional<uefi::Guid> refresh_group;
  bool has_checks = false;
  bool storage_expressions = false;
  bool tagged = false;
};

class FormsetParser {
 public:
  FormsetParser(FormsetRecord& record, FormBuild& build)
      : record_(record), build_(build), handle_(HandleValue(record.handle)) {}

  Status Run();

 private:
  Status ParseFormsetOpcode(const IfrOpcode& op, size_t at);
  Status BuildFormIdMap(Bytes formset);
  uint16_t FormIdToPageIndex(uint16_t form_id) const;
  Status StartPage(const IfrOpcode& op, Bytes rest, size_t& consumed);
  Result<size_t> ParseFormControls(Bytes code, FormPage& page, bool check_walk);
  Status MakeRecord(const IfrOpcode& op, Bytes scope, FormPage& page, EngineKind kind, bool check_walk,
                    const uint8_t* condition, uint32_t extra_flags);
  Status ReadQuestionDefaults(const IfrOpcode& op, Bytes scope, const uint8_t* condition, QuestionFacts& facts);
  void AddVarStore(const IfrOpcode& op);
  std::optional<uint32_t> VarStoreIdToVariableIndex(uint16_t varstore_id, Bytes question, uint16_t width);
  uint32_t PrivateVariable(uint32_t end);
  Status AppendPage(FormPage page);
  bool ReusePageSlot(FormPage& page);

  const uint8_t* base() const { return record_.package.data(); }

  FormsetRecord& record_;
  FormBuild& build_;
  uint64_t handle_;
  uefi::Guid formset_guid_{};
  bool driver_health_ = false;
  uint16_t formset_title_ = 0;
  uint16_t page_class_ = 0;
  uint16_t page_subclass_ = 0;
  const uint8_t* form_condition_ = nullptr;
  base::List<FormIdEntry> form_ids_;
  base::List<VarStoreEntry> varstores_;
  std::optional<uint32_t> private_variable_;
  bool locked_ = false;
  uint32_t running_count_ = 0;
  Status status_ = base::kSuccess;
};

Status FormsetParser::Run() {
  const Bytes package = record_.package;
  if (package.size() < 4 || package[3] != 2) return base::kUnsupported;
  size_t length = package[0] | (package[1] << 8) | (size_t{package[2]} << 16);
  if (length > package.size()) length = package.size();
  if (length < 4) length = 4;

  ByteReader in(package.first(length));
  TRY(in.Skip(4));
  size_t depth = 0;
  size_t condition_depth = 0;
  bool formset_seen = false;
  while (!in.empty()) {
    const size_t at = in.position();
    Result<IfrOpcode> read = ReadIfrOpcode(in);
    if (!read.ok()) {
      status_ = base::kVolumeCorrupted;
      break;
    }
    const IfrOpcode& op = *read;
    if (op.code == kFormSet && !formset_seen) {
      formset_seen = true;
      const Status started = ParseFormsetOpcode(op, at);
      if (started.IsError()) {
        status_ = started;
        break;
      }
      if (op.opens_scope) ++depth;
      continue;
    }
    switch (op.code) {
      case ifr::kVarStore:
      case ifr::kVarStoreNameValue:
      case ifr::kVarStoreEfi:
        AddVarStore(op);
        break;
      case ifr::kGuid:
        if (op.bytes.size() >= 21 && op.bytes[18] == kGuidClassExtension) page_class_ = U16(op.bytes, 19);
        if (op.bytes.size() >= 21 && op.bytes[18] == kGuidSubclassExtension) page_subclass_ = U16(op.bytes, 19);
        break;
      case ifr::kSuppressIf:
      case ifr::kGrayOutIf:
      case ifr::kDisableIf:
        if (form_condition_ == nullptr && op.opens_scope) {
          form_condition_ = op.bytes.data();
          condition_depth = depth;
        }
        break;
      case ifr::kForm:
      case ifr::kFormMap: {
        size_t consumed = 0;
        const Status made = StartPage(op, package.first(length).subspan(at), consumed);
        if (made.IsError()) {
          if (made == base::kInvalidParameter) return made;  // the record stays unparsed
          status_ = made;
          record_.parsed = true;
          return status_;
        }
        TRY(in.Seek(at + consumed));
        continue;
      }
      default:
        break;
    }
    if (op.code == ifr::kEnd) {
      if (depth == 0) continue;
      --depth;
      if (form_condition_ != nullptr && depth == condition_depth) form_condition_ = nullptr;
      if (depth == 0 && formset_seen) break;
    } else if (op.opens_scope) {
      if (depth >= kMaxScopeDepth) {
        status_ = base::kVolumeCorrupted;
        break;
      }
      ++depth;
    }
  }
  record_.parsed = true;
  return status_;
}

Status FormsetParser::ParseFormsetOpcode(const IfrOpcode& op, size_t at) {
  formset_guid_ = GuidAt(op.bytes, 2).value_or(uefi::Guid{});
  formset_title_ = U16(op.bytes, 18);
  const std::optional<uefi::Guid> class_guid = GuidAt(op.bytes, 23);
  driver_health_ = (class_guid && *class_guid == kDriverHealthFormsetGuid) || formset_guid_ == kDriverHealthFormsetGuid;
  if (!class_guid || !(*class_guid == kPlatformSetupClassGuid || *class_guid == kDriverHealthFormsetGuid)) {
    return base::kAborted;
  }
  bool has_setup = false;
  for (const SetupVariable& v : build_.out.variables) {
    if (v.guid == formset_guid_ && (SameName(v, u"Setup") || SameName(v, u"setup"))) has_setup = true;
  }
  if (!has_setup) {
    SetupVariable setup{};
    setup.guid = formset_guid_;
    SetName(setup, u"Setup");
    setup.attributes = 7;
    TRY(build_.AppendVariable(setup));
  }
  const uint16_t next_page = static_cast<uint16_t>(build_.out.pages.size());
  TRY(BuildFormIdMap(Bytes(record_.package).subspan(at)));
  return build_.AddRootLink(handle_, next_page, nullptr, record_.package);
}

// Form ids to page indexes and parents: forms take page indexes in order; a form reached by a REF hangs under the
// page that holds the (last such) REF, and a parent chain that loops is cut at the formset's first page.
Status FormsetParser::BuildFormIdMap(Bytes formset) {
  form_ids_.Clear();
  const uint16_t first_page = static_cast<uint16_t>(build_.out.pages.size());
  ByteReader in(formset);
  uint32_t k = first_page;
  uint16_t first = 0;
  bool have_first = false;
  size_t depth = 0;
  auto find = [&](uint16_t form_id) -> FormIdEntry* {
    for (FormIdEntry& e : form_ids_) {
      if (e.form_id == form_id) return &e;
    }
    return nullptr;
  };
  do {
    Result<IfrOpcode> read = ReadIfrOpcode(in);
    if (!read.ok()) break;
    const IfrOpcode& op = *read;
    if (op.code == ifr::kForm || op.code == ifr::kFormMap) {
      const uint16_t form_id = U16(op.bytes, 2);
      if (FormIdEntry* entry = find(form_id)) {
        entry->page = static_cast<uint16_t>(k);
      } else {
        if (!have_first) {
          first = form_id;
          have_first = true;
        }
        const uint16_t parent = form_id == first ? 0 : (form_ids_.empty() ? 0 : form_ids_[0].page);
        TRY(form_ids_.Append({form_id, parent, static_cast<uint16_t>(k)}));
      }
      ++k;
    } else if (op.code == ifr::kRef && op.bytes.size() >= 15) {
      const uint16_t target = U16(op.bytes, 13);
      // A REF without a form id names no form: nothing to hang under it.
      if (target != 0 && k > first_page) {
        const uint16_t holder = static_cast<uint16_t>(k - 1);
        if (FormIdEntry* entry = find(target)) {
          if (!(have_first && target == first) && entry->page != holder) entry->parent = holder;
        } else {
          TRY(form_ids_.Append({target, holder, 0}));
        }
      }
    }
    if (op.code == ifr::kEnd) {
      if (depth > 0) --depth;
    } else if (op.opens_scope) {
      ++depth;
    }
  } while (depth > 0 && !in.empty());

  uint16_t root = 0;
  if (FormIdEntry* entry = have_first ? find(first) : nullptr) root = entry->page;
  // Each chain of parents is followed once: a page whose chain is known to end is not walked again, so deep chains
  // of REFs cost no more than their length.
  const uint32_t span = k - first_page;
  base::List<int32_t> entry_of_page;
  base::List<uint8_t> state;  // 0 not walked, 1 ends, 2 on the chain being walked
  TRY(entry_of_page.Reserve(span));
  TRY(state.Reserve(span));
  for (uint32_t i = 0; i < span; ++i) {
    TRY(entry_of_page.Append(-1));
    TRY(state.Append(0));
  }
  for (uint32_t e = 0; e < form_ids_.size(); ++e) {
    const uint32_t page = form_ids_[e].page;
    if (page >= first_page && page < k && entry_of_page[page - first_page] < 0) {
      entry_of_page[page - first_page] = static_cast<int32_t>(e);
    }
  }
  base::List<uint32_t> chain;
  for (FormIdEntry& start : form_ids_) {
    if (start.parent == 0 || start.page < first_page || start.page >= k) continue;
    chain.Truncate(0);
    uint32_t current = start.page;
    bool cycle = false;
    while (current >= first_page && current < k) {
      const uint32_t slot = current - first_page;
      if (state[slot] == 1) break;
      if (state[slot] == 2) {
        cycle = true;
        break;
      }
      const int32_t entry = entry_of_page[slot];
      if (entry < 0) break;
      state[slot] = 2;
      TRY(chain.Append(slot));
      const uint16_t parent = form_ids_[static_cast<uint32_t>(entry)].parent;
      if (parent == root || parent == 0) break;
      current = parent;
    }
    if (cycle) start.parent = root;
    for (const uint32_t slot : chain) state[slot] = 1;
  }
  return base::kSuccess;
}

uint16_t FormsetParser::FormIdToPageIndex(uint16_t form_id) const {
  for (const FormIdEntry& e : form_ids_) {
    if (e.form_id == form_id) return e.page;
  }
  return 0;
}

Status FormsetParser::StartPage(const IfrOpcode& op, Bytes rest, size_t& consumed) {
  SetupPage header{};
  header.hii_handle = handle_;
  header.form_id = U16(op.bytes, 2);
  header.title = U16(op.bytes, 4);
  if (op.code == ifr::kFormMap) {
    if (op.bytes.size() < 22) return base::kInvalidParameter;
    header.title = U16(op.bytes, 4);
    for (size_t at = 4; at + 18 <= op.bytes.size(); at += 18) {
      if (GuidAt(op.bytes, at + 2) == kStandardFormMethodGuid) {
        header.title = U16(op.bytes, at);
        header.flags |= page_flag::kStandardFormMap;
        break;
      }
    }
  }
  const uint32_t own = static_cast<uint32_t>(build_.out.pages.size());
  if (own > 0xFFFF) return base::kOutOfResources;
  header.own_index = static_cast<uint16_t>(own);
  header.page_id_index = build_.FindOrAddPageId(formset_guid_, page_class_, page_subclass_);
  for (const FormIdEntry& e : form_ids_) {
    if (e.page == own) {
      header.parent_index = e.parent;
      break;
    }
  }

  bool static_formset = false;
  for (const uefi::Guid& g : build_.state.static_formset_guids) {
    if (g == formset_guid_) static_formset = true;
  }
  if (!static_formset && header.parent_index == 0) {
    header.title = formset_title_;
    const bool special = driver_health_ || formset_guid_ == kUserCredentialFormsetGuid;
    if (!build_.state.send_form_active) {
      header.flags |= page_flag::kDynamicTopPage;
      if (!special) {
        header.flags |= page_flag::kUnderDynamicParent;
        header.parent_index = build_.state.dynamic_parent_page;
      }
      if (driver_health_) status_ = base::kAborted;
    } else {
      const bool keep = build_.state.send_form_formset ? *build_.state.send_form_formset == formset_guid_ : special;
      if (keep) header.flags |= page_flag::kDynamicTopPage;
    }
  }

  FormPage page = TRY(FormPage::Create(header));
  const Bytes body = rest.subspan(op.bytes.size());
  Result<size_t> walked = ParseFormControls(body, page, /*check_walk=*/false);
  TRY(AppendPage(std::move(page)));
  if (walked.ok()) {
    consumed = op.bytes.size() + *walked;
    return base::kSuccess;
  }
  // A form that could not be finished (a refresh group that would not take its question) keeps what it has; the
  // walk goes on behind it. Damaged opcodes end the formset.
  if (walked.status() == base::kVolumeCorrupted || walked.status() == base::kBadBufferSize) {
    return base::kVolumeCorrupted;
  }
  consumed = TRY(ScopeLength(rest));
  return base::kSuccess;
}

// A page parsed while a removal is pending may take back the removed slot of its form: a driver that replaces its
// forms keeps its page indexes. With another number of controls the page is new, but the formset's links to the
// form lead to it.
bool FormsetParser::ReusePageSlot(FormPage& page) {
  LiveTables& out = build_.out;
  const uint32_t own = page.record().own_index;
  const uint16_t form_id = page.record().form_id;
  uint32_t slot = 0;
  for (uint32_t i = 1; i < out.pages.size() && slot == 0; ++i) {
    const SetupPage& candidate = out.pages[i].record();
    if (candidate.hii_handle == kRemovedPageHandle && candidate.form_id == form_id) slot = i;
  }
  if (slot == 0) return false;
  const uint16_t target = FormIdToPageIndex(form_id);
  // Controls of this formset's pages, the root page's link to it included.
  const auto each_control = [&](auto&& change) {
    for (uint32_t p = 0; p < out.pages.size(); ++p) {
      FormPage& other = out.pages[p];
      if (p != 0 && other.record().hii_handle != handle_) continue;
      for (uint32_t c = 0; c < other.control_count(); ++c) {
        const uint32_t index = other.control_index(c);
        if (index >= out.controls.size() || !out.controls[index].exists()) continue;
        SetupControl& control = out.controls[index].record();
        if (control.hii_handle == handle_) change(control);
      }
    }
  };
  if (out.pages[slot].control_count() != page.control_count()) {
    each_control([&](SetupControl& control) {
      if (control.destination_page == target) control.destination_page = static_cast<uint16_t>(own);
    });
    return false;
  }

  // The page moves into the slot.
  for (uint32_t c = 0; c < page.control_count(); ++c) {
    const uint32_t index = page.control_index(c);
    if (index >= out.controls.size()) continue;
    SetupControl& control = out.controls[index].record();
    if (control.destination_page == own) control.destination_page = static_cast<uint16_t>(slot);
    control.page_index = static_cast<uint16_t>(slot);
  }
  each_control([&](SetupControl& control) {
    if (control.destination_page == target) control.destination_page = static_cast<uint16_t>(slot);
  });
  for (uint32_t p = 1; p < out.pages.size(); ++p) {
    SetupPage& other = out.pages[p].record();
    if (other.hii_handle == handle_ && other.parent_index == own) other.parent_index = static_cast<uint16_t>(slot);
  }
  page.record().own_index = static_cast<uint16_t>(slot);
  out.pages[slot] = std::move(page);

  // Every index the formset handed out above the page's own moves down by one, as the page took none.
  const auto lower = [&](uint16_t& index) {
    if (index == own) {
      index = static_cast<uint16_t>(slot);
    } else if (index > own && index != 0xFFFF) {
      --index;
    }
  };
  for (FormIdEntry& e : form_ids_) {
    if (e.form_id == form_id) {
      e.page = static_cast<uint16_t>(slot);
    } else if (e.page > own) {
      --e.page;
    }
    lower(e.parent);
  }
  for (uint32_t p = 1; p < out.pages.size(); ++p) {
    SetupPage& other = out.pages[p].record();
    if (other.hii_handle == handle_ && p != slot) lower(other.parent_index);
  }
  each_control([&](SetupControl& control) {
    if (control.destination_page > own && control.destination_page != 0xFFFF) --control.destination_page;
  });
  return true;
}

Status FormsetParser::AppendPage(FormPage page) {
  const uint32_t controls = page.control_count();
  if (build_.live_reparse && ReusePageSlot(page)) return base::kSuccess;
  TRY(build_.out.pages.Append(std::move(page)));
  if (controls >= kPageControlWarning)
    build_.services.ShowUnrecoverableError(u"Reached Zeb Maximum supported Controls");
  return base::kSuccess;
}

// One form's opcodes into records. The walk keeps its own stack of open scopes, so that it knows which opcode each
// END closes; a form's END ends it. `check_walk` walks a question's scope for its INCONSISTENT_IF and NO_SUBMIT_IF
// checks alone.
Result<size_t> FormsetParser::ParseFormControls(Bytes code, FormPage& page, bool check_walk) {
  uint8_t stack[kMaxScopeDepth];
  size_t depth = 0;
  size_t open_conditions = 0;
  const uint8_t* condition = nullptr;
  ByteReader in(code);
  while (!in.empty()) {
    const size_t at = in.position();
    const IfrOpcode op = TRY(ReadIfrOpcode(in));
    if (op.code == ifr::kEnd) {
      if (depth == 0) return in.position();  // the form's (or the question scope's) own END
      const uint8_t closed = stack[--depth];
      if (IsCondition(closed) && open_conditions > 0 && --open_conditions == 0) condition = nullptr;
      continue;
    }
    const std::optional<EngineKind> kind = KindOf(op.code);
    const bool is_check = op.code == ifr::kInconsistentIf || op.code == ifr::kNoSubmitIf;
    if (IsCondition(op.code) && op.opens_scope) {
      if (open_conditions++ == 0) {
        condition = (!check_walk && form_condition_ != nullptr) ? form_condition_ : op.bytes.data();
      }
    } else if (op.code == ifr::kVarStore || op.code == ifr::kVarStoreNameValue || op.code == ifr::kVarStoreEfi) {
      if (!check_walk) AddVarStore(op);
    }
    const uint8_t* record_condition = condition != nullptr ? condition : (check_walk ? nullptr : form_condition_);

    size_t scope_length = op.bytes.size();
    size_t end_at = 0;
    if (op.opens_scope) scope_length = TRY(ScopeLength(code.subspan(at), &end_at));
    const Bytes scope = code.subspan(at, scope_length);

    const bool makes_record = kind.has_value() && (!check_walk || is_check) && (check_walk || !is_check);
    if (makes_record) {
      uint32_t extra = 0;
      if (!check_walk && op.code == ifr::kLocked) locked_ = true;
      if (!check_walk && op.code == ifr::kModalTag) page.record().flags |= page_flag::kModal;
      if (locked_) extra |= control_flag::kReadOnly;
      TRY(MakeRecord(op, scope, page, *kind, check_walk, record_condition, extra));
    }

    if (op.opens_scope) {
      const bool subtitle_with_statements =
          op.code == ifr::kSubtitle && scope.size() > op.bytes.size() && scope[op.bytes.size()] != ifr::kEnd;
      if (makes_record && !subtitle_with_statements) {
        // The inner opcodes were read with the record; go on at its END, which closes what is pushed here.
        size_t inner = 0;
        ByteReader count(scope.subspan(op.bytes.size()));
        while (ReadIfrOpcode(count).ok()) ++inner;
        running_count_ += static_cast<uint32_t>(inner);
        TRY(in.Seek(at + end_at));
      }
      if (depth == kMaxScopeDepth) return base::kVolumeCorrupted;
      stack[depth++] = op.code;
    }
  }
  return base::kVolumeCorrupted;  // the package ended inside the form
}

Status FormsetParser::MakeRecord(const IfrOpcode& op, Bytes scope, FormPage& page, EngineKind kind, bool check_walk,
                                 const uint8_t* condition, uint32_t extra_flags) {
  QuestionFacts facts;
  // A subtitle's scope holds statements of their own, not its defaults.
  TRY(ReadQuestionDefaults(op, op.code == ifr::kSubtitle ? op.bytes : scope, condition, facts));
  if (op.code == ifr::kCheckbox) kind = facts.tagged ? EngineKind::kGuidTaggedCheckbox : EngineKind::kCheckbox;
  const uint16_t width = facts.width;
  const uint8_t count = static_cast<uint8_t>(facts.defaults.size());
  FormControl control = TRY(FormControl::Blank(width, count));
  control.set_package(record_.package);
  SetupControl& r = control.record();
  r.hii_handle = handle_;
  r.variable_index = facts.variable_index;
  r.device_path_string = facts.device_path_string;
  r.kind = kind;
  r.page_index = page.record().own_index;
  r.destination_page = 0xFFFF;
  r.flags = control_flag::kParsed | facts.flags | extra_flags;
  r.scope_opcode_count = static_cast<uint16_t>(running_count_);
  r.prompt = U16(op.bytes, 2);
  r.help = U16(op.bytes, 4);
  if (HasQuestionHeader(op.code)) r.question_id = U16(op.bytes, 6);
  if (op.code == ifr::kRef) {
    r.destination_page = FormIdToPageIndex(U16(op.bytes, 13));
    if (op.bytes.size() >= 17) r.ref_question_id = U16(op.bytes, 15);
  }
  const bool is_check = kind == EngineKind::kInconsistentIf || kind == EngineKind::kNoSubmitIf;
  if (!is_check) control.SetQuestion(op.bytes.data());
  control.SetCondition(condition);
  if (op.code == ifr::kRule) {
    r.question_id = U8(op.bytes, 2);
    control.SetCondition(op.bytes.size() > 3 ? op.bytes.data() + op.bytes.size() : nullptr);
  }
  if ((page.record().flags & page_flag::kStandardFormMap) != 0 && op.opens_scope &&
      kind != EngineKind::kFormLevelMarker && facts.storage_expressions) {
    r.flags |= control_flag::kStorageExpressions;
  }
  // The defaults, then the DEFAULT list, each at the final width.
  auto fitted = [width](const TypedValue& v) -> size_t { return v.size < width ? v.size : width; };
  uint8_t* tail = control.mutable_bytes().data() + sizeof(SetupControl);
  std::memcpy(tail, facts.manufacturing.bytes, fitted(facts.manufacturing));
  std::memcpy(tail + width, facts.standard.bytes, fitted(facts.standard));
  uint8_t* entry = tail + 2u * width;
  for (const DefaultEntry& d : facts.defaults) {
    std::memcpy(entry, &d.id, 2);
    std::memcpy(entry + 2, d.value.bytes, fitted(d.value));
    entry += width + 2u;
  }

  const uint32_t index = TRY(build_.AppendControl(std::move(control)));
  if (facts.refresh_group) {
    build_.out.controls[index].record().flags |= control_flag::kRefreshId;
    TRY(build_.services.RegisterRefreshEvent(*facts.refresh_group, index));
  }
  TRY(page.AppendControl(index, build_.out.controls[index].record().question_id));

  // The question's checks follow it as records of their own.
  if (facts.has_checks && !check_walk && scope.size() > op.bytes.size()) {
    const Bytes inner = scope.subspan(op.bytes.size());
    TRY(ParseFormControls(inner, page, /*check_walk=*/true));
  }
  return base::kSuccess;
}

Status FormsetParser::ReadQuestionDefaults(const IfrOpcode& op, Bytes scope, const uint8_t* condition,
                                           QuestionFacts& facts) {
  const Bytes q = op.bytes;
  uint8_t question_flags = 0;
  uint16_t offset = 0;
  uint16_t question_width = 0;
  uint32_t refresh = 0;
  if (HasQuestionHeader(op.code)) {
    question_flags = U8(q, 12);
    offset = U16(q, 10);
  }
  switch (op.code) {
    case ifr::kOneOf:
    case ifr::kNumeric: {
      const uint8_t size_code = U8(q, 13) & 0xF;
      // Sizes past eight bytes name no IFR type; such a question stores nothing.
      question_width = size_code <= 3 ? static_cast<uint16_t>(1u << size_code) : 0;
      break;
    }
    case ifr::kCheckbox: {
      const uint8_t defaults = U8(q, 13);
      facts.standard.bytes[0] = defaults & 0x01;
      facts.manufacturing.bytes[0] = (defaults & 0x02) >> 1;
      facts.standard.size = facts.manufacturing.size = 1;
      if ((defaults & 0x03) != 0) question_width = 1;
      break;
    }
    case ifr::kOrderedList:
      question_width = U8(q, 13);
      break;
    case ifr::kDate:
    case ifr::kTime:
      if ((U8(q, 13) & kStorageBitsMask) == kStorageRtc) refresh = 5;
      break;
    default:
      break;
  }
  facts.width = question_width;
  facts.width_from_question = question_width != 0;

  // The value width that a varstore must hold for this question.
  uint16_t stored_width = question_width;
  if (op.code == ifr::kPassword) stored_width = static_cast<uint16_t>(2 * U16(q, 15));
  if (op.code == ifr::kString) stored_width = static_cast<uint16_t>(2 * U8(q, 14));
  if (op.code == ifr::kDate) stored_width = 4;
  if (op.code == ifr::kTime) stored_width = 3;
  if (op.code == ifr::kCheckbox) stored_width = 1;
  const bool in_rtc = (op.code == ifr::kDate || op.code == ifr::kTime) && (U8(q, 13) & kStorageBitsMask) != 0;
  if (HasQuestionHeader(op.code) && op.code != ifr::kRef) {
    const std::optional<uint32_t> store = VarStoreIdToVariableIndex(U16(q, 8), q, stored_width);
    if (store) {
      facts.variable_index = *store;
    } else if (StoresValue(op.code) && !in_rtc) {
      facts.variable_index = PrivateVariable(uint32_t{offset} + stored_width);
    }
  }
  if (op.code == ifr::kAction && condition != nullptr && condition[0] == ifr::kSuppressIf) {
    // An action under "suppress if question == 11" is refreshed every fifth of a second.
    ByteReader in(Bytes(record_.package).subspan(static_cast<size_t>(condition - base())));
    if (ReadIfrOpcode(in).ok()) {
      Result<IfrOpcode> compare = ReadIfrOpcode(in);
      if (compare.ok() && compare->code == ifr::kEqIdVal && U16(compare->bytes, 4) == kActionRefreshValue) refresh = 1;
    }
  }

  // The scope's inner opcodes, at any depth.
  ByteReader in(scope.subspan(op.bytes.size()));
  while (!in.empty()) {
    Result<IfrOpcode> read = ReadIfrOpcode(in);
    if (!read.ok()) break;
    const IfrOpcode& inner = *read;
    const Bytes b = inner.bytes;
    switch (inner.code) {
      case ifr::kOneOfOption: {
        const uint8_t flags = U8(b, 4);
        const uint16_t size = b.size() > 6 ? static_cast<uint16_t>(b.size() - 6) : 0;
        const TypedValue value = CopyTypedValue(U8(b, 5), b.size() > 6 ? b.subspan(6) : Bytes(), size, b);
        if ((flags & 0x10) != 0) facts.standard = value;
        if ((flags & 0x20) != 0) facts.manufacturing = value;
        break;
      }
      case ifr::kDefault: {
        const uint16_t id = U16(b, 2);
        const uint8_t type = U8(b, 4);
        uint16_t size = b.size() > 5 ? static_cast<uint16_t>(b.size() - 5) : 0;
        if (type == kIfrTypeRef) size = kRefValueSize;
        Result<size_t> whole = ScopeLength(in.data().subspan(in.position() - b.size()));
        const Bytes with_scope = whole.ok() ? in.data().subspan(in.position() - b.size(), *whole) : b;
        const TypedValue value = CopyTypedValue(type, b.size() > 5 ? b.subspan(5) : Bytes(), size, with_scope);
        if (type == kIfrTypeBuffer) facts.width = size;
        if (type == kIfrTypeRef) facts.width = kRefValueSize;
        const bool expression =
            (inner.opens_scope && type > kIfrTypeBuffer) || (value.size == 0 && type == kIfrTypeOther);
        if (expression) {
          facts.flags |= control_flag::kExpressionDefault;
        } else {
          if (id == kDefaultIdStandard) facts.standard = value;
          if (id == kDefaultIdManufacturing) facts.manufacturing = value;
          if (!facts.width_from_question && type != kIfrTypeBuffer && type != kIfrTypeRef) facts.width = value.size;
        }
        if (facts.defaults.size() < 255) TRY(facts.defaults.Append({id, value}));
        break;
      }
      case ifr::kLocked:
        question_flags |= qflag::kReadOnly;
        break;
      case ifr::kRefresh: {
        const uint8_t interval = U8(b, 2);
        refresh = interval >= 52 ? 255 : interval * 5u;
        break;
      }
      case ifr::kRefreshId:
        facts.refresh_group = GuidAt(b, 2);
        break;
      case ifr::kInconsistentIf:
      case ifr::kNoSubmitIf:
        facts.has_checks = true;
        break;
      case ifr::kVarStoreDevice:
        if (facts.device_path_string == 0) facts.device_path_string = U16(b, 2);
        break;
      case ifr::kRead:
      case ifr::kWrite:
      case ifr::kMap:
        facts.storage_expressions = true;
        break;
      case ifr::kGuid:
        if (GuidAt(b, 2) == kTaggedCheckboxGuid) facts.tagged = true;
        break;
      default:
        break;
    }
  }

  if ((question_flags & qflag::kResetRequired) != 0) facts.flags |= control_flag::kResetRequired;
  if ((question_flags & qflag::kReadOnly) != 0) facts.flags |= control_flag::kReadOnly;
  if ((question_flags & qflag::kCallback) != 0) facts.flags |= control_flag::kCallback;
  facts.flags |= (refresh & 0xFF) << 8;
  if (facts.variable_index < build_.out.variables.size()) {
    SetupVariable& variable = build_.out.variables[facts.variable_index];
    if (variable.flags != 0 && (variable.flags & variable_flag::kCacheOnly) == 0 && HasQuestionHeader(op.code)) {
      variable.varstore_info = offset;
      if (variable.name[0] == 0 && offset != 0) {
        Result<base::Text> name = build_.services.FormString(record_.handle, offset);
        if (name.ok() && name->length() < kVariableNameChars) SetName(variable, name->view());
      }
    }
  }
  return base::kSuccess;
}

void FormsetParser::AddVarStore(const IfrOpcode& op) {
  const Bytes b = op.bytes;
  SetupVariable incoming{};
  std::optional<base::Ucs2String> name;
  uint16_t varstore_id = 0;
  switch (op.code) {
    case ifr::kVarStore:
      if (b.size() < 22) return;
      incoming.guid = *GuidAt(b, 2);
      varstore_id = U16(b, 18);
      incoming.size = U16(b, 20);
      name = AsciiName(b, 22);
      break;
    case ifr::kVarStoreNameValue:
      if (b.size() < 20) return;
      varstore_id = U16(b, 2);
      incoming.guid = *GuidAt(b, 4);
      incoming.flags = variable_flag::kNameValue;
      name = base::Ucs2String();
      break;
    case ifr::kVarStoreEfi:
      if (b.size() < 26) return;
      varstore_id = U16(b, 2);
      incoming.guid = *GuidAt(b, 4);
      incoming.attributes = U32(b, 20);
      incoming.size = U16(b, 24);
      incoming.flags = variable_flag::kEfiVarStore;
      name = AsciiName(b, 26);
      break;
    default:
      return;
  }
  // A name longer than a record holds could only be cut, and a cut name is another variable.
  if (!name) return;
  incoming.varstore_id = varstore_id;
  incoming.hii_handle = handle_;
  SetName(incoming, *name);

  std::optional<uint32_t> taken;
  base::List<SetupVariable>& variables = build_.out.variables;
  for (uint32_t i = 0; i < variables.size() && !taken; ++i) {
    const SetupVariable& v = variables[i];
    if (!(v.guid == incoming.guid)) continue;
    if (op.code == ifr::kVarStoreNameValue) {
      // Only a name/value record of this formset, or an unclaimed one, stands for a name/value store.
      if ((v.flags & variable_flag::kNameValue) != 0 && (v.hii_handle == handle_ || v.hii_handle == 0)) taken = i;
      continue;
    }
    if (!SameName(v, *name)) continue;
    if (v.hii_handle == handle_ || i == 0 || IsEfiVarStore(i, v) || (v.hii_handle == 0 && v.size == incoming.size)) {
      taken = i;
    }
  }
  uint32_t index = 0;
  if (taken) {
    index = *taken;
    SetupVariable& v = variables[index];
    v.hii_handle = handle_;
    v.flags = incoming.flags;
    v.varstore_id = varstore_id;
    if (op.code == ifr::kVarStoreNameValue) {
      SetName(v, u"");
    } else {
      v.size = incoming.size;
    }
  } else {
    Result<uint32_t> added = build_.AppendVariable(incoming);
    if (!added.ok()) return;
    index = *added;
  }
  (void)varstores_.Append({varstore_id, index});
}

std::optional<uint32_t> FormsetParser::VarStoreIdToVariableIndex(uint16_t varstore_id, Bytes question, uint16_t width) {
  std::optional<uint32_t> index;
  for (const VarStoreEntry& e : varstores_) {
    if (e.varstore_id == varstore_id) {
      index = e.index;
      break;
    }
  }
  if (!index || *index >= build_.out.variables.size()) return std::nullopt;
  SetupVariable& variable = build_.out.variables[*index];
  if ((variable.flags & variable_flag::kNameValue) == 0) return *index;

  // A name/value store holds one value per name: each name gets a record of its own.
  const uint16_t name_id = U16(question, 10);
  Result<base::Text> name = build_.services.FormString(record_.handle, name_id);
  if (!name.ok() || name->empty() || name->length() >= kVariableNameChars) return *index;
  if (variable.name[0] == 0) {
    SetName(variable, name->view());
    variable.size = width;
    return *index;
  }
  for (uint32_t i = 0; i < build_.out.variables.size(); ++i) {
    const SetupVariable& v = build_.out.variables[i];
    if (v.hii_handle == handle_ && v.varstore_id == varstore_id && (v.flags & variable_flag::kNameValue) != 0 &&
        SameName(v, name->view())) {
      return i;
    }
  }
  SetupVariable copy = variable;
  SetName(copy, name->view());
  copy.size = width;
  Result<uint32_t> added = build_.AppendVariable(copy);
  return added.ok() ? *added : *index;
}

// Questions without a store keep their values in a variable of the formset's own that only the cache holds: it is
// never read from or written to a store, so an edit there cannot land in another variable.
uint32_t FormsetParser::PrivateVariable(uint32_t end) {
  if (!private_variable_) {
    SetupVariable variable{};
    variable.guid = formset_guid_;
    variable.hii_handle = handle_;
    variable.flags = variable_flag::kCacheOnly | variable_flag::kNeverWrittenBack;
    Result<uint32_t> added = build_.AppendVariable(variable);
    if (!added.ok()) return 0;
    private_variable_ = *added;
  }
  SetupVariable& variable = build_.out.variables[*private_variable_];
  if (end > variable.size) variable.size = static_cast<uint16_t>(end > 0xFFFF ? 0xFFFF : end);
  return *private_variable_;
}

}  // namespace

// --- FormBuild ---

Result<uint32_t> FormBuild::AppendControl(FormControl control) {
  if (live_reparse) {
    for (uint32_t i = 0; i < out.controls.size(); ++i) {
      FormControl& slot = out.controls[i];
      if (slot.exists() && slot.record().hii_handle == 0 && slot.bytes().size() == control.bytes().size() &&
          (slot.record().flags & control_flag::kParsed) != 0) {
        slot = std::move(control);
        return i;
      }
    }
  }
  return static_cast<uint32_t>(TRY(out.controls.Append(std::move(control))));
}

Result<uint32_t> FormBuild::AppendVariable(const SetupVariable& variable) {
  const uint32_t index = static_cast<uint32_t>(TRY(out.variables.Append(variable)));
  last_variable = index;
  if (out.variables.size() >= kVariableWarning) {
    services.ShowUnrecoverableError(u"Reached Zeb Maximum supported variables");
  }
  return index;
}

uint16_t FormBuild::FindOrAddPageId(const uefi::Guid& formset, uint16_t page_class, uint16_t page_subclass) {
  for (uint32_t i = 0; i < out.page_ids.size(); ++i) {
    const PageIdInfo& id = out.page_ids[i];
    if (id.formset == formset && id.page_class == page_class && id.page_subclass == page_subclass) {
      return static_cast<uint16_t>(i);
    }
  }
  Result<size_t> added = out.page_ids.Append({formset, page_class, page_subclass});
  return added.ok() ? static_cast<uint16_t>(*added) : 0;
}

Status FormBuild::AddRootLink(uint64_t handle, uint16_t destination, const uint8_t* question, Bytes package) {
  if (out.pages.empty()) return base::kNotReady;
  FormPage& root = out.pages[0];
  TRY(root.AppendControl(0));
  if (state.top_level_entries == 7) TRY(root.AppendControl(0));
  FormControl link = TRY(FormControl::Blank(0, 0));
  link.set_package(package);
  SetupControl& r = link.record();
  r.hii_handle = handle;
  r.kind = EngineKind::kRef;
  r.destination_page = destination;
  r.flags = control_flag::kParsed;
  link.SetQuestion(question);
  const uint32_t index = TRY(AppendControl(std::move(link)));
  TRY(root.AppendControl(index));
  ++state.top_level_entries;
  return base::kSuccess;
}

bool IsEfiVarStore(uint32_t index, const SetupVariable& variable) {
  return (variable.flags & variable_flag::kEfiVarStore) != 0 || (index >= 1 && index <= 15) ||
         (index >= 22 && index <= 25) || (index >= 47 && index <= 54);
}

Status ParseFormset(FormsetRecord& record, FormBuild& build) {
  FormsetParser parser(record, build);
  return parser.Run();
}

}  // namespace engine
