// The look that every dialog of the graphical setup shares: the dimmed screen behind it, the band that holds it,
// its texts and its buttons. These values move into the one theme file of the setup pages once it exists.
#pragma once

#include <cstdint>

namespace setup::dialog_look {

inline constexpr uint32_t kDimColor = 0xFF000000;
inline constexpr uint8_t kDimOpacity = 70;
inline constexpr uint32_t kBandColor = 0xFF2B2C2D;
inline constexpr uint32_t kTextColor = 0xFFFFFFFF;
inline constexpr uint32_t kRuleColor = 0xFF777777;
inline constexpr uint32_t kTrackColor = 0xFF3C3D3F;  // the empty part of a progress bar
// Focus and hover: text in full cyan, the frame in cyan at 80 % opacity and a faint cyan fill behind the text.
inline constexpr uint32_t kAccentText = 0xFF1CECFE;
inline constexpr uint32_t kAccentFrame = 0xCC1CECFE;
inline constexpr uint32_t kAccentFill = 0x331CECFE;
inline constexpr uint32_t kButtonFill = 0x00000000;
inline constexpr uint32_t kDisabled = 0xFF727271;
inline constexpr uint32_t kTitleSize = 18;
inline constexpr uint32_t kMessageSize = 14;
inline constexpr uint32_t kButtonTextSize = 16;

}  // namespace setup::dialog_look
