#include "engine/post/logo_drawing.h"

#include <cstring>

#include "codecs/bmp.h"
#include "codecs/jpeg.h"
#include "engine/boot/boot_state.h"
#include "engine/core/engine.h"
#include "engine/post/bmp_capture.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/image_scale.h"
#include "engine/post/post_screen.h"
#include "protocols/console_control.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/legacy_bios.h"

namespace engine {

namespace {

// The BGRT picture's block is at least this large, as operating systems expect of it.
constexpr uint64_t kLogoCaptureBlock = 0x400000;

uefi::GraphicsOutput* Screen(Engine& engine) {
  engine.FindPrimaryGop();
  uefi::GraphicsOutput* screen = engine.screen();
  if (screen == nullptr || screen->Mode == nullptr || screen->Mode->Info == nullptr) return nullptr;
  return screen;
}

Extent ResolutionOf(const uefi::GraphicsOutput& screen) {
  return {screen.Mode->Info->HorizontalResolution, screen.Mode->Info->VerticalResolution};
}

base::Result<codecs::Picture> Decode(base::Bytes image) {
  if (image.size() >= 2 && image[0] == 'B' && image[1] == 'M') return codecs::DecodeBmp(image);
  if (image.size() >= 2 && image[0] == 0xFF && image[1] == 0xD8) return codecs::DecodeJpegLogo(image);
  return base::kUnsupported;
}

std::span<const uint32_t> PixelsOf(const base::Buffer& buffer) {
  return {reinterpret_cast<const uint32_t*>(buffer.data()), buffer.size() / sizeof(uint32_t)};
}

}  // namespace

base::Result<Extent> DrawLogoImage(Engine& engine, base::Bytes image, uint32_t placement, int64_t x, int64_t y,
                                   ModeChange mode) {
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen == nullptr) return base::kUnsupported;
  const codecs::Picture picture = TRY(Decode(image));
  const Extent size{picture.width, picture.height};
  LogoState& logo = engine.logo();

  Extent resolution = ResolutionOf(*screen);
  if (mode == ModeChange::kFitImage && logo.native_mode == 0 &&
      (size.width > resolution.width || size.height > resolution.height)) {
    SetNearestGopMode(engine, size);
    resolution = ResolutionOf(*screen);
  }
  // The boot phase puts this mode back before it starts an image.
  engine.boot().logo_width = static_cast<uint32_t>(resolution.width);
  engine.boot().logo_height = static_cast<uint32_t>(resolution.height);

  if (logo.bounds_state != 0 && logo.native_mode != 0) {
    const Extent box = ScaledLogoBox(resolution, size);
    // A picture scaled to nothing in either direction is not drawn at all.
    if (box.width == 0 || box.height == 0) return size;
    if (placement == static_cast<uint32_t>(Placement::kTopCentre)) y = GoldenSectionTop(resolution.height, box.height);
    base::Result<base::Buffer> scaled = base::Buffer::Allocate(box.width * box.height * sizeof(uint32_t));
    if (scaled.ok()) {
      std::memset(scaled->data(), 0, scaled->size());
      auto* out = reinterpret_cast<uint32_t*>(scaled->data());
      ScaleImageBilinear(PixelsOf(picture.pixels), picture.width, picture.height,
                         std::span<uint32_t>(out, box.width * box.height), static_cast<uint32_t>(box.width),
                         static_cast<uint32_t>(box.height));
      TRY(BltImageAligned(engine, PixelsOf(*scaled), placement, box, x, y, box.width));
      return size;
    }
  } else if (size.width > resolution.width || size.height > resolution.height) {
    return size;  // too large for a screen that may not change its mode
  }
  TRY(BltImageAligned(engine, PixelsOf(picture.pixels), placement, size, x, y, size.width));
  return size;
}

base::Result<Extent> DrawHandedBmp(Engine& engine, const void* image, int64_t x, int64_t y) {
  if (image == nullptr) return base::kInvalidParameter;
  const auto* bytes = static_cast<const uint8_t*>(image);
  if (bytes[0] != 'B' || bytes[1] != 'M') return base::kUnsupported;
  uint32_t size = 0;
  std::memcpy(&size, bytes + 2, sizeof size);
  if (size < kBmpHeaderSize || size > kLargestHandedBmp) return base::kBadBufferSize;
  // Placement codes past the known ones draw at the given position.
  constexpr uint32_t kAtPosition = 9;
  return DrawLogoImage(engine, base::AsBytes(image, size), kAtPosition, x, y, ModeChange::kKeep);
}

base::Status BltImageAligned(Engine& engine, std::span<const uint32_t> pixels, uint32_t placement, Extent image,
                             int64_t x, int64_t y, uint64_t pitch) {
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen == nullptr) return base::kUnsupported;
  if (pitch < image.width || pixels.size() < pitch * image.height) return base::kInvalidParameter;
  const Extent resolution = ResolutionOf(*screen);
  const Point at = PlaceImage(placement, resolution, image, x, y);
  const Blit blit = ClipToScreen(at, image, resolution);
  if (blit.width == 0 || blit.height == 0) return base::kSuccess;
  LogoState& logo = engine.logo();
  logo.last_offset = {static_cast<int64_t>(blit.destination_x), static_cast<int64_t>(blit.destination_y)};
  if (logo.bounds_state != 0) {
    UpdateLogoBounds(logo, blit.destination_x, blit.destination_y, blit.width, blit.height);
  }
  // The firmware reads the buffer only; its declaration lacks the const.
  auto* buffer = const_cast<uefi::BltPixel*>(reinterpret_cast<const uefi::BltPixel*>(pixels.data()));
  return uefi::ToStatus(screen->Blt(screen, buffer, uefi::BltOperation::kBufferToVideo, blit.source_x, blit.source_y,
                                    blit.destination_x, blit.destination_y, blit.width, blit.height,
                                    pitch * sizeof(uint32_t)));
}

void UpdateLogoBounds(LogoState& logo, uint64_t x, uint64_t y, uint64_t width, uint64_t height) {
  LogoBounds& bounds = logo.bounds;
  if (logo.bounds_state <= 1) {
    bounds = {x, y, x + width, y + height};
  } else {
    if (x < bounds.left) bounds.left = x;
    if (y < bounds.top) bounds.top = y;
    if (x + width > bounds.right) bounds.right = x + width;
    if (y + height > bounds.bottom) bounds.bottom = y + height;
  }
  if (logo.bounds_state < UINT8_MAX) ++logo.bounds_state;
}

PoolPtr<uint8_t> CaptureLogoAreaAsBmp(Engine& engine) {
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen == nullptr) return nullptr;
  const LogoBounds bounds = engine.logo().bounds;
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return nullptr;
  const uint64_t width = bounds.right - bounds.left;
  const uint64_t height = bounds.bottom - bounds.top;
  if (width > UINT32_MAX || height > UINT32_MAX) return nullptr;
  base::Result<uint64_t> file_size = BmpFileSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!file_size.ok()) return nullptr;
  base::Result<base::Buffer> pixels = base::Buffer::Allocate(width * height * sizeof(uint32_t));
  if (!pixels.ok()) return nullptr;
  if (screen->Blt(screen, reinterpret_cast<uefi::BltPixel*>(pixels->data()), uefi::BltOperation::kVideoToBltBuffer,
                  bounds.left, bounds.top, 0, 0, width, height, width * sizeof(uint32_t)) != 0) {
    return nullptr;
  }
  const uint64_t block = *file_size > kLogoCaptureBlock ? *file_size : kLogoCaptureBlock;
  PoolPtr<uint8_t> file(static_cast<uint8_t*>(AllocZeroPool(block)));
  if (!file) return nullptr;
  if (!EncodeBmp24(PixelsOf(*pixels), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                   base::MutableBytes(file.get(), block))
           .ok()) {
    return nullptr;
  }
  return file;
}

base::Result<SavedScreen> CaptureGopScreen(Engine& engine) {
  if (engine.post().logo_active == 0) return base::kNotReady;
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen == nullptr) return base::kUnsupported;
  SavedScreen saved;
  saved.size = ResolutionOf(*screen);
  saved.pixels = TRY(base::Buffer::Allocate(saved.size.width * saved.size.height * sizeof(uint32_t)));
  TRY(base::Check(uefi::ToStatus(screen->Blt(screen, reinterpret_cast<uefi::BltPixel*>(saved.pixels.data()),
                                             uefi::BltOperation::kVideoToBltBuffer, 0, 0, 0, 0, saved.size.width,
                                             saved.size.height, saved.size.width * sizeof(uint32_t)))));
  return saved;
}

void RestoreGopScreen(Engine& engine, SavedScreen saved) {
  if (saved.pixels.empty()) return;
  if (auto* control = static_cast<protocols::ConsoleControl*>(engine.console_control())) {
    control->SetMode(control, protocols::ScreenMode::kGraphics);
  }
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen != nullptr && saved.size.width != 0 && saved.size.height != 0) {
    const Extent now = ResolutionOf(*screen);
    if (now.width != saved.size.width || now.height != saved.size.height) SetNearestGopMode(engine, saved.size);
    if (saved.pixels.size() >= saved.size.width * saved.size.height * sizeof(uint32_t)) {
      screen->Blt(screen, reinterpret_cast<uefi::BltPixel*>(saved.pixels.data()), uefi::BltOperation::kBufferToVideo, 0,
                  0, 0, 0, saved.size.width, saved.size.height, saved.size.width * sizeof(uint32_t));
    }
  }
  if (uefi::Fw().system->ConOut != nullptr && (engine.post().logo_active == 0 || screen == nullptr)) {
    engine.text().ClearTextScreen();
    (void)TextScreen::ClearGopScreen();
    ClearLogoStatus(engine);
    RedrawPostScreen(engine);
  }
}

base::Status SetNearestGopMode(Engine& engine, Extent wanted) {
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen == nullptr) return base::kUnsupported;
  uint32_t chosen = 0;
  bool found = false;
  uint64_t best = 0;
  for (uint32_t mode = 0; mode < screen->Mode->MaxMode; ++mode) {
    uint64_t info_size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    if (screen->QueryMode(screen, mode, &info_size, &info) != 0 || info == nullptr) continue;
    const Extent size{info->HorizontalResolution, info->VerticalResolution};
    uefi::PoolFree(info);
    if (info_size == 0) continue;
    const uint64_t across = size.width > wanted.width ? size.width - wanted.width : wanted.width - size.width;
    const uint64_t down = size.height > wanted.height ? size.height - wanted.height : wanted.height - size.height;
    if (!found || across + down <= best) {
      chosen = mode;
      best = across + down;
      found = true;
    }
  }
  screen->SetMode(screen, chosen);
  return base::kSuccess;
}

Extent GetGopResolution(Engine& engine) {
  uefi::GraphicsOutput* screen = Screen(engine);
  return screen != nullptr ? ResolutionOf(*screen) : Extent{};
}

void FillScreenBlack(Engine& engine) {
  uefi::GraphicsOutput* screen = Screen(engine);
  if (screen == nullptr) return;
  const Extent size = ResolutionOf(*screen);
  uefi::BltPixel black{0, 0, 0, 0};
  screen->Blt(screen, &black, uefi::BltOperation::kVideoFill, 0, 0, 0, 0, size.width, size.height, 0);
}

base::Status LocateLegacyBios(Engine& engine) {
  LogoState& logo = engine.logo();
  if (logo.legacy_bios != nullptr) return base::kSuccess;
  base::Result<uefi::LegacyBios*> found = uefi::LocateProtocol<uefi::LegacyBios>();
  logo.legacy_bios = found.ok() ? *found : nullptr;
  return found.status();
}

}  // namespace engine
