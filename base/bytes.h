// Bounded readers and writers over byte spans. Outside data is only ever read through ByteReader, which reports
// running past its end as kBadBufferSize instead of reading beyond the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/result.h"

namespace base {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

inline constexpr Status kTruncated = kBadBufferSize;

class ByteReader {
 public:
  constexpr ByteReader() = default;
  constexpr explicit ByteReader(Bytes data) : data_(data) {}
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data), size) {}

  size_t remaining() const { return data_.size() - position_; }
  size_t position() const { return position_; }
  bool empty() const { return remaining() == 0; }
  Bytes data() const { return data_; }

  Result<uint8_t> Le8() { return Read<uint8_t>(); }
  Result<uint16_t> Le16() { return Read<uint16_t>(); }
  Result<uint32_t> Le24() {
    Bytes b = TRY(Take(3));
    return static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16));
  }
  Result<uint32_t> Le32() { return Read<uint32_t>(); }
  Result<uint64_t> Le64() { return Read<uint64_t>(); }
  Result<uint16_t> Be16() {
    Bytes b = TRY(Take(2));
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
  }
  Result<uint32_t> Be32() {
    Bytes b = TRY(Take(4));
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  }

  // A trivially copyable record in the machine's (little-endian) byte order.
  template <typename T>
    requires std::is_trivially_copyable_v<T>
  Result<T> Read() {
    Bytes b = TRY(Take(sizeof(T)));
    T value;
    std::memcpy(&value, b.data(), sizeof(T));
    return value;
  }

  Result<Bytes> Take(size_t count) {
    if (count > remaining()) return kTruncated;
    Bytes taken = data_.subspan(position_, count);
    position_ += count;
    return taken;
  }

  Result<void> Skip(size_t count) {
    if (count > remaining()) return kTruncated;
    position_ += count;
    return {};
  }

  Result<void> Seek(size_t position) {
    if (position > data_.size()) return kTruncated;
    position_ = position;
    return {};
  }

  // A NUL-terminated UCS-2 string; the view excludes the terminator, the reader moves past it.
  Result<std::u16string_view> TerminatedUcs2();
  // A NUL-terminated byte string; the view excludes the terminator.
  Result<std::string_view> TerminatedAscii();

  Bytes Rest() {
    Bytes rest = data_.subspan(position_);
    position_ = data_.size();
    return rest;
  }

  Bytes Peek() const { return data_.subspan(position_); }

 private:
  Bytes data_;
  size_t position_ = 0;
};

class ByteWriter {
 public:
  explicit ByteWriter(MutableBytes out) : out_(out) {}

  size_t written() const { return position_; }
  size_t remaining() const { return out_.size() - position_; }

  Result<void> Le8(uint8_t v) { return Write(v); }
  Result<void> Le16(uint16_t v) { return Write(v); }
  Result<void> Le32(uint32_t v) { return Write(v); }
  Result<void> Le64(uint64_t v) { return Write(v); }
  Result<void> Be16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return Put(b);
  }
  Result<void> Be32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    return Put(b);
  }

  template <typename T>
    requires std::is_trivially_copyable_v<T>
  Result<void> Write(const T& value) {
    return Put(Bytes(reinterpret_cast<const uint8_t*>(&value), sizeof(T)));
  }

  Result<void> Put(Bytes bytes) {
    if (bytes.size() > remaining()) return kBufferTooSmall;
    if (!bytes.empty()) std::memcpy(out_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
    return {};
  }

  Result<void> Fill(uint8_t value, size_t count) {
    if (count > remaining()) return kBufferTooSmall;
    std::memset(out_.data() + position_, value, count);
    position_ += count;
    return {};
  }

 private:
  MutableBytes out_;
  size_t position_ = 0;
};

inline Bytes AsBytes(const void* data, size_t size) { return Bytes(static_cast<const uint8_t*>(data), size); }

template <typename T>
  requires std::is_trivially_copyable_v<T>
Bytes BytesOf(const T& value) {
  return Bytes(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
}

}  // namespace base
