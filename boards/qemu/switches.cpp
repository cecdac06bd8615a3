#include "boards/qemu/switches.h"

#include <cstring>

namespace board {
namespace {

char16_t line[Switches::kLongestLine];
Switch parsed[Switches::kMostSwitches];
size_t parsed_count = 0;
size_t ignored_count = 0;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

void Switches::Parse(const void* options, size_t size) {
  parsed_count = 0;
  ignored_count = 0;
  size_t length = options == nullptr ? 0 : size / sizeof(char16_t);
  if (length > kLongestLine) {
    length = kLongestLine;
    ++ignored_count;  // the rest of an over-long line is dropped
  }
  if (length != 0) std::memcpy(line, options, length * sizeof(char16_t));
  const std::u16string_view all(line, length);
  const std::u16string_view text = all.substr(0, all.find(u'\0'));

  size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && IsSpace(text[position])) ++position;
    size_t end = position;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    if (end == position) break;
    const std::u16string_view word = text.substr(position, end - position);
    position = end;
    const size_t equals = word.find(u'=');
    if (equals == 0 || equals == std::u16string_view::npos || parsed_count == kMostSwitches) {
      ++ignored_count;
      continue;
    }
    parsed[parsed_count++] = {word.substr(0, equals), word.substr(equals + 1)};
  }
}

std::optional<std::u16string_view> Switches::Find(std::u16string_view key) {
  // The last one given wins, as on any command line.
  for (size_t i = parsed_count; i > 0; --i) {
    if (parsed[i - 1].key == key) return parsed[i - 1].value;
  }
  return std::nullopt;
}

size_t Switches::count() { return parsed_count; }
const Switch& Switches::at(size_t index) { return parsed[index]; }
size_t Switches::ignored() { return ignored_count; }

}  // namespace board
