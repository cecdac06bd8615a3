#include "engine/post/post_screen.h"

#include "engine/boot/boot_state.h"
#include "engine/core/engine.h"
#include "engine/passwords/passwords.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/edid.h"
#include "engine/post/firmware_version.h"
#include "engine/post/logo_drawing.h"
#include "engine/post/sign_on.h"
#include "engine/post/text_image.h"
#include "engine/post/volume_files.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "protocols/console_control.h"
#include "protocols/post_services.h"
#include "uefi/device_path.h"
#include "uefi/edid.h"
#include "uefi/firmware.h"
#include "uefi/oem_badging.h"
#include "uefi/text_console.h"

namespace engine {

namespace {

constexpr uefi::Guid kEngineSettingsGuid = uefi::MakeGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
constexpr size_t kQuietBootByte = 80;
enum QuietBoot : uint8_t { kTextScreen = 0, kLogo = 1, kNativeLogo = 2 };

constexpr uefi::Guid kBoardItemControlGuid = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
constexpr size_t kKeepSetupHintByte = 7;

// The grey of the hint on the black logo screen, and where it stands: 60 pixels above the bottom, centred.
constexpr uint32_t kHintGrey = 0x00989898;
constexpr int64_t kHintRise = 60;
constexpr uint64_t kUhdWidth = 3840;
constexpr uint64_t kUhdHeight = 2160;
// A text cell of the console on the graphics screen.
constexpr uint64_t kCellWidth = 8;
constexpr uint64_t kCellHeight = 19;
constexpr uint8_t kPlainAttribute = 0x07;

base::Result<uint8_t> QuietBootSetting() {
  const VariableData settings = TRY(ReadVariableAlloc(u"QelZebSetup", kEngineSettingsGuid));
  if (settings.size <= kQuietBootByte) return base::kBadBufferSize;
  return settings.bytes[kQuietBootByte];
}

// Whether the board wants the setup hint covered: its item-control byte reads 0.
bool BoardHidesSetupHint() {
  base::Result<VariableData> control = ReadVariableAlloc(u"SIBoardItemControl", kBoardItemControlGuid);
  return control.ok() && control->size > kKeepSetupHintByte && control->bytes[kKeepSetupHintByte] == 0;
}

bool IsUhd(Extent screen) { return screen.width >= kUhdWidth || screen.height >= kUhdHeight; }

protocols::ConsoleControl* Control(Engine& engine) {
  return static_cast<protocols::ConsoleControl*>(engine.console_control());
}

void SwitchScreen(Engine& engine, protocols::ScreenMode mode) {
  if (protocols::ConsoleControl* control = Control(engine)) control->SetMode(control, mode);
}

std::optional<ScreenSize> ConsoleModeSize(uefi::SimpleTextOutput& out) {
  if (out.Mode == nullptr) return std::nullopt;
  uint64_t columns = 0;
  uint64_t rows = 0;
  if (out.QueryMode(&out, static_cast<uint64_t>(out.Mode->Mode), &columns, &rows) != 0) return std::nullopt;
  if (columns == 0 || rows == 0 || columns > UINT32_MAX || rows > UINT32_MAX) return std::nullopt;
  return ScreenSize{static_cast<uint32_t>(columns), static_cast<uint32_t>(rows)};
}

// The sign-on line: the record's first text, or the engine's version line, with the engine's own numbers. Its
// second text, the board's name, follows on a line of its own.
void PrintSignOn(Engine& engine) {
  base::Result<base::Text> format = base::kNotFound;
  base::Result<base::Text> second = base::kNotFound;
  base::Result<base::Buffer> section = ReadSignOnSection();
  if (section.ok()) {
    if (base::Result<SignOnRecord> record = ParseSignOnRecord(*section); record.ok()) {
      format = base::Text::FromAscii(record->version_format);
      if (!record->second.empty()) second = base::Text::FromAscii(record->second);
    }
  }
  if (!format.ok()) format = engine.strings().GetHiiString(engine.hii_handle(), Engine::kVersionString);
  if (!format.ok()) return;
  base::Result<base::Text> line = FormatVersionText(format->view(), kEngineVersion);
  if (!line.ok()) return;
  const uint8_t attribute = engine.post().post_text_attribute;
  engine.text().PrintPostLines(line->view(), PostPrint::kScrolling, attribute);
  if (second.ok()) engine.text().PrintPostLines(second->view(), PostPrint::kScrolling, attribute);
}

void ProgressStepOnce() {
  base::Result<protocols::PostServicesProtocol*> services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (services.ok()) (*services)->ProgressStep();
}

// Draws the 4K hint picture, or a black copy of it that covers it.
enum class UhdHint : uint8_t { kShow, kCover };
void DrawUhdHint(Engine& engine, UhdHint which) {
  base::Result<base::Buffer> hint = ReadVolumeRawFile(kUhdHintFile);
  if (!hint.ok()) return;
  if (which == UhdHint::kCover) {
    constexpr size_t kBmpHeader = 54;
    if (hint->size() < kBmpHeader) return;
    for (size_t i = kBmpHeader; i < hint->size(); ++i) (*hint)[i] = 0;
  }
  LogoState& logo = engine.logo();
  logo.native_mode = 0;
  logo.bounds_state = 1;
  (void)DrawLogoImage(engine, *hint, static_cast<uint32_t>(Placement::kBottomCentre), 0, 0, ModeChange::kFitImage);
  logo.bounds_state = 0;
}

// Draws every image of every badging protocol; returns false when one failed to draw.
bool DrawBadges(Engine& engine, bool& may_change_mode) {
  base::Result<uefi::HandleBuffer> handles = uefi::LocateHandles<uefi::OemBadging>();
  if (!handles.ok()) return true;
  bool all_drawn = true;
  for (uefi::Handle handle : handles->handles()) {
    base::Result<uefi::OemBadging*> badging = uefi::HandleProtocol<uefi::OemBadging>(handle);
    if (!badging.ok()) continue;
    for (uint32_t instance = 0;;) {
      uefi::BadgingFormat format{};
      uint8_t* data = nullptr;
      uint64_t size = 0;
      uint32_t attribute = 0;
      uint64_t x = 0;
      uint64_t y = 0;
      const uint32_t asked = instance;
      if ((*badging)->GetImage(*badging, &instance, &format, &data, &size, &attribute, &x, &y) != 0) break;
      const base::Result<Extent> drawn =
          DrawLogoImage(engine, base::AsBytes(data, data != nullptr ? size : 0), attribute, static_cast<int64_t>(x),
                        static_cast<int64_t>(y), may_change_mode ? ModeChange::kFitImage : ModeChange::kKeep);
      uefi::PoolFree(data);
      may_change_mode = false;
      if (!drawn.ok()) all_drawn = false;
      // A protocol that does not move its instance on would answer the same image forever.
      if (instance == asked) ++instance;
    }
  }
  return all_drawn;
}

}  // namespace

void InitPostScreen(Engine& engine) {
  if (base::Result<protocols::ConsoleControl*> control = uefi::LocateProtocol<protocols::ConsoleControl>();
      control.ok()) {
    engine.RecordConsoleControl(*control);
  }
  engine.InitLanguages();
  const base::Result<uint8_t> quiet = QuietBootSetting();
  engine.post().logo_active = quiet.ok() ? *quiet : 0;

  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  if (out != nullptr) {
    TextScreen& text = engine.text();
    const ScreenSize screen = text.size();
    const std::optional<ScreenSize> mode = ConsoleModeSize(*out);
    if (!mode) {
      (void)text.SetScreenSize(kFallbackScreenSize.columns, kFallbackScreenSize.rows);
    } else if (mode->columns < screen.columns && mode->rows < screen.rows) {
      text.RelayoutPostRows(mode->columns);
      (void)text.SetScreenSize(mode->columns, mode->rows);
    } else if (mode->columns > screen.columns && mode->rows > screen.rows && engine.post().logo_active == 0) {
      (void)text.SetTextModeForScreen();
    }
  }

  PrintSignOn(engine);
  // The handlers of the build, or the boot password prompt when it lists none.
  (void)engine.hooks().CallPasswordHook(engine, PostPasswordHook);

  engine.FindPrimaryGop();
  if ((engine.post().consoles_present & console_kind::kGraphicsOutput) != 0 && engine.post().logo_active != 0) {
    engine.post().state = PostState::kLogoShown;
    SwitchScreen(engine, protocols::ScreenMode::kGraphics);
    engine.hooks().Call(engine, Hook::kBootLogo, DrawBootLogo);
    engine.progress().visible = 1;
    if (engine.progress().open != 0) ProgressStepOnce();
  }

  if (out != nullptr) {
    engine.FindPrimaryGop();
    if (engine.post().logo_active == 0 || engine.screen() == nullptr) {
      FillScreenBlack(engine);
      ClearLogoStatus(engine);
      RedrawPostScreen(engine);
    }
    engine.hooks().Call(engine, Hook::kPostScreenComplete, nullptr);
  }
  const Extent screen = GetGopResolution(engine);
  DebugLine(engine.post().logo_active != 0 ? u"POST: logo shown on %dx%d\n" : u"POST: text screen on %dx%d\n",
            screen.width, screen.height);
  engine.boot().hot_keys.StartTimer(engine);
}

void RedrawPostScreen(Engine& engine) {
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  if (out == nullptr) return;
  PostGlobals& post = engine.post();
  if (post.state <= PostState::kInSetup) post.state = PostState::kTextPostScreen;

  SwitchScreen(engine, protocols::ScreenMode::kText);
  TextScreen& text = engine.text();
  const std::optional<ScreenSize> mode = ConsoleModeSize(*out);
  if (!mode) {
    (void)text.SetScreenSize(kFallbackScreenSize.columns, kFallbackScreenSize.rows);
  } else if (mode->columns > text.size().columns && mode->rows > text.size().rows) {
    (void)text.SetTextModeForScreen();
  }
  out->EnableCursor(out, 0);
  out->SetAttribute(out, kPlainAttribute);
  out->ClearScreen(out);
  text.ForgetConsole();
  if (post.state == PostState::kBootMenuRequested || post.state == PostState::kBooting) {
    ClearLogoStatus(engine);
    return;
  }

  // The badge goes on after the console's clearing, which fills the whole graphics screen: drawn before it, as the
  // text screen's cells are cleared, it would be gone at once.
  uint32_t badge_rows = 0;
  const Extent screen = GetGopResolution(engine);
  if (screen.width != 0) {
    if (base::Result<base::Buffer> badge = ReadVolumeRawFile(kTextBadgeFile); badge.ok()) {
      const ScreenSize cells = text.size();
      const uint64_t area_width = uint64_t{cells.columns} * kCellWidth;
      const uint64_t area_height = uint64_t{cells.rows} * kCellHeight;
      const int64_t x = screen.width > area_width ? static_cast<int64_t>((screen.width - area_width) / 2) : 0;
      const int64_t y = screen.height > area_height ? static_cast<int64_t>((screen.height - area_height) / 2) : 0;
      const base::Result<Extent> drawn =
          DrawLogoImage(engine, *badge, static_cast<uint32_t>(Placement::kTopLeft), x, y, ModeChange::kKeep);
      if (drawn.ok()) badge_rows = static_cast<uint32_t>((drawn->height + kCellHeight - 1) / kCellHeight);
      ClearLogoStatus(engine);
    }
  }
  out->EnableCursor(out, 0);
  text.MarkAllRowsDirty();
  text.PlacePostRegion(badge_rows);
  engine.hooks().Call(engine, Hook::kPostScreenRedrawn, nullptr);
}

base::Status ShowTextScreen(Engine& engine) {
  if (engine.post().flags.post_messages_enabled == 0 || engine.post().logo_active == 0) return base::kUnsupported;
  if (GetGopResolution(engine).width == 0) return base::kUnsupported;
  engine.post().logo_active = 0;
  FillScreenBlack(engine);
  ClearLogoStatus(engine);
  engine.text().MarkAllRowsDirty();
  engine.text().FlushScreen();
  RedrawPostScreen(engine);
  return base::kSuccess;
}

uint64_t DrawBootLogo(Engine& engine, uint64_t, uint64_t) {
  LogoState& logo = engine.logo();
  bool failed = false;
  bool may_change_mode = true;
  if (base::Result<base::Buffer> image = ReadVolumeRawFile(kBootLogoFile); image.ok()) {
    const base::Result<uint8_t> quiet = QuietBootSetting();
    Placement placement = Placement::kCentre;
    if (quiet.ok() && *quiet == kNativeLogo) {
      logo.native_mode = 1;
      SelectEdidMode(engine);
      placement = Placement::kTopCentre;
    } else {
      logo.native_mode = 0;
    }
    logo.bounds_state = 1;
    failed = !DrawLogoImage(engine, *image, static_cast<uint32_t>(placement), 0, 0, ModeChange::kFitImage).ok();
    may_change_mode = false;
  }
  if (logo.bounds_state == 0) logo.bounds_state = 1;
  if (!DrawBadges(engine, may_change_mode)) failed = true;
  logo.bounds_state = 0;

  const Extent screen = GetGopResolution(engine);
  if (!failed) {
    PoolPtr<uint8_t> picture = CaptureLogoAreaAsBmp(engine);
    if (picture && logo.native_mode != 0) {
      // The table says the logo is on screen, which it is now; the logo's leaving clears that.
      InstallBgrtTable(engine, std::move(picture), static_cast<uint32_t>(logo.bounds.left),
                       static_cast<uint32_t>(logo.bounds.top), LogoShown::kYes);
    }
    if (!IsUhd(screen)) {
      (void)DrawTextImage(engine, kSetupHint, 0, kHintRise, static_cast<uint32_t>(Placement::kBottomCentre), kHintGrey,
                          0);
    }
  }
  logo.logo_screen = screen;
  return 0;
}

uint64_t HideSetupHint(Engine& engine, uint64_t, uint64_t) {
  if (!BoardHidesSetupHint()) return 0;
  const Extent screen = GetGopResolution(engine);
  if (screen.width == 0 || IsUhd(screen)) return 0;
  constexpr char16_t kBlanks[] = u"                                                  ";
  static_assert(sizeof kBlanks / sizeof kBlanks[0] == 51);
  (void)DrawTextImage(engine, kBlanks, 0, kHintRise, static_cast<uint32_t>(Placement::kBottomCentre), kHintGrey, 0);
  return 0;
}

uint64_t ShowUhdHint(Engine& engine, uint64_t, uint64_t) {
  if (IsUhd(GetGopResolution(engine))) DrawUhdHint(engine, UhdHint::kShow);
  return 0;
}

uint64_t HideUhdHint(Engine& engine, uint64_t, uint64_t) {
  if (IsUhd(GetGopResolution(engine)) && BoardHidesSetupHint()) DrawUhdHint(engine, UhdHint::kCover);
  return 0;
}

void SelectEdidMode(Engine& engine) {
  base::Result<uefi::HandleBuffer> handles = uefi::LocateHandles<uefi::GraphicsOutput>();
  if (!handles.ok()) return;
  uefi::Handle found = nullptr;
  for (uefi::Handle handle : handles->handles()) {
    if (uefi::HandleProtocol<uefi::DevicePathNode>(handle).ok()) {
      found = handle;
      break;
    }
  }
  if (found == nullptr) return;
  base::Result<uefi::GraphicsOutput*> screen = uefi::HandleProtocol<uefi::GraphicsOutput>(found);
  if (!screen.ok() || (*screen)->Mode == nullptr) return;

  Extent native;
  if (base::Result<uefi::EdidDiscovered*> edid = uefi::HandleProtocol<uefi::EdidDiscovered>(found); edid.ok()) {
    const base::Result<uint8_t> quiet = QuietBootSetting();
    if (!quiet.ok() || *quiet != kNativeLogo) {
      FillScreenBlack(engine);
      return;
    }
    // A record shorter than one EDID block names no native size.
    if ((*edid)->Edid != nullptr) {
      const base::Result<Extent> size = EdidNativeSize(base::AsBytes((*edid)->Edid, (*edid)->SizeOfEdid));
      if (size.ok()) native = *size;
    }
  }

  uefi::GraphicsOutput& gop = **screen;
  ModeChoice choice;
  for (uint32_t mode = 0; mode < gop.Mode->MaxMode; ++mode) {
    uint64_t info_size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    if (gop.QueryMode(&gop, mode, &info_size, &info) != 0 || info == nullptr) continue;
    choice.Consider(mode, {info->HorizontalResolution, info->VerticalResolution}, native);
    uefi::PoolFree(info);
  }
  const uint32_t chosen = choice.Chosen(native);
  if (chosen == ModeChoice::kNone) return;
  gop.SetMode(&gop, chosen);
  FillScreenBlack(engine);
}

uint64_t SelectEdidModeHandler(Engine& engine, uint64_t, uint64_t) {
  SelectEdidMode(engine);
  return 0;
}

}  // namespace engine
