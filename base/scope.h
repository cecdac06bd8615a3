// Scope-bound clean-up, and handles that forget what they point at when it goes away.
#pragma once

#include <utility>

namespace base {

template <typename F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) f_();
  }
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

// Owns a resource known by a value of type T with a release function; the empty value is T{}.
template <typename T, typename ReleaseFunction>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T value, ReleaseFunction release = ReleaseFunction())
      : value_(value), release_(std::move(release)) {}
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.value_), release_(std::move(other.release_)) {
    other.value_ = T{};
  }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      value_ = other.value_;
      release_ = std::move(other.release_);
      other.value_ = T{};
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != T{}; }
  T Release() { return std::exchange(value_, T{}); }
  void Reset() {
    if (value_ != T{}) release_(std::exchange(value_, T{}));
  }

 private:
  T value_{};
  ReleaseFunction release_{};
};

}  // namespace base
