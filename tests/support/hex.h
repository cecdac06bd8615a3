// Byte strings for tests, written as hex with optional spaces: Hex("01000000 0400 4100").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "tests/support/status_printer.h"

namespace test {

using ByteVector = std::vector<uint8_t>;

// Aborts the test program on a character that is neither a hex digit nor a space: a typo in a table must not
// quietly become a shorter record.
ByteVector Hex(std::string_view text);

// The bytes of a UCS-2 literal, little-endian, with the terminator when asked for.
enum class Terminator { kWith, kWithout };
ByteVector Ucs2Bytes(std::u16string_view text, Terminator terminator = Terminator::kWith);

inline base::Bytes AsSpan(const ByteVector& bytes) { return base::Bytes(bytes.data(), bytes.size()); }

}  // namespace test
