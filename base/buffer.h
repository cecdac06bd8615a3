// An owned, zero-filled byte buffer whose allocation can fail. Anything sized by outside data lives in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "base/bytes.h"
#include "base/result.h"

namespace base {

class Buffer {
 public:
  Buffer() = default;

  static Result<Buffer> Allocate(size_t size) {
    Buffer buffer;
    if (size == 0) return buffer;
    buffer.data_.reset(new (std::nothrow) uint8_t[size]());
    if (!buffer.data_) return kOutOfResources;
    buffer.size_ = size;
    return buffer;
  }

  static Result<Buffer> CopyOf(Bytes bytes) {
    Buffer buffer = TRY(Allocate(bytes.size()));
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return buffer;
  }

  // Grows or shrinks, keeping the common prefix; new bytes are zero. On failure the buffer is unchanged.
  Result<void> Resize(size_t size) {
    Buffer grown = TRY(Allocate(size));
    if (size_ != 0 && size != 0) std::memcpy(grown.data(), data(), size < size_ ? size : size_);
    *this = std::move(grown);
    return {};
  }

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  MutableBytes span() { return MutableBytes(data_.get(), size_); }
  Bytes span() const { return Bytes(data_.get(), size_); }
  operator Bytes() const { return span(); }  // NOLINT(google-explicit-constructor)

  uint8_t& operator[](size_t index) { return data_[index]; }
  const uint8_t& operator[](size_t index) const { return data_[index]; }

  // Overwrites the contents before they are released; for secrets.
  void Wipe() {
    if (size_ != 0) {
      volatile uint8_t* bytes = data_.get();
      for (size_t i = 0; i < size_; ++i) bytes[i] = 0;
    }
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

}  // namespace base
