// The members of the POST services. They carry no context, so each reaches the installed engine. A member that an
// outside override may take over hands it its arguments unchanged when one is present.
#include "engine/core/post_services.h"

#include <memory>
#include <new>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/main_start.h"
#include "engine/popups/edit_fields.h"
#include "engine/popups/post_boxes.h"
#include "engine/popups/post_menu.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/post_screen.h"
#include "engine/post/text_image.h"
#include "protocols/post_services_override.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using base::Result;
using protocols::PostServicesOverride;
using uefi::EfiStatus;
using uefi::ToRaw;

bool HasConsoleOutput() { return uefi::Fw().system->ConOut != nullptr; }

// The override when one is present, refreshed with the engine's data.
PostServicesOverride* Override(Engine& engine) {
  Result<PostServicesOverride*> found = engine.GetPostOverride();
  return found.ok() ? *found : nullptr;
}

EfiStatus PrintPostLines(const char16_t* text, PostPrint mode) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr || engine->post().flags.post_messages_enabled == 0) return ToRaw(base::kUnsupported);
  if (!HasConsoleOutput()) return ToRaw(base::kNotReady);
  if (text != nullptr) engine->text().PrintPostLines(base::Ucs2Of(text), mode, engine->post().post_text_attribute);
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI ShowLine(const char16_t* text) { return PrintPostLines(text, PostPrint::kScrolling); }

EfiStatus EFIAPI ShowLineEx(const char16_t* text, uint64_t mode) {
  if (mode != 1) return ToRaw(base::kUnsupported);
  return PrintPostLines(text, PostPrint::kAtCursor);
}

EfiStatus EFIAPI SetCursor(uint64_t column, uint64_t row) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return ToRaw(base::kNotReady);
  const ScreenSize size = engine->text().size();
  if (column >= size.columns || row >= size.rows) return ToRaw(base::kUnsupported);
  engine->post().cursor_column = column;
  engine->post().cursor_row = row;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI GetCursor(uint64_t* column, uint64_t* row) {
  Engine* engine = Engine::Installed();
  if (column == nullptr || row == nullptr) return ToRaw(base::kInvalidParameter);
  if (engine == nullptr) return ToRaw(base::kNotReady);
  const ScreenSize size = engine->text().size();
  const uint64_t last_column = size.columns - 1;
  const uint64_t last_row = size.rows - 1;
  *column = engine->post().cursor_column < last_column ? engine->post().cursor_column : last_column;
  *row = engine->post().cursor_row < last_row ? engine->post().cursor_row : last_row;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI ProgressOpen(uint64_t x, uint64_t y, uint64_t width, uint64_t height, uint64_t steps) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return ToRaw(base::kNotReady);
  if (PostServicesOverride* other = Override(*engine)) return other->ProgressOpen(x, y, width, height, steps);
  if (steps == 0) return ToRaw(base::kInvalidParameter);  // a bar of no steps has no step width
  ProgressBar& bar = engine->progress();
  const uint64_t step = width / steps;
  bar.x = x;
  bar.y = y;
  bar.width = step * steps;
  bar.height = height;
  bar.step = step;
  bar.background = 0x00000000;
  bar.frame = 0x00C0C0C0;
  bar.fill = 0x00C0C0C0;
  bar.visible = 0;
  bar.open = 1;
  return ToRaw(base::kSuccess);
}

void FillRectangle(uefi::GraphicsOutput* screen, uint32_t colour, uint64_t x, uint64_t y, uint64_t width,
                   uint64_t height) {
  if (width == 0 || height == 0) return;
  uefi::BltPixel pixel{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                       static_cast<uint8_t>(colour >> 16), 0};
  screen->Blt(screen, &pixel, uefi::BltOperation::kVideoFill, 0, 0, x, y, width, height, 0);
}

EfiStatus EFIAPI ProgressStep() {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return ToRaw(base::kNotReady);
  if (PostServicesOverride* other = Override(*engine)) return other->ProgressStep();
  ProgressBar& bar = engine->progress();
  if (bar.open == 0) return ToRaw(base::kUnsupported);
  bar.position += bar.step;
  uefi::GraphicsOutput* screen = engine->screen();
  // The bar belongs to the logo screen: once the logo has left, it is no longer drawn over the text.
  if (bar.visible != 0 && bar.position <= bar.width && screen != nullptr && engine->post().logo_active != 0) {
    constexpr uint64_t kFrame = 2;
    FillRectangle(screen, bar.background, bar.x, bar.y, bar.width, bar.height);
    FillRectangle(screen, bar.fill, bar.x, bar.y, bar.position, bar.height);
    FillRectangle(screen, bar.frame, bar.x, bar.y, bar.width, kFrame);
    if (bar.height > kFrame) FillRectangle(screen, bar.frame, bar.x, bar.y + bar.height - kFrame, bar.width, kFrame);
    FillRectangle(screen, bar.frame, bar.x, bar.y, kFrame, bar.height);
    if (bar.width > kFrame) FillRectangle(screen, bar.frame, bar.x + bar.width - kFrame, bar.y, kFrame, bar.height);
  }
  return ToRaw(base::kSuccess);
}

uint32_t EFIAPI GetState() {
  Engine* engine = Engine::Installed();
  return engine != nullptr ? static_cast<uint32_t>(engine->post().state) : 0;
}

EfiStatus EFIAPI SetLineAttribute(uint8_t attribute) {
  if (Engine* engine = Engine::Installed()) engine->post().post_text_attribute = attribute;
  return ToRaw(base::kSuccess);
}

EfiStatus EFIAPI GetLineAttribute(uint8_t* attribute) {
  Engine* engine = Engine::Installed();
  if (attribute == nullptr || engine == nullptr) return ToRaw(base::kInvalidParameter);
  *attribute = engine->post().post_text_attribute;
  return ToRaw(base::kSuccess);
}

// The pop-up members: an override takes them when one is present; otherwise the engine's own text-mode boxes run.
EfiStatus WithConsole(Engine*& engine) {
  engine = Engine::Installed();
  if (!HasConsoleOutput() || engine == nullptr) return ToRaw(base::kNotReady);
  return ToRaw(base::kSuccess);
}

// Over the text POST screen a box may cover pictures drawn on the graphics screen: they are copied and put back.
class SavedGraphicsScreen {
 public:
  explicit SavedGraphicsScreen(uefi::GraphicsOutput* screen) : screen_(screen) {
    if (screen_ == nullptr || screen_->Mode == nullptr || screen_->Mode->Info == nullptr) return;
    width_ = screen_->Mode->Info->HorizontalResolution;
    height_ = screen_->Mode->Info->VerticalResolution;
    pixels_.reset(new (std::nothrow) uefi::BltPixel[size_t{width_} * height_]);
    if (pixels_ != nullptr && screen_->Blt(screen_, pixels_.get(), uefi::BltOperation::kVideoToBltBuffer, 0, 0, 0, 0,
                                           width_, height_, 0) != 0) {
      pixels_.reset();
    }
  }
  ~SavedGraphicsScreen() {
    if (pixels_ == nullptr) return;
    screen_->Blt(screen_, pixels_.get(), uefi::BltOperation::kBufferToVideo, 0, 0, 0, 0, width_, height_, 0);
  }
  SavedGraphicsScreen(const SavedGraphicsScreen&) = delete;
  SavedGraphicsScreen& operator=(const SavedGraphicsScreen&) = delete;

 private:
  uefi::GraphicsOutput* screen_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::unique_ptr<uefi::BltPixel[]> pixels_;
};

EfiStatus EFIAPI MessageBox(const char16_t* title, const char16_t* message, uint8_t type, uint8_t* result) {
  Engine* engine;
  if (EfiStatus status = WithConsole(engine); status != 0) return status;
  if (PostServicesOverride* other = Override(*engine)) return other->MessageBox(title, message, type, result);
  std::optional<SavedGraphicsScreen> graphics;
  if (engine->post().state == PostState::kTextPostScreen) graphics.emplace(engine->screen());
  return ToRaw(ShowPostMessageBox(*engine, title, message, type, result).status());
}

EfiStatus EFIAPI InfoBox(const char16_t* title, const char16_t* message, uint64_t seconds, uefi::Event* event) {
  Engine* engine;
  if (EfiStatus status = WithConsole(engine); status != 0) return status;
  if (PostServicesOverride* other = Override(*engine)) return other->InfoBox(title, message, seconds, event);
  return ToRaw(RunInfoBox(*engine, title, message, seconds, event).status());
}

EfiStatus EFIAPI PopupMenu(void* hii_handle, uint16_t title_id, uint16_t help_id, void* items, uint16_t count,
                           uint16_t* selection) {
  Engine* engine;
  if (EfiStatus status = WithConsole(engine); status != 0) return status;
  if (engine->post().state < PostState::kPostWait) return ToRaw(base::kNotReady);
  if (PostServicesOverride* other = Override(*engine)) {
    return other->PopupMenu(hii_handle, title_id, help_id, items, count, selection);
  }
  return ToRaw(
      RunPostMenu(*engine, hii_handle, title_id, help_id, static_cast<ListBoxItem*>(items), count, selection).status());
}

EfiStatus EFIAPI OptionsBox(const char16_t* title, const char16_t* message, const char16_t* legend, uint32_t type,
                            uint8_t style, const uint16_t* buttons, uint16_t button_count, const void* key_filters,
                            uint16_t key_filter_count, uint8_t* result, void* key_pressed) {
  Engine* engine;
  if (EfiStatus status = WithConsole(engine); status != 0) return status;
  if (PostServicesOverride* other = Override(*engine)) {
    return other->OptionsBox(title, message, legend, type, style, buttons, button_count, key_filters, key_filter_count,
                             result, key_pressed);
  }
  OptionsBoxRequest request;
  request.title = title;
  request.message = message;
  request.legend = legend;
  request.type = type;
  request.style = style;
  request.labels = buttons;
  request.label_count = button_count;
  request.filters = static_cast<const KeyFilter*>(key_filters);
  request.filter_count = key_filter_count;
  return ToRaw(RunMessageBoxWithOptions(*engine, request, result, static_cast<KeyFilter*>(key_pressed)).status());
}

// result receives a key typed while the box is updated, as the 8-byte key record of the options box.
EfiStatus EFIAPI ProgressBox(uint8_t action, const char16_t* title, const char16_t* message, const char16_t* text,
                             uint64_t value, void** handle, uint8_t* result) {
  Engine* engine;
  if (EfiStatus status = WithConsole(engine); status != 0) return status;
  if (PostServicesOverride* other = Override(*engine)) {
    return other->ProgressBox(action, title, message, text, value, handle, result);
  }
  return ToRaw(
      RunProgressBox(*engine, action, title, message, text, value, handle, reinterpret_cast<KeyFilter*>(result))
          .status());
}

EfiStatus EFIAPI EditBox(void* hii_handle, uint16_t title_id, void* fields, uint16_t count,
                         uint8_t(EFIAPI* validate)(uint64_t, uint64_t, const char16_t*)) {
  Engine* engine;
  if (EfiStatus status = WithConsole(engine); status != 0) return status;
  if (PostServicesOverride* other = Override(*engine))
    return other->EditBox(hii_handle, title_id, fields, count, validate);
  return ToRaw(
      RunEditFieldsPopup(*engine, hii_handle, title_id, static_cast<EditFieldDefinition*>(fields), count, validate)
          .status());
}

EfiStatus EFIAPI MainStart() {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return ToRaw(base::kNotReady);
  return ToRaw(engine::MainStart(*engine));
}

EfiStatus EFIAPI ShowTextScreen() {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return ToRaw(base::kNotReady);
  return ToRaw(engine::ShowTextScreen(*engine));
}

EfiStatus EFIAPI DrawTextImage(const char16_t* text, uint64_t x, uint64_t y, uint32_t alignment, uint32_t foreground,
                               uint32_t background) {
  Engine* engine = Engine::Installed();
  if (!HasConsoleOutput()) return ToRaw(base::kNotReady);
  if (engine == nullptr) return ToRaw(base::kUnsupported);
  return ToRaw(engine::DrawTextImage(*engine, text != nullptr ? base::Ucs2Of(text) : base::Ucs2View(),
                                     static_cast<int64_t>(x), static_cast<int64_t>(y), alignment, foreground,
                                     background));
}

EfiStatus EFIAPI OnLogoRemoved() {
  if (Engine* engine = Engine::Installed()) ClearLogoStatus(*engine);
  return ToRaw(base::kSuccess);
}

}  // namespace

protocols::PostServicesProtocol PostServicesTable() {
  return {MainStart,        ShowLine,  ShowLineEx,   DrawTextImage, MessageBox,       ShowTextScreen,
          SetCursor,        GetCursor, ProgressOpen, ProgressStep,  GetState,         InfoBox,
          SetLineAttribute, PopupMenu, OptionsBox,   ProgressBox,   GetLineAttribute, EditBox};
}

protocols::LogoStatusProtocol LogoStatusTable() { return {OnLogoRemoved}; }

}  // namespace engine
