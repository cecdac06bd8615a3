// A value or the status that explains why there is none. Failures travel as values; nothing throws.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "base/status.h"

namespace base {

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(Status status) : status_(status) {}  // NOLINT(google-explicit-constructor): TRY returns statuses.
  Result(T&& value) : has_value_(true) { new (&storage_) T(std::move(value)); }  // NOLINT
  Result(const T& value) : has_value_(true) { new (&storage_) T(value); }        // NOLINT
  template <typename U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Status>)
  Result(U&& value) : has_value_(true) {  // NOLINT
    new (&storage_) T(std::forward<U>(value));
  }

  Result(Result&& other) : status_(other.status_), has_value_(other.has_value_) {
    if (has_value_) new (&storage_) T(std::move(other.value()));
  }
  Result& operator=(Result&& other) {
    if (this != &other) {
      Reset();
      status_ = other.status_;
      has_value_ = other.has_value_;
      if (has_value_) new (&storage_) T(std::move(other.value()));
    }
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { Reset(); }

  bool ok() const { return has_value_; }
  explicit operator bool() const { return has_value_; }
  Status status() const { return status_; }

  T& value() & { return *std::launder(reinterpret_cast<T*>(&storage_)); }
  const T& value() const& { return *std::launder(reinterpret_cast<const T*>(&storage_)); }
  T&& value() && { return std::move(value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(value()); }

  T ValueOr(T fallback) && { return has_value_ ? std::move(value()) : std::move(fallback); }

  // Used by TRY.
  T ReleaseValue() { return std::move(value()); }

 private:
  void Reset() {
    if (has_value_) value().~T();
    has_value_ = false;
  }

  Status status_;
  bool has_value_ = false;
  alignas(T) unsigned char storage_[sizeof(T)];
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Status status) : status_(status) {}  // NOLINT(google-explicit-constructor)
  bool ok() const { return status_.ok(); }
  explicit operator bool() const { return ok(); }
  Status status() const { return status_; }
  void ReleaseValue() {}

 private:
  Status status_;
};

inline Result<void> Check(Status status) { return status.IsError() ? Result<void>(status) : Result<void>(); }

template <typename T>
Status StatusOf(const Result<T>& result) {
  return result.status();
}
inline Status StatusOf(Status status) { return status; }

template <typename T>
bool IsFailure(const Result<T>& result) {
  return !result.ok();
}
inline bool IsFailure(Status status) { return status.IsError(); }

template <typename T>
auto Unwrap(Result<T>& result) {
  return result.ReleaseValue();
}
inline void Unwrap(Status) {}

}  // namespace base

// Evaluates a Result (or a Status); on failure returns its status from the enclosing function, else yields the value.
#define TRY(expression)                                                       \
  ({                                                                          \
    auto _try_result = (expression);                                          \
    if (::base::IsFailure(_try_result)) return ::base::StatusOf(_try_result); \
    ::base::Unwrap(_try_result);                                              \
  })
