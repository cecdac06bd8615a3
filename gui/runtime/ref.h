// Reference counting for the toolkit's objects, and handles that forget what they point at when it is destroyed.
// A view's parent holds its only lasting reference; anyone who merely remembers a view (the focus list, the pointer
// router, a focus delegate) holds a WeakPtr, which reads null once the view is gone.
#pragma once

#include <cstdint>
#include <utility>

namespace gui {

class WeakLink;

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() { ++count_; }
  void Release() {
    // The static analyser cannot follow counts across calls and reports every later use as freed; AddressSanitizer
    // watches the real lifetimes in the native tests.
#ifndef __clang_analyzer__
    if (--count_ == 0) delete this;
#else
    --count_;
#endif
  }
  int32_t ref_count() const { return count_; }

 protected:
  virtual ~RefCounted();

 private:
  friend class WeakLink;
  int32_t count_ = 1;
  WeakLink* watchers_ = nullptr;
};

// The part of a WeakPtr that the watched object clears.
class WeakLink {
 protected:
  void Watch(RefCounted* target);
  void Unwatch();
  RefCounted* target_ = nullptr;

 private:
  friend class RefCounted;
  WeakLink* next_ = nullptr;
  WeakLink* prev_ = nullptr;
};

inline RefCounted::~RefCounted() {
  for (WeakLink* w = watchers_; w != nullptr;) {
    WeakLink* next = w->next_;
    w->target_ = nullptr;
    w->next_ = w->prev_ = nullptr;
    w = next;
  }
}

inline void WeakLink::Watch(RefCounted* target) {
  target_ = target;
  if (target == nullptr) return;
  next_ = target->watchers_;
  prev_ = nullptr;
  if (next_) next_->prev_ = this;
  target->watchers_ = this;
}

inline void WeakLink::Unwatch() {
  if (target_ == nullptr) return;
  if (prev_) {
    prev_->next_ = next_;
  } else {
    target_->watchers_ = next_;
  }
  if (next_) next_->prev_ = prev_;
  target_ = nullptr;
  next_ = prev_ = nullptr;
}

template <typename T>
class WeakPtr : private WeakLink {
 public:
  WeakPtr() = default;
  WeakPtr(T* target) { Watch(target); }  // NOLINT(google-explicit-constructor)
  WeakPtr(const WeakPtr& other) : WeakLink() { Watch(other.get()); }
  WeakPtr& operator=(const WeakPtr& other) {
    if (this != &other) reset(other.get());
    return *this;
  }
  WeakPtr& operator=(T* target) {
    reset(target);
    return *this;
  }
  ~WeakPtr() { Unwatch(); }

  void reset(T* target = nullptr) {
    Unwatch();
    Watch(target);
  }
  T* get() const { return static_cast<T*>(target_); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return target_ != nullptr; }
};

// An owning reference. Ref::Adopt takes over the reference a constructor made; Ref(p) adds one.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) : p_(p) {  // NOLINT(google-explicit-constructor)
    if (p_) p_->AddRef();
  }
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <typename U>
  Ref(Ref<U>&& o) : p_(o.Leak()) {}  // NOLINT(google-explicit-constructor)
  Ref& operator=(Ref o) {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* Leak() { return std::exchange(p_, nullptr); }
  void reset() { Ref().swap(*this); }
  void swap(Ref& o) { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace gui
