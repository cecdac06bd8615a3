#include "net/credentials.h"

#include <algorithm>

namespace net {

void WipeBytes(void* bytes, size_t size) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

base::Result<Credentials> Credentials::Create(std::string_view name, std::string_view password) {
  if (name.size() > kMaxLength || password.size() > kMaxLength) return base::kInvalidParameter;
  Credentials credentials;
  std::copy(name.begin(), name.end(), credentials.name_.begin());
  std::copy(password.begin(), password.end(), credentials.password_.begin());
  credentials.name_length_ = name.size();
  credentials.password_length_ = password.size();
  return credentials;
}

Credentials& Credentials::operator=(Credentials&& other) noexcept {
  if (this != &other) {
    Wipe();
    name_ = other.name_;
    password_ = other.password_;
    name_length_ = other.name_length_;
    password_length_ = other.password_length_;
    other.Wipe();
  }
  return *this;
}

void Credentials::Wipe() {
  WipeBytes(name_.data(), name_.size());
  WipeBytes(password_.data(), password_.size());
  name_length_ = 0;
  password_length_ = 0;
}

}  // namespace net
