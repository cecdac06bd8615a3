// A child of a network service binding with its protocol opened by the driver: created on a controller, and
// closed and destroyed when it goes, on every path.
#pragma once

#include <utility>

#include "base/result.h"
#include "uefi/firmware.h"
#include "uefi/service_binding.h"
#include "uefi/system_table.h"

namespace net {

template <typename Protocol, typename Binding>
class NetworkChild {
 public:
  NetworkChild() = default;

  static base::Result<NetworkChild> Create(uefi::Handle controller, uefi::Handle agent) {
    if (controller == nullptr) return base::kInvalidParameter;
    NetworkChild child;
    child.binding_ = TRY(uefi::HandleProtocol<Binding>(controller));
    uefi::Handle handle = nullptr;
    TRY(base::Check(uefi::ToStatus(child.binding_->CreateChild(child.binding_, &handle))));
    if (handle == nullptr) return base::kLoadError;
    child.child_ = handle;
    child.agent_ = agent;
    void* interface = nullptr;
    const base::Status opened = uefi::ToStatus(
        uefi::Boot().OpenProtocol(handle, &Protocol::kGuid, &interface, agent, handle, uefi::kOpenByDriver));
    if (opened.IsError()) return opened;  // the destructor destroys the child
    if (interface == nullptr) return base::kLoadError;
    child.protocol_ = static_cast<Protocol*>(interface);
    return child;
  }

  NetworkChild(NetworkChild&& other) noexcept
      : binding_(std::exchange(other.binding_, nullptr)),
        child_(std::exchange(other.child_, nullptr)),
        protocol_(std::exchange(other.protocol_, nullptr)),
        agent_(std::exchange(other.agent_, nullptr)) {}
  NetworkChild& operator=(NetworkChild&& other) noexcept {
    if (this != &other) {
      Release();
      binding_ = std::exchange(other.binding_, nullptr);
      child_ = std::exchange(other.child_, nullptr);
      protocol_ = std::exchange(other.protocol_, nullptr);
      agent_ = std::exchange(other.agent_, nullptr);
    }
    return *this;
  }
  NetworkChild(const NetworkChild&) = delete;
  NetworkChild& operator=(const NetworkChild&) = delete;
  ~NetworkChild() { Release(); }

  Protocol* get() const { return protocol_; }
  Protocol* operator->() const { return protocol_; }
  explicit operator bool() const { return protocol_ != nullptr; }
  uefi::Handle handle() const { return child_; }
  Binding* binding() const { return binding_; }

  void Release() {
    if (child_ == nullptr) return;
    if (protocol_ != nullptr) (void)uefi::Boot().CloseProtocol(child_, &Protocol::kGuid, agent_, child_);
    (void)binding_->DestroyChild(binding_, child_);
    child_ = nullptr;
    protocol_ = nullptr;
  }

 private:
  Binding* binding_ = nullptr;
  uefi::Handle child_ = nullptr;
  Protocol* protocol_ = nullptr;
  uefi::Handle agent_ = nullptr;
};

}  // namespace net
