// Byte builders for the boot tests: device path nodes, little-endian words, and records joined from parts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace engine::path_bytes {

using Bytes = std::vector<uint8_t>;

// A device path node: type, subtype, its 16-bit length, then the body.
inline Bytes Node(uint8_t type, uint8_t subtype, const Bytes& body = {}) {
  const size_t length = body.size() + 4;
  Bytes node = {type, subtype, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  node.insert(node.end(), body.begin(), body.end());
  return node;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes out;
  for (const uint16_t w : words) out.insert(out.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  return out;
}

inline Bytes Le16(uint16_t v) { return Words({v}); }
inline Bytes Le32(uint32_t v) { return Words({static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)}); }

// The end of a whole device path.
inline Bytes EndNode() { return Node(0x7F, 0xFF); }

}  // namespace engine::path_bytes
