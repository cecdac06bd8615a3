// Configuration strings in the HII syntax ("GUID=...&NAME=...&PATH=...&OFFSET=...&WIDTH=...&VALUE=..."): how the
// engine asks Config Routing or a driver's Config Access for a byte range of a variable that is not its own, and
// how it reads the answer. The answer is outside data, so every decoder stays inside the text it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "uefi/guid.h"

namespace engine {

// A buffer store answers OFFSET/WIDTH/VALUE blocks; a name/value store answers "&NAME=value" pairs.
enum class StoreKind : uint8_t { kBuffer, kNameValue };

// Removes every "&VALUE=..." part, up to the next '&' or the end, so that a configuration response becomes a
// request. Works in place on the text up to its terminator (or the end of the span); returns the new length.
size_t StripConfigValues(std::span<char16_t> text);

// "GUID=" and the GUID's 16 bytes in memory order (32 lower-case digits), "&NAME=" and four lower-case digits per
// character of the name, "&PATH=" and the device path's bytes in memory order, two lower-case digits each.
base::Result<base::Text> BuildConfigHeader(const uefi::Guid& guid, base::Ucs2View name, base::Bytes device_path);

// Requests: the header, then "&OFFSET=%x&WIDTH=%x" (lower case, no leading zeros) for a buffer store, or "&" and
// the name for a name/value store.
base::Result<base::Text> BufferRequest(base::Ucs2View header, uint32_t offset, uint32_t width);
base::Result<base::Text> NameValueRequest(base::Ucs2View header, base::Ucs2View name);

// Responses that write `value` from offset 0: the header, "&OFFSET=0&WIDTH=%x&VALUE=" and the value as a number
// (last byte first, upper case); or "&", the name, "=", the value as ValueToHexText writes it, and "&".
base::Result<base::Text> BufferResponse(base::Ucs2View header, base::Bytes value);
base::Result<base::Text> NameValueResponse(base::Ucs2View header, base::Ucs2View name, base::Bytes value);

// "GUID=" at the start, then "&NAME=", "&PATH=" and, for a buffer store, "&OFFSET=", "&WIDTH=" and "&VALUE=", each
// after the one before. kNotFound when one is missing.
base::Status ValidateConfigString(base::Ucs2View text, StoreKind kind);

// The number after the first "&VALUE=" in a buffer store's answer, least significant byte first, in a buffer of at
// least `width` bytes (more when the digits need more). kNotFound without a VALUE.
base::Result<base::Buffer> DecodeBufferValue(base::Ucs2View text, size_t width);
// The value of "&NAME=" after the header of a name/value store's answer: up to 8 bytes as a number, a longer width
// as four digits per character; the buffer holds at least `width` bytes. kNotFound when the name is not there.
base::Result<base::Buffer> DecodeNameValue(base::Ucs2View text, base::Ucs2View name, size_t width);

}  // namespace engine
