#include "engine/popups/post_boxes.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/objects/action_source.h"
#include "engine/popups/popup_state.h"
#include "engine/strings/engine_string.h"
#include "engine/text/timer_event.h"
#include "resources/strings/string_ids.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr uint64_t kTicksPerSecond = 10'000'000;  // 100 ns units

// Puts a caller's text into the engine's strings under id (0: a new one); 0 for no text.
uint16_t EngineText(Engine& engine, const char16_t* text, uint16_t id) {
  if (text == nullptr) return 0;
  const uefi::StringId set = AddEngineString(engine.strings(), engine.languages().entries(), kEngineStrings, text, id);
  return set == kNoStringId ? 0 : set;
}

void FillTemplate(Engine& engine, MessageBoxTemplate& tmpl, const char16_t* title, const char16_t* message) {
  tmpl.hii_handle = kEngineHandleValue;
  tmpl.title = title == nullptr ? 0 : EngineText(engine, title, tmpl.title);
  tmpl.text = EngineText(engine, message, tmpl.text);
}

SetupControl TemplateRecord(const MessageBoxTemplate& tmpl) {
  SetupControl record{};
  record.hii_handle = tmpl.hii_handle;
  record.flags = control_flag::kParsed;
  record.question = reinterpret_cast<uint64_t>(&tmpl);
  return record;
}

// Hears an options box's answer.
class AnswerListener final : public ObjectListener {
 public:
  void OnObjectResult(EngineObject&, const CallbackRecord* record) override {
    if (record == nullptr) return;
    if (const auto* answer = std::get_if<ButtonAnswer>(record)) answer_ = static_cast<uint8_t>(answer->answer);
  }
  uint8_t answer() const { return answer_; }
  CallbackRecord* cookie() { return &cookie_; }

 private:
  uint8_t answer_ = kNoAnswer;
  CallbackRecord cookie_;
};

const KeyFilter* MatchingFilter(std::span<const KeyFilter> filters, const KeyRecord& key) {
  for (const KeyFilter& filter : filters) {
    if (filter.scan_code == key.scan_code && filter.unicode_char == key.unicode_char &&
        MatchShiftState(key.shift_state, filter.shift_state)) {
      return &filter;
    }
  }
  return nullptr;
}

void ReportKey(KeyFilter* out, const KeyRecord& key) {
  if (out != nullptr) *out = {key.scan_code, key.unicode_char, key.shift_state};
}

void CloseInfoBox(Engine& engine) {
  PopupState& state = engine.popups();
  if (state.shown_info_box != nullptr) {
    state.shown_info_box.reset();
    engine.text().FlushScreen();
  }
}

void EFIAPI OnInfoBoxTimeout(uefi::Event event, void* context) {
  Engine& engine = *static_cast<Engine*>(context);
  CloseInfoBox(engine);
  if (engine.popups().info_box_timer == event) engine.popups().info_box_timer = nullptr;
  uefi::Boot().CloseEvent(event);
}

}  // namespace

PopupState::~PopupState() {
  if (info_box_timer != nullptr) uefi::Boot().CloseEvent(info_box_timer);
}

base::Result<void> ShowPostMessageBox(Engine& engine, const char16_t* title, const char16_t* message, uint8_t type,
                                      uint8_t* answer) {
  MessageBoxTemplate& tmpl = engine.popups().message_box;
  FillTemplate(engine, tmpl, title, message);
  SharedActionSource::Lease lease = TRY(engine.shared_actions().Acquire());
  const uint8_t result = RunMessageBox(engine, tmpl, type, ScreenUnderBox::kPutBack);
  if (answer != nullptr) *answer = result;
  if (result == kNoAnswer) return base::kOutOfResources;
  return {};
}

base::Result<void> RunInfoBox(Engine& engine, const char16_t* title, const char16_t* message, uint64_t seconds,
                              uefi::Event* event) {
  PopupState& state = engine.popups();
  if (state.info_box_timer != nullptr) CloseEventAndClear(state.info_box_timer);
  CloseInfoBox(engine);
  FillTemplate(engine, state.info_box, title, message);
  std::unique_ptr<MessageBoxControl> box = TRY(MessageBoxControl::Create(engine));
  // The box is erased by putting back what it covered, at POST as in setup.
  box->set_keeps_screen(true);
  TRY(box->Initialize(TemplateRecord(state.info_box)));
  box->SetMessageBoxType(0);
  TRY(box->Draw());
  state.shown_info_box = std::move(box);
  if (seconds == 0) return {};
  if (seconds > ~uint64_t{0} / kTicksPerSecond) return base::kInvalidParameter;
  uefi::Event timer = TRY(StartTimerEvent(OnInfoBoxTimeout, &engine, uefi::TimerDelay::kRelative,
                                          seconds * kTicksPerSecond, uefi::kTplCallback));
  state.info_box_timer = timer;
  if (event != nullptr) *event = timer;
  return {};
}

base::Result<void> RunMessageBoxWithOptions(Engine& engine, const OptionsBoxRequest& request, uint8_t* answer,
                                            KeyFilter* key) {
  const ButtonKind kind = static_cast<ButtonKind>(request.style & 0x0F);
  if (request.title == nullptr || request.message == nullptr) return base::kInvalidParameter;
  if (kind == ButtonKind::kLabels && request.labels == nullptr) return base::kInvalidParameter;
  if (request.label_count != 0 && request.labels == nullptr) return base::kInvalidParameter;
  if (request.filter_count != 0 && request.filters == nullptr) return base::kInvalidParameter;
  if (kind == ButtonKind::kLabels && request.label_count > 4) return base::kUnsupported;

  MessageBoxTemplate& tmpl = engine.popups().options_box;
  FillTemplate(engine, tmpl, request.title, request.message);
  SharedActionSource::Lease lease = TRY(engine.shared_actions().Acquire());
  base::Result<std::unique_ptr<MessageBoxControl>> made = MessageBoxControl::Create(engine);
  if (!made.ok()) return base::kOutOfResources;
  MessageBoxControl& box = **made;
  // Answered, the box is gone again, at POST as in setup.
  box.set_keeps_screen(true);
  box.set_style(request.type & ~kClearScreenFirst);
  if (request.legend != nullptr) box.set_footer(TRY(base::Text::Copy(base::Ucs2Of(request.legend))));
  TRY(box.SetLabels(std::span<const uint16_t>(request.labels, request.labels == nullptr ? 0 : request.label_count)));
  TRY(box.Initialize(TemplateRecord(tmpl)));
  box.SetMessageBoxType(request.style);
  AnswerListener listener;
  (void)box.SetCallback(&listener, listener.cookie());
  if ((request.type & kClearScreenFirst) != 0) engine.text().ClearTextScreen();

  const std::span<const KeyFilter> filters(request.filters, request.filters == nullptr ? 0 : request.filter_count);
  ActionSource& source = lease.source();
  while (listener.answer() == kNoAnswer) {
    source.ClearAction();
    (void)box.Draw();
    if (!source.GetAction().ok()) continue;
    if (const KeyRecord* pressed = source.key()) {
      if (const KeyFilter* filter = MatchingFilter(filters, *pressed); filter != nullptr) {
        ReportKey(key, *pressed);
        break;
      }
      if (filters.empty() && kind == ButtonKind::kNone) {
        ReportKey(key, *pressed);
        break;
      }
    }
    (void)box.HandleAction(source);
    engine.text().FlushScreen();
  }
  if (listener.answer() != kNoAnswer && answer != nullptr) *answer = listener.answer();
  (void)box.SetCallback(nullptr, nullptr);
  made->reset();
  engine.text().FlushScreen();
  return {};
}

base::Result<void> RunProgressBox(Engine& engine, uint8_t action, const char16_t* title, const char16_t* message,
                                  const char16_t* text, uint64_t value, void** handle, KeyFilter* key) {
  PopupState& state = engine.popups();
  const auto known = [&](void* box) -> std::unique_ptr<MessageBoxControl>* {
    if (box == nullptr) return nullptr;
    for (std::unique_ptr<MessageBoxControl>& slot : state.progress_boxes) {
      if (slot != nullptr && slot.get() == box) return &slot;
    }
    return nullptr;
  };
  switch (static_cast<ProgressAction>(action)) {
    case ProgressAction::kOpen: {
      if (handle == nullptr) return base::kInvalidParameter;
      auto free_slot = std::find(state.progress_boxes.begin(), state.progress_boxes.end(), nullptr);
      if (free_slot == state.progress_boxes.end()) return base::kOutOfResources;
      base::Result<std::unique_ptr<MessageBoxControl>> made = MessageBoxControl::Create(engine);
      if (!made.ok()) return base::kUnsupported;
      MessageBoxTemplate& tmpl = state.progress_box;
      tmpl.hii_handle = kEngineHandleValue;
      tmpl.title = EngineText(engine, title == nullptr ? u" " : title, strings::kProgressTitle);
      tmpl.text = EngineText(engine, message == nullptr ? u" " : message, strings::kProgressMessage);
      MessageBoxControl& box = **made;
      box.set_style(0);
      // Closing the box puts back what it covered, at POST as in setup.
      box.set_keeps_screen(true);
      if (text != nullptr) box.set_footer(TRY(base::Text::Copy(base::Ucs2Of(text))));
      TRY(box.Initialize(TemplateRecord(tmpl)));
      box.set_percent(0);
      box.SetMessageBoxType(static_cast<uint8_t>(ButtonKind::kProgress));
      (void)box.Draw();
      engine.text().FlushScreen();
      *handle = &box;
      *free_slot = std::move(*made);
      return {};
    }
    case ProgressAction::kUpdate: {
      if (handle == nullptr || *handle == nullptr) return base::kUnsupported;
      std::unique_ptr<MessageBoxControl>* slot = known(*handle);
      if (slot == nullptr) return base::kInvalidParameter;
      MessageBoxControl& box = **slot;
      box.set_percent(value);
      // The first new message gets a string of the box's own, which later messages reuse.
      if (message != nullptr) {
        const uint16_t current = box.text_string();
        const uint16_t reuse = current == strings::kProgressMessage ? 0 : current;
        if (const uint16_t id = EngineText(engine, message, reuse); id != 0) box.SetTextString(id);
      }
      if (text != nullptr) box.set_footer(TRY(base::Text::Copy(base::Ucs2Of(text))));
      (void)box.Draw();
      engine.text().FlushScreen();
      std::unique_ptr<ActionSource> source = TRY(ActionSource::Create());
      if (source->GetAction().ok()) {
        if (const KeyRecord* pressed = source->key()) ReportKey(key, *pressed);
      }
      return {};
    }
    case ProgressAction::kClose: {
      if (handle == nullptr) return {};
      if (std::unique_ptr<MessageBoxControl>* slot = known(*handle)) {
        slot->reset();
        engine.text().FlushScreen();
        *handle = nullptr;
      }
      return {};
    }
    default:
      return {};
  }
}

}  // namespace engine
