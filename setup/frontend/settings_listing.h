// The readable listing of the current settings that the user profile page writes (Ctrl+F2): one line
// "prompt [value]" for each one-of, checkbox, numeric and string question of the main formset's pages that is shown
// or greyed out, in the engine's order.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "uefi/types.h"

namespace engine {
class Engine;
}

namespace setup {

std::vector<std::u16string> ListSettings(engine::Engine& engine);

// The file's text, UTF-16LE: the byte order mark, the time stamp line "[yyyy/mm/dd hh:mm:ss]" and the lines, each
// ended by CR LF; no terminator.
std::u16string SettingsText(const uefi::Time& now, std::span<const std::u16string> lines);

}  // namespace setup
