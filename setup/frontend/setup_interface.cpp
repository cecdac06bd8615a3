#include "setup/frontend/setup_interface.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/variables/save_actions.h"
#include "gui/widgets/edit_box.h"
#include "protocols/post_services.h"
#include "setup/frontend/dialog_session.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

using protocols::SetupInterfaceProtocol;
using uefi::EfiStatus;

bool installed = false;

// Member 0's tables, made again at every call from the live ones; valid until the next call.
base::Buffer value_entries;
base::Buffer variable_list;

engine::Engine* RunningEngine() {
  engine::Engine* e = engine::Engine::Installed();
  if (e == nullptr || !e->has_tables()) return nullptr;
  return e;
}

EfiStatus EFIAPI GetSetupVariableTables(protocols::SetupVariableTables* tables) {
  engine::Engine* e = RunningEngine();
  if (tables == nullptr) return base::kInvalidParameter.raw();
  if (e == nullptr || e->variables().current() == nullptr) return base::kNotReady.raw();
  const engine::FormTables& live = e->tables();
  engine::VariableCache& cache = *e->variables().current();
  const uint32_t count = live.variable_count();
  const size_t list_size = sizeof(uint32_t) * (1 + size_t{count}) + sizeof(engine::SetupVariable) * count;
  base::Result<base::Buffer> entries = base::Buffer::Allocate(sizeof(protocols::SetupVariableEntry) * count + 1);
  base::Result<base::Buffer> list = base::Buffer::Allocate(list_size);
  if (!entries.ok() || !list.ok()) return base::kOutOfResources.raw();
  auto* entry = reinterpret_cast<protocols::SetupVariableEntry*>(entries->data());
  uint8_t* out = list->data();
  std::memcpy(out, &count, sizeof count);
  for (uint32_t i = 0; i < count; ++i) {
    const bool cached = i < cache.size() && !cache[i].data.empty();
    entry[i] = {cached ? cache[i].data.data() : nullptr, cached ? cache[i].data.size() : 0};
    const uint32_t offset =
        static_cast<uint32_t>(sizeof(uint32_t) * (1 + size_t{count}) + sizeof(engine::SetupVariable) * i);
    std::memcpy(out + sizeof(uint32_t) * (1 + size_t{i}), &offset, sizeof offset);
    std::memcpy(out + offset, &live.variable(i), sizeof(engine::SetupVariable));
  }
  value_entries = std::move(*entries);
  variable_list = std::move(*list);
  tables->current_values = entry;
  tables->variable_list = variable_list.data();
  return base::kSuccess.raw();
}

EfiStatus EFIAPI WriteVariableByIndex(uint32_t index, const void* buffer, uint64_t size) {
  engine::Engine* e = RunningEngine();
  if (e == nullptr) return base::kNotReady.raw();
  if (buffer == nullptr) return base::kInvalidParameter.raw();
  return e->variables().WriteVariableByIndex(index, base::Bytes(static_cast<const uint8_t*>(buffer), size)).raw();
}

void* EFIAPI ReadVariableByIndex(uint32_t index, uint64_t* size) {
  if (size != nullptr) *size = 0;
  engine::Engine* e = RunningEngine();
  if (e == nullptr || size == nullptr) return nullptr;
  base::Result<base::Buffer> read = e->variables().ReadVariableByIndex(index);
  if (!read.ok() || read->empty()) return nullptr;
  void* copy = nullptr;
  if (uefi::Boot().AllocatePool(uefi::MemoryType::kBootServicesData, read->size(), &copy) != 0) return nullptr;
  std::memcpy(copy, read->data(), read->size());
  *size = read->size();
  return copy;
}

// A string of the record's package in the best language for the user, in pool memory that the caller frees.
base::Result<base::Buffer> LocalizedString(engine::Engine& e, uefi::HiiHandle handle, uint16_t id) {
  uint64_t size = 0;
  const base::Status asked = e.strings().GetLocalizedString(handle, id, nullptr, size);
  if (asked != base::kBufferTooSmall) return asked.IsError() ? asked : base::kNotFound;
  base::Buffer text = TRY(base::Buffer::Allocate(size + sizeof(char16_t)));
  std::memset(text.data(), 0, text.size());
  TRY(e.strings().GetLocalizedString(handle, id, reinterpret_cast<char16_t*>(text.data()), size));
  return text;
}

uint8_t EFIAPI ShowMessageByStringIds(const void* record, uint8_t type) {
  engine::Engine* e = RunningEngine();
  if (e == nullptr || record == nullptr) return protocols::kNoAnswer;
  const auto* bytes = static_cast<const uint8_t*>(record);
  uint16_t title_id = 0;
  uint16_t message_id = 0;
  uint64_t handle = 0;
  std::memcpy(&title_id, bytes + protocols::message_record::kTitleOffset, sizeof title_id);
  std::memcpy(&handle, bytes + protocols::message_record::kHandleOffset, sizeof handle);
  std::memcpy(&message_id, bytes + protocols::message_record::kMessageOffset, sizeof message_id);
  static protocols::PostServicesProtocol* post = nullptr;
  if (post == nullptr) {
    base::Result<protocols::PostServicesProtocol*> located = uefi::LocateProtocol<protocols::PostServicesProtocol>();
    if (!located.ok()) return protocols::kNoAnswer;
    post = *located;
  }
  const auto hii = reinterpret_cast<uefi::HiiHandle>(handle);
  base::Result<base::Buffer> title = LocalizedString(*e, hii, title_id);
  base::Result<base::Buffer> message = LocalizedString(*e, hii, message_id);
  if (!title.ok() || !message.ok()) return protocols::kNoAnswer;
  uint8_t answer = 0;
  const EfiStatus shown = post->MessageBox(reinterpret_cast<const char16_t*>(title->data()),
                                           reinterpret_cast<const char16_t*>(message->data()), type, &answer);
  return base::Status(shown).IsError() ? protocols::kNoAnswer : answer;
}

EfiStatus EFIAPI GetVariableBuffer(const char16_t* name, const uefi::Guid* guid, void** buffer, uint64_t* size) {
  engine::Engine* e = RunningEngine();
  if (e == nullptr) return base::kNotFound.raw();
  if (name == nullptr || guid == nullptr || buffer == nullptr || size == nullptr) {
    return base::kInvalidParameter.raw();
  }
  return FindVariableBuffer(*e, std::u16string_view(name), *guid, buffer, size).raw();
}

// Which of '+' and '-' a text box is passing on as Enter to its item right now (0 at any other time).
uint64_t EFIAPI GetWidgetEventFlags() { return gui::EditBoxEventFlags(); }

EfiStatus EFIAPI Nothing() { return base::kSuccess.raw(); }

EfiStatus EFIAPI AskTextInput(void* hii_handle, uint16_t title, uint16_t prompt, char16_t* result,
                              uint64_t max_length) {
  if (result == nullptr) return base::kInvalidParameter.raw();
  // The text question is a dialog of a running visit; outside one there is nothing to show it on.
  DialogSession* dialogs = DialogSession::Current();
  if (dialogs == nullptr) return base::kNotReady.raw();
  constexpr uint16_t kEditBoxTitle = 503;
  constexpr uint16_t kEditBoxPrompt = 504;
  uint64_t package = reinterpret_cast<uint64_t>(hii_handle);
  if (hii_handle == nullptr) {
    package = reinterpret_cast<uint64_t>(engine::kEngineStrings);
    title = kEditBoxTitle;
    prompt = kEditBoxPrompt;
  }
  const uint16_t longest = max_length > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(max_length);
  dialogs->popups.RunTextInputDialog(package, title, prompt, result, longest);
  return base::kSuccess.raw();
}

// The page is a dialog of a running visit; outside one there is nothing to show it on.
EfiStatus EFIAPI LaunchUserProfile(protocols::ProfileSerializer serializer) {
  DialogSession* dialogs = DialogSession::Current();
  if (dialogs == nullptr) return base::kNotReady.raw();
  return dialogs->profiles.Launch(serializer).raw();
}

EfiStatus EFIAPI LoadSetupDefaults() {
  engine::Engine* e = RunningEngine();
  if (e == nullptr || e->variables().standard() == nullptr) return base::kNotReady.raw();
  e->saves().ApplyDefaults(*e->variables().standard(), nullptr);
  return base::kSuccess.raw();
}

SetupInterfaceProtocol interface_table = {
    GetSetupVariableTables,
    WriteVariableByIndex,
    ReadVariableByIndex,
    ShowMessageByStringIds,
    GetVariableBuffer,
    GetWidgetEventFlags,
    Nothing,
    AskTextInput,
    LaunchUserProfile,
    LoadSetupDefaults,
};

}  // namespace

protocols::SetupInterfaceProtocol* InstalledSetupInterface() { return installed ? &interface_table : nullptr; }

base::Status FindVariableBuffer(engine::Engine& engine, std::u16string_view name, const uefi::Guid& guid, void** buffer,
                                uint64_t* size) {
  if (!engine.has_tables() || engine.variables().current() == nullptr) return base::kNotFound;
  const engine::FormTables& tables = engine.tables();
  engine::VariableCache& cache = *engine.variables().current();
  for (uint32_t i = 0; i < tables.variable_count(); ++i) {
    const engine::SetupVariable& v = tables.variable(i);
    std::u16string_view stored(v.name, std::size(v.name));
    stored = stored.substr(0, stored.find(u'\0'));
    if (stored != name || std::memcmp(&v.guid, &guid, sizeof guid) != 0) continue;
    if (i >= cache.size()) return base::kNotFound;
    *buffer = cache[i].data.data();
    *size = cache[i].data.size();
    return base::kSuccess;
  }
  return base::kNotFound;
}

uint64_t InstallSetupInterface(engine::Engine& engine, uint64_t, uint64_t) {
  if (installed) return 0;
  uefi::Handle handle = engine.image();
  if (uefi::Boot().InstallProtocolInterface(&handle, &SetupInterfaceProtocol::kGuid, uefi::InterfaceType::kNative,
                                            &interface_table) != 0) {
    return 0;
  }
  installed = true;
  engine::SignalGuidEvent(protocols::kSetupInterfaceReady);
  return 0;
}

}  // namespace setup
