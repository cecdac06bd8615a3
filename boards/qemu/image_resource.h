// The board's ImageResourceProtocol: its pictures (PNG, rendered from the SVGs of resources/pictures at build time)
// by package GUID and 16-bit id. An id names one picture across all packages, so that a caller that looks an id up
// in the first package it thinks of still finds the one picture.
#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace board {

struct BoardPicture {
  uefi::Guid package;
  uint16_t id;
  base::Bytes data;
};

// The package of the pictures that only the board's own programs use.
inline constexpr uefi::Guid kBoardPicturePackage = uefi::MakeGuid("5D7C2F61-3E0A-4B8F-9A41-7C2B6E9D0F13");
inline constexpr uint16_t kPictureChip = 3001;
inline constexpr uint16_t kPictureFan = 3002;

bool IdsUniqueAcrossPackages(std::span<const BoardPicture> pictures);
// The picture of that package and id; null when there is none.
const BoardPicture* FindPicture(std::span<const BoardPicture> pictures, const uefi::Guid& package, uint16_t id);

class ImageResourceDevice {
 public:
  // The pictures stay where they are; kInvalidParameter when two share an id.
  static base::Result<void> Install(std::span<const BoardPicture> pictures);
  static void Uninstall();
};

}  // namespace board
