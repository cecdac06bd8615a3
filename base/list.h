// A growable array whose growth can fail: for tables whose length comes from outside data. Elements keep their
// index for as long as the list lives; their addresses change when the list grows.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "base/result.h"

namespace base {

template <typename T>
class List {
 public:
  List() = default;
  List(List&&) noexcept = default;
  List& operator=(List&&) noexcept = default;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }
  T& back() { return items_[count_ - 1]; }
  T* begin() { return items_.get(); }
  T* end() { return items_.get() + count_; }
  const T* begin() const { return items_.get(); }
  const T* end() const { return items_.get() + count_; }

  // Makes room for `capacity` elements; on failure the list is unchanged.
  Status Reserve(size_t capacity) {
    if (capacity <= capacity_) return kSuccess;
    std::unique_ptr<T[]> grown(new (std::nothrow) T[capacity]());
    if (!grown) return kOutOfResources;
    for (size_t i = 0; i < count_; ++i) grown[i] = std::move(items_[i]);
    items_ = std::move(grown);
    capacity_ = capacity;
    return kSuccess;
  }

  // Appends, doubling the room when full; returns the new element's index.
  Result<size_t> Append(T item) {
    if (count_ == capacity_) TRY(Reserve(capacity_ < 8 ? 8 : capacity_ * 2));
    items_[count_] = std::move(item);
    return count_++;
  }

  void Clear() {
    items_.reset();
    count_ = 0;
    capacity_ = 0;
  }
  // Drops the elements from `count` on, keeping the room.
  void Truncate(size_t count) {
    while (count_ > count) items_[--count_] = T();
  }

 private:
  std::unique_ptr<T[]> items_;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

}  // namespace base
