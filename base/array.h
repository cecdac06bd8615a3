// A fixed-size array whose allocation can fail: for tables whose length comes from outside data.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "base/result.h"

namespace base {

template <typename T>
class Array {
 public:
  Array() = default;

  static Result<Array> Create(size_t count) {
    Array array;
    if (count == 0) return array;
    array.items_.reset(new (std::nothrow) T[count]());
    if (!array.items_) return kOutOfResources;
    array.count_ = count;
    return array;
  }

  Array(Array&&) noexcept = default;
  Array& operator=(Array&&) noexcept = default;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }
  T* begin() { return items_.get(); }
  T* end() { return items_.get() + count_; }
  const T* begin() const { return items_.get(); }
  const T* end() const { return items_.get() + count_; }
  std::span<T> span() { return {items_.get(), count_}; }

 private:
  std::unique_ptr<T[]> items_;
  size_t count_ = 0;
};

}  // namespace base
