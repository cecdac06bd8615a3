// The parts of HII configuration strings that the board's forms driver reads: which store a request or a
// configuration names (GUID= in its header), and the name/value fields behind the header's PATH=. Strings come from
// Config Routing on behalf of any caller, so every read stays inside the text and fails rather than guesses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "uefi/guid.h"

namespace board {

// True when the string's header starts "GUID=" with the 32 hex digits of the GUID's bytes in memory order.
bool NamesStore(std::u16string_view config, const uefi::Guid& guid);

// The text behind the header (from the '&' after PATH='s digits), or nothing when there is no PATH=.
std::optional<std::u16string_view> FieldsBehindHeader(std::u16string_view config);

// Walks the '&'-separated fields behind a header: each field's name and, for NAME=VALUE, its text.
class FieldWalk {
 public:
  explicit FieldWalk(std::u16string_view fields) : rest_(fields) {}
  struct Field {
    std::u16string_view name;
    std::optional<std::u16string_view> value;
  };
  std::optional<Field> Next();

 private:
  std::u16string_view rest_;
};

// A name/value field's value: at most 16 hex digits, the last one the least significant.
std::optional<uint64_t> HexNumber(std::u16string_view digits);

}  // namespace board
