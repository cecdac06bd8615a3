// The login name and password of a DSL account, held only as long as the link needs them and wiped when they go.
// They are never logged or shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace net {

class Credentials {
 public:
  static constexpr size_t kMaxLength = 40;

  Credentials() = default;
  // Each text holds at most 40 characters; longer ones are kInvalidParameter, never cut.
  static base::Result<Credentials> Create(std::string_view name, std::string_view password);

  Credentials(Credentials&& other) noexcept { *this = static_cast<Credentials&&>(other); }
  Credentials& operator=(Credentials&& other) noexcept;
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  ~Credentials() { Wipe(); }

  base::Bytes name() const { return {name_.data(), name_length_}; }
  base::Bytes password() const { return {password_.data(), password_length_}; }
  bool empty() const { return name_length_ == 0 && password_length_ == 0; }
  void Wipe();

 private:
  std::array<uint8_t, kMaxLength> name_{};
  std::array<uint8_t, kMaxLength> password_{};
  size_t name_length_ = 0;
  size_t password_length_ = 0;
};

// Overwrites memory in a way that the compiler keeps.
void WipeBytes(void* bytes, size_t size);

}  // namespace net
