// The engine's direct drawing on the graphics output for the POST screen: logo images decoded and placed, the
// rectangle they cover captured as the boot-logo table's picture, the whole screen saved and restored around a
// prompt, and the nearest graphics mode to a wanted size. Everything does nothing without a screen.
#pragma once

#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/post/logo_geometry.h"
#include "engine/post/logo_state.h"
#include "engine/support/pool.h"

namespace engine {

class Engine;

enum class ModeChange : uint8_t { kKeep, kFitImage };

// Decodes a BMP or JPEG logo and draws it by its placement code. Returns the image's decoded size, also when it
// was not drawn because it does not fit. kUnsupported without a screen or for another format; a decoder's failure
// is returned.
base::Result<Extent> DrawLogoImage(Engine& engine, base::Bytes image, uint32_t placement, int64_t x, int64_t y,
                                   ModeChange mode);

// A BMP handed over by another driver without its size, which its file header gives: drawn at (x, y) as it is.
// kUnsupported for anything but a BMP, kBadBufferSize for a header whose file size cannot hold its own headers or
// passes kLargestHandedBmp.
inline constexpr uint32_t kLargestHandedBmp = 64u << 20;
base::Result<Extent> DrawHandedBmp(Engine& engine, const void* image, int64_t x, int64_t y);

// Copies `image` (rows of `pitch` pixels) to the screen at its placement, clipped to the screen, and adds what it
// drew to the tracked bounds while tracking is on.
base::Status BltImageAligned(Engine& engine, std::span<const uint32_t> pixels, uint32_t placement, Extent image,
                             int64_t x, int64_t y, uint64_t pitch);

// Adds a drawn rectangle to the tracked bounds.
void UpdateLogoBounds(LogoState& logo, uint64_t x, uint64_t y, uint64_t width, uint64_t height);

// The tracked rectangle as a 24-bit BMP file image in a block of at least 4 MiB of pool memory; null without a
// screen, without tracked bounds or when the screen cannot be read.
PoolPtr<uint8_t> CaptureLogoAreaAsBmp(Engine& engine);

// The whole screen while the logo is on it, to restore after a prompt; empty otherwise.
struct SavedScreen {
  base::Buffer pixels;
  Extent size;
};
base::Result<SavedScreen> CaptureGopScreen(Engine& engine);
// Puts a saved screen back; then, when the logo is off or there is no screen, the text POST screen is drawn again.
void RestoreGopScreen(Engine& engine, SavedScreen saved);

// Sets the mode nearest to `wanted` (sum of the differences; ties to the later mode), mode 0 when none answers.
base::Status SetNearestGopMode(Engine& engine, Extent wanted);
// The current resolution; 0 x 0 without a screen.
Extent GetGopResolution(Engine& engine);
// Fills the screen black.
void FillScreenBlack(Engine& engine);

// The Legacy BIOS protocol, located once and kept; this platform has none.
base::Status LocateLegacyBios(Engine& engine);

}  // namespace engine
