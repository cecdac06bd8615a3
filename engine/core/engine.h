// The setup engine: one object for the life of the driver. It owns the form tables, the variable caches, the POST
// state and the consoles it has seen, and publishes the POST services.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "engine/boot/boot_choices.h"
#include "engine/boot/boot_state.h"
#include "engine/core/post_state.h"
#include "engine/driver_health/driver_health.h"
#include "engine/forms/callback_state.h"
#include "engine/forms/form_tables.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/hooks/hook_table.h"
#include "engine/objects/shared_action_source.h"
#include "engine/platform/platform_handlers.h"
#include "engine/popups/popup_state.h"
#include "engine/post/logo_state.h"
#include "engine/strings/hii_strings.h"
#include "engine/strings/language_list.h"
#include "engine/text/text_screen.h"
#include "engine/variables/variable_cache.h"
#include "protocols/post_services.h"
#include "protocols/post_services_override.h"
#include "resources/strings/string_ids.h"
#include "uefi/form_browser.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/system_table.h"

namespace engine {

class CacheLinks;
class CallbackLinks;
class QuestionCallbacks;
class EngineForms;
class SaveActions;
class SaveLinks;
class SetupFrontEnd;

// One console protocol that the engine watches for.
struct ConsoleWatch {
  const uefi::Guid* protocol;
  uint32_t kind;
  bool needs_device_path;
  uefi::Handle handle = nullptr;
  uefi::Event event = nullptr;
  void* registration = nullptr;
  void* interface = nullptr;
};

class Engine {
 public:
  // The engine's string ids of the title and version line in the setup title record.
  static constexpr uint16_t kTitleString = strings::kSetupTitle;
  static constexpr uint16_t kVersionString = strings::kVersionLine;

  // Brings the engine up: registers its strings, loads its setup data and caches, installs its protocols and
  // watches the consoles. On failure nothing stays installed and nothing points into the driver.
  static base::Result<std::unique_ptr<Engine>> Start(const HookTable& hooks, uefi::Handle image);
  ~Engine();

  // Releases the engine's state in mid-life; the caches and tables can be built again afterwards.
  base::Status Unload(base::Status status);

  // The engine whose protocols are installed; the POST services' members, which carry no context, reach it here.
  static Engine* Installed();

  const HookTable& hooks() const { return hooks_; }
  PostGlobals& post() { return post_; }
  ProgressBar& progress() { return progress_; }
  FormTables& tables() { return *tables_; }
  bool has_tables() const { return tables_.has_value(); }
  VariableCaches& variables() { return *variables_; }
  // The forms engine over the tables: rebuild, expressions and conditions.
  EngineForms& forms() { return *forms_; }
  uefi::HiiHandle hii_handle() const { return hii_handle_; }
  uefi::GraphicsOutput* screen() const { return screen_; }
  void* console_control() const { return console_control_; }
  void RecordConsoleControl(void* control) { console_control_ = control; }
  LogoState& logo() { return logo_; }
  TextScreen& text() { return text_; }
  HiiStrings& strings() { return strings_; }
  SharedPostData& shared() { return shared_; }
  SharedActionSource& shared_actions() { return shared_actions_; }
  CallbackState& callbacks() { return callbacks_; }
  BootState& boot() { return boot_; }
  uefi::Handle image() const { return image_; }
  SaveActions& saves() { return *saves_; }
  QuestionCallbacks& questions() { return *questions_; }
  PopupState& popups() { return popups_; }
  BootChoices& choices() { return choices_; }
  HddSecurityState& hdd() { return hdd_; }
  DriverHealthState& health() { return health_; }
  PlatformState& platform() { return platform_; }

  // The languages that setup offers, built on first use. InitLanguages builds the list again from the variables
  // and points the shared POST data at it; the POST screen and the boot phase call it as they start.
  EngineLanguageList& languages();
  void InitLanguages();

  // The outside override of the POST services when one is present, handed the engine's current data first.
  base::Result<protocols::PostServicesOverride*> GetPostOverride();

  // The hidden (modal) flag of a page; false before the setup data is loaded.
  bool IsPageHidden(uint32_t index) const { return tables_.has_value() && tables_->IsPageHidden(index); }

  // Sets the engine's screen to the graphics output of a handle that has a device path.
  void FindPrimaryGop();

  // The graphical setup that EnterSetup runs; null: none is part of this build.
  SetupFrontEnd* front_end() const { return front_end_; }
  void set_front_end(SetupFrontEnd* front_end) { front_end_ = front_end; }

 private:
  Engine(const HookTable& hooks, uefi::Handle image);

  base::Status RegisterPackageList();
  void RemovePackageList();
  base::Status InstallProtocols();
  base::Status WatchConsoleProtocols();
  void StopWatchingConsoles();
  void UninstallProtocols();
  static void EFIAPI OnConsoleProtocol(uefi::Event event, void* context);
  static void EFIAPI OnGraphicsOutput(uefi::Event event, void* context);
  void RecordConsole(ConsoleWatch& watch);
  void RecordInstalledConsole(ConsoleWatch& watch);
  bool RecordHandle(ConsoleWatch& watch, uefi::Handle handle);

  const HookTable& hooks_;
  uefi::Handle image_;
  PostGlobals post_;
  ProgressBar progress_;
  SharedPostData shared_;
  HiiStrings strings_;
  EngineLanguageList languages_;
  TextScreen text_{&strings_};  // measures characters by their HII font glyphs
  protocols::PostServicesOverride* override_ = nullptr;
  std::optional<FormTables> tables_;
  std::unique_ptr<CacheLinks> links_;
  std::unique_ptr<VariableCaches> variables_;
  std::unique_ptr<EngineForms> forms_;
  std::unique_ptr<SaveLinks> save_links_;
  std::unique_ptr<CallbackLinks> callback_links_;
  std::unique_ptr<QuestionCallbacks> questions_;
  std::unique_ptr<SaveActions> saves_;
  uefi::HiiHandle hii_handle_ = nullptr;
  uefi::GraphicsOutput* screen_ = nullptr;
  void* console_control_ = nullptr;
  SetupFrontEnd* front_end_ = nullptr;
  LogoState logo_;

  ConsoleWatch consoles_[5];
  uefi::Event gop_event_ = nullptr;
  void* gop_registration_ = nullptr;

  protocols::PostServicesProtocol post_services_{};
  protocols::LogoStatusProtocol logo_status_{};
  uefi::FormBrowser2 form_browser_{};
  uefi::Handle protocol_handle_ = nullptr;
  SharedActionSource shared_actions_;  // the message-box loops' input while a worker holds it
  CallbackState callbacks_;
  BootChoices choices_{*this};
  BootState boot_;
  HddSecurityState hdd_;
  DriverHealthState health_;
  PlatformState platform_;
  PopupState popups_;  // goes before the text screen: its boxes put back what they cover
};

}  // namespace engine
