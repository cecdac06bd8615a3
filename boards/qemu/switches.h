// The board's switches, given as `--board KEY=VALUE` to the launch script, which passes them on the launcher's
// command line as words separated by spaces. They select optional devices, boot modes and faults.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace board {

struct Switch {
  std::u16string_view key;
  std::u16string_view value;
};

class Switches {
 public:
  static constexpr size_t kMostSwitches = 32;
  static constexpr size_t kLongestLine = 1024;

  // Reads the launcher's load options (UCS-2, size in bytes, NUL-terminated or not). Words without '=' and words
  // past kMostSwitches are counted in ignored().
  static void Parse(const void* options, size_t size);

  static std::optional<std::u16string_view> Find(std::u16string_view key);
  static size_t count();
  static const Switch& at(size_t index);
  static size_t ignored();
};

}  // namespace board
