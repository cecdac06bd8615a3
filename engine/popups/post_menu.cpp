#include "engine/popups/post_menu.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/objects/action_source.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

bool Selectable(const ListBoxItem& item) {
  return item.type != ListItemType::kDisabled && !item.trailing() && item.string_id != 0;
}

bool SameItem(const ListBoxItem& a, const ListBoxItem& b) {
  return a.string_id == b.string_id && a.type == b.type && a.function == b.function && a.scan_code == b.scan_code &&
         a.unicode_char == b.unicode_char && a.shift_mask == b.shift_mask;
}

class PostMenu final : public ObjectListener {
 public:
  PostMenu(Engine& engine, ListBoxItem* items, uint16_t count) : engine_(engine), items_(items), count_(count) {}

  base::Result<void> Run(uint64_t hii_handle, uint16_t title, uint16_t help, uint16_t* selection);
  void OnObjectResult(EngineObject& object, const CallbackRecord* record) override;

 private:
  // The list shows the caller's items reordered: the shown ones first, then the trailing ones.
  base::Result<void> DrawPostMenu();
  void SyncPostMenuItems();
  uint16_t CallerIndex(uint16_t list_index) const { return order_[list_index]; }
  bool HasInactiveItem() const;
  bool InactiveHotKey(const KeyRecord& key) const;
  bool OutsideBox(const MouseRecord& mouse) const;

  Engine& engine_;
  ListBoxItem* items_;
  uint16_t count_;
  std::unique_ptr<uint16_t[]> order_;
  std::unique_ptr<ListBoxItem[]> arranged_;
  SetupControl record_{};
  uint16_t title_ = 0;
  uint16_t help_ = 0;
  std::unique_ptr<ListBoxControl> box_;
  CallbackRecord cookie_;
  bool done_ = false;
  base::Status status_ = base::kSuccess;
};

base::Result<void> PostMenu::DrawPostMenu() {
  if (order_ == nullptr) {
    order_.reset(new (std::nothrow) uint16_t[count_]);
    arranged_.reset(new (std::nothrow) ListBoxItem[count_]);
    if (order_ == nullptr || arranged_ == nullptr) return base::kOutOfResources;
  }
  uint16_t next = 0;
  for (uint16_t i = 0; i < count_; ++i) {
    if (items_[i].string_id == kHotKeyOnlyString) items_[i].type = ListItemType::kHotKeyOnly;
    if (!items_[i].trailing()) order_[next++] = i;
  }
  const uint16_t shown = next;
  for (uint16_t i = 0; i < count_; ++i) {
    if (items_[i].trailing()) order_[next++] = i;
  }
  for (uint16_t i = 0; i < count_; ++i) arranged_[i] = items_[order_[i]];
  ListBoxDefinition definition;
  definition.title = title_;
  definition.help = help_;
  definition.count = count_;
  definition.items = arranged_.get();
  definition.record = &record_;
  definition.trailing = static_cast<uint16_t>(count_ - shown);
  return box_->SetListItems(definition);
}

bool PostMenu::HasInactiveItem() const {
  return std::any_of(items_, items_ + count_,
                     [](const ListBoxItem& item) { return item.type == ListItemType::kInactive; });
}

bool PostMenu::InactiveHotKey(const KeyRecord& key) const {
  return std::any_of(items_, items_ + count_, [&](const ListBoxItem& item) {
    return item.type == ListItemType::kInactive && item.has_hot_key() && item.scan_code == key.scan_code &&
           item.unicode_char == key.unicode_char && MatchShiftState(key.shift_state, item.shift_mask);
  });
}

bool PostMenu::OutsideBox(const MouseRecord& mouse) const {
  const uint32_t top = box_->row() >= 2 ? box_->row() - 2u : 0u;
  const uint32_t bottom = uint32_t{box_->row()} + box_->height();
  const uint32_t right = uint32_t{box_->column()} + box_->width();
  return mouse.row < top || mouse.row > bottom || mouse.column < box_->column() || mouse.column > right;
}

void PostMenu::OnObjectResult(EngineObject&, const CallbackRecord* record) {
  if (record == nullptr) return;  // Escape: the loop decides
  const auto* chosen = std::get_if<ItemChosen>(record);
  if (chosen == nullptr || chosen->index >= count_) return;
  const uint16_t index = CallerIndex(chosen->index);
  const ListBoxItem& item = items_[index];
  if (item.function == 0) {
    done_ = true;
    status_ = base::kSuccess;
    return;
  }
  const auto function = reinterpret_cast<PostMenuFunction>(item.function);  // NOLINT(performance-no-int-to-ptr)
  status_ = uefi::ToStatus(function(item.context, box_.get(), index));
  SyncPostMenuItems();
}

void PostMenu::SyncPostMenuItems() {
  bool changed = false;
  for (uint16_t i = 0; i < count_ && !changed; ++i) changed = !SameItem(arranged_[i], items_[order_[i]]);
  if (!changed) return;
  const uint16_t old = CallerIndex(box_->selected());
  if (!DrawPostMenu().ok()) {
    done_ = true;
    return;
  }
  box_->PutBackScreen();
  // The selection stays on the same caller item where the list still shows it.
  for (uint16_t j = 0; j < count_; ++j) {
    if (order_[j] == old) box_->set_selected(j);
  }
  const ListBoxItem& now = items_[old];
  if (now.type == ListItemType::kDisabled) {
    base::Result<std::unique_ptr<ActionSource>> step = ActionSource::Create();
    if (step.ok()) {
      KeyRecord down{};
      down.scan_code = 2;
      (*step)->SetAction(down);
      (void)box_->SetCallback(nullptr, nullptr);
      (void)box_->HandleAction(**step);
      (void)box_->SetCallback(this, &cookie_);
    }
  } else if (now.trailing() && now.function == 0) {
    done_ = true;
  }
}

base::Result<void> PostMenu::Run(uint64_t hii_handle, uint16_t title, uint16_t help, uint16_t* selection) {
  record_.hii_handle = hii_handle;
  record_.flags = control_flag::kParsed;
  std::unique_ptr<ActionSource> source = TRY(ActionSource::Create());
  box_ = TRY(CreateObject<ListBoxControl>(engine_));
  title_ = title;
  help_ = help;
  TRY(DrawPostMenu());

  uint16_t start = 0;
  for (uint16_t j = 0; j < count_; ++j) {
    if (order_[j] == *selection) start = j;
  }
  if (*selection >= count_ || !Selectable(items_[*selection])) {
    const uint16_t shown = static_cast<uint16_t>(box_->count() - box_->trailing_count());
    start = shown;
    for (uint16_t j = 0; j < shown; ++j) {
      if (Selectable(arranged_[j])) {
        start = j;
        break;
      }
    }
    if (start == shown) return base::kUnsupported;
  }
  box_->set_selected(start);
  (void)box_->SetCallback(this, &cookie_);
  (void)box_->Draw();
  engine_.text().FlushScreen();

  while (!done_) {
    source->ClearAction();
    (void)box_->Draw();
    engine_.text().FlushScreen();
    if (!source->GetAction().ok()) continue;
    *selection = CallerIndex(box_->selected());
    KeyAction action = KeyAction::kNone;
    const KeyRecord* key = source->key();
    KeyRecord pressed{};
    if (key != nullptr) {
      pressed = *key;
      action = GetKeyAction(engine_, pressed);
    } else if (const MouseRecord* mouse = source->mouse()) {
      const KeyAction pointer = GetMouseAction(engine_, mouse);
      if (engine_.post().state == PostState::kInSetup && OutsideBox(*mouse) &&
          (pointer == KeyAction::kEscape || pointer == KeyAction::kPointer20)) {
        action = KeyAction::kEscape;
      }
    }
    (void)box_->HandleAction(*source);
    if (done_) {
      *selection = CallerIndex(box_->selected());
      if (const auto* chosen = std::get_if<ItemChosen>(&cookie_); chosen != nullptr && chosen->index < count_) {
        *selection = CallerIndex(chosen->index);
      }
      break;
    }
    *selection = CallerIndex(box_->selected());
    if (key != nullptr && InactiveHotKey(pressed)) {
      status_ = base::kAborted;
      break;
    }
    if (action == KeyAction::kEnter) {
      SyncPostMenuItems();
    } else if (action == KeyAction::kEscape && !HasInactiveItem()) {
      status_ = base::kAborted;
      break;
    }
  }
  (void)box_->SetCallback(nullptr, nullptr);
  box_.reset();
  engine_.text().MarkAllRowsDirty();
  engine_.text().FlushScreen();
  if (!status_.ok()) return status_;
  return {};
}

}  // namespace

base::Result<void> RunPostMenu(Engine& engine, void* hii_handle, uint16_t title, uint16_t help, ListBoxItem* items,
                               uint16_t count, uint16_t* selection) {
  if (selection == nullptr || items == nullptr || count == 0) return base::kInvalidParameter;
  const uint64_t handle = hii_handle == nullptr ? kEngineHandleValue : reinterpret_cast<uint64_t>(hii_handle);
  PostMenu menu(engine, items, count);
  return menu.Run(handle, title, help, selection);
}

}  // namespace engine
