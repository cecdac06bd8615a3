// The font files that a board carries for the graphical setup, each a raw file of a firmware volume holding one
// TrueType font. Together they cover the nine languages: the two Latin faces also hold Greek and Cyrillic, the
// third the Chinese, Japanese and Korean characters.
#pragma once

#include "uefi/guid.h"

namespace protocols {

inline constexpr uefi::Guid kFontFileSansRegular = uefi::MakeGuid("9B5A3C71-2E4D-4F86-A0B3-6C1D8E2F4A57");
inline constexpr uefi::Guid kFontFileSansBold = uefi::MakeGuid("9B5A3C72-2E4D-4F86-A0B3-6C1D8E2F4A57");
inline constexpr uefi::Guid kFontFileCjk = uefi::MakeGuid("9B5A3C73-2E4D-4F86-A0B3-6C1D8E2F4A57");
inline constexpr uefi::Guid kBoardFontFiles[] = {kFontFileSansRegular, kFontFileSansBold, kFontFileCjk};

}  // namespace protocols
