// An owned, zero-filled byte buffer whose allocation can fail. Anything sized by outside data lives in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "base/bytes.h"
#include "base/result.h"

namespace base {

class Buffer {
 public:
  Buffer() = default;
  // A moved-from buffer is empty, as its size and capacity go with the bytes.
  Buffer(Buffer&& other) noexcept
      : data_(std::move(other.data_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Buffer& operator=(Buffer&& other) noexcept {
    if (this != &other) {
      data_ = std::move(other.data_);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  static Result<Buffer> Allocate(size_t size) {
    Buffer buffer;
    if (size == 0) return buffer;
    buffer.data_.reset(new (std::nothrow) uint8_t[size]());
    if (!buffer.data_) return kOutOfResources;
    buffer.size_ = size;
    buffer.capacity_ = size;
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

  // Grows to `size` (a smaller size changes nothing), keeping the contents; new bytes are zero. Room is kept
  // ahead, at least doubling, so that a buffer grown a few bytes at a time is copied a logarithmic number of
  // times. On failure the buffer is unchanged.
  Result<void> Grow(size_t size) {
    if (size <= size_) return {};
    if (size <= capacity_) {
      std::memset(data_.get() + size_, 0, size - size_);
      size_ = size;
      return {};
    }
    size_t room = capacity_ <= SIZE_MAX / 2 && capacity_ * 2 > size ? capacity_ * 2 : size;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[room]());
    if (!grown && room != size) {
      room = size;
      grown.reset(new (std::nothrow) uint8_t[room]());
    }
    if (!grown) return kOutOfResources;
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    size_ = size;
    capacity_ = room;
    return {};
  }

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }

  MutableBytes span() { return MutableBytes(data_.get(), size_); }
  Bytes span() const { return Bytes(data_.get(), size_); }
  operator Bytes() const { return span(); }  // NOLINT(google-explicit-constructor)

  uint8_t& operator[](size_t index) { return data_[index]; }
  const uint8_t& operator[](size_t index) const { return data_[index]; }

  // Overwrites the contents before they are released; for secrets.
  void Wipe() {
    if (capacity_ != 0) {
      volatile uint8_t* bytes = data_.get();
      for (size_t i = 0; i < capacity_; ++i) bytes[i] = 0;
    }
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace base
