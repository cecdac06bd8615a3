// Configuration strings in the HII syntax ("GUID=...&NAME=...&PATH=...&OFFSET=...&WIDTH=...&VALUE=...").
#pragma once

#include <cstddef>
#include <span>

namespace engine {

// Removes every "&VALUE=..." part, up to the next '&' or the end, so that a configuration response becomes a
// request. Works in place on the text up to its terminator (or the end of the span); returns the new length.
size_t StripConfigValues(std::span<char16_t> text);

}  // namespace engine
