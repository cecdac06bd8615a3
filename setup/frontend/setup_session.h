// One visit to the graphical setup: everything made when setup is entered and torn down when it is left, owned by
// one object. The toolkit's session (application, display manager, root views, pointer router, focus, timers), the
// fonts, the image cache, the key map and pointer input, the page display and the setup pages all live here, so
// that setup can be entered and left any number of times in one boot and leave nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "gui/graphics/font.h"
#include "gui/graphics/image_decoder.h"
#include "gui/runtime/clock.h"
#include "gui/runtime/device_input.h"
#include "gui/runtime/file_port.h"
#include "gui/runtime/firmware_images.h"
#include "gui/runtime/font_table.h"
#include "gui/runtime/gui_session.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/widget_env.h"
#include "protocols/pointer_device.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/session_items.h"
#include "setup/frontend/setup_dialogs.h"
#include "setup/frontend/setup_pages.h"
#include "setup/frontend/style_table.h"
#include "setup/frontend/widget_factory.h"
#include "uefi/graphics_output.h"

namespace engine {
class Engine;
}

namespace setup {

// The devices that the launch found and prepared for the visit.
struct LaunchDevices {
  uefi::GraphicsOutput* gop = nullptr;
  protocols::PointerDevice* pointer = nullptr;
  uint32_t width = 1024;
  uint32_t height = 768;
};

// The raw files of the firmware volumes: fonts and pictures.
class VolumeFiles final : public gui::FirmwareFileReader {
 public:
  base::Result<base::Buffer> ReadRawSection(const uefi::Guid& file) override;
};

// The board's three font files in the font host: the two Latin faces by their file GUIDs (which are also their
// font ids), the third as the fallback for the characters they lack. A missing or refused file is passed over.
class SetupFonts {
 public:
  SetupFonts() = default;
  ~SetupFonts();
  SetupFonts(const SetupFonts&) = delete;
  SetupFonts& operator=(const SetupFonts&) = delete;

  void Load(gui::FirmwareFileReader& volume);
  size_t loaded() const { return loaded_; }

 private:
  gui::FontHost host_;
  gui::FontTable table_;
  size_t loaded_ = 0;
};

// The engine's key-to-action mapping (hook 0xFFFF0007) as the toolkit's key map.
class EngineKeys final : public gui::KeyMap {
 public:
  explicit EngineKeys(engine::Engine& engine) : engine_(engine) {}
  uint8_t ActionFor(const gui::KeyRecord& key) override;
  // The action of the key read last, until the frame after it is drawn.
  std::optional<uint8_t> pending;

 private:
  engine::Engine& engine_;
};

class SetupSession final : private gui::LoopDuties, private gui::WidgetHost {
 public:
  static base::Result<std::unique_ptr<SetupSession>> Create(engine::Engine& engine, const LaunchDevices& devices);
  ~SetupSession() override;
  SetupSession(const SetupSession&) = delete;
  SetupSession& operator=(const SetupSession&) = delete;

  // The visit that runs now; null between visits. Handlers that carry no context reach the visit here.
  static SetupSession* Current();

  // Starts the setup pages and runs the main loop until something ends it. An error when the pages could not be
  // started: nothing ran, and the caller goes back to the boot phase.
  base::Status Run();
  // Ends the main loop after the current pass.
  void Quit();

  engine::Engine& engine() { return engine_; }
  gui::GuiSession& gui() { return *gui_; }
  PageDisplay& display() { return *display_; }
  SetupPages& pages() { return *pages_; }
  SessionItems& items() { return *items_; }
  DialogSession& dialogs() { return dialogs_->dialogs(); }
  gui::ImageCache& images() { return images_; }
  const WidgetFactoryContext& factory() const { return factory_; }
  ScaleFactors scale() const { return scale_; }
  protocols::PointerDevice* pointer() const { return devices_.pointer; }
  uint32_t width() const { return devices_.width; }
  uint32_t height() const { return devices_.height; }
  size_t fonts_loaded() const { return fonts_.loaded(); }

 private:
  SetupSession(engine::Engine& engine, const LaunchDevices& devices);
  base::Status Start();
  // gui::WidgetHost
  float ScaleX() const override { return scale_.x; }
  float ScaleY() const override { return scale_.y; }
  void SetTimedRefreshAllowed(bool allowed) override;
  uint32_t ItemKindOf(uint64_t context) override;
  // gui::LoopDuties
  void RunPendingPageSwitch() override;
  void DrainFormUpdates() override;

  engine::Engine& engine_;
  LaunchDevices devices_;
  ScaleFactors scale_;
  // The fonts and pictures outlive the views that draw with them: they are declared before the toolkit's session.
  VolumeFiles volume_;
  SetupFonts fonts_;
  gui::FilePort files_{{}};
  gui::FirmwareImageSources sources_{files_, &volume_};
  gui::ImageDecoders decoders_;
  gui::ImageCache images_{decoders_, sources_};
  gui::TscClock clock_;
  EngineKeys keys_;
  gui::ConsoleKeys console_;
  gui::DevicePointer pointer_;
  WidgetFactoryContext factory_;
  std::unique_ptr<gui::GuiSession> gui_;
  std::unique_ptr<SessionItems> items_;
  std::unique_ptr<PageDisplay> display_;
  std::unique_ptr<SetupPages> pages_;
  std::unique_ptr<SetupDialogs> dialogs_;
  // Passes since the last key was read: its pixels are on the screen at the end of the pass after it.
  uint32_t passes_since_key_ = 0;
  bool first_frame_seen_ = false;
};

}  // namespace setup
