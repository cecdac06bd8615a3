// The engine's settings variable as other firmware reads and writes it: two password slots and the quiet-boot
// byte. A slot holds a password encoded as below (or, as older tools wrote it, upper-cased in the clear); all zero
// means that no password is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/settings/password_encoding.h"
#include "uefi/guid.h"

namespace protocols {

inline constexpr uefi::Guid kPasswordStoreGuid = uefi::MakeGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
inline constexpr char16_t kPasswordStoreName[] = u"QelZebSetup";

inline constexpr size_t kPasswordChars = 20;
inline constexpr size_t kPasswordSlotSize = kPasswordChars * sizeof(char16_t);
inline constexpr size_t kPasswordStoreSize = 81;
inline constexpr size_t kUserSlotOffset = 0;
inline constexpr size_t kAdministratorSlotOffset = 40;
inline constexpr size_t kQuietBootOffset = 80;

inline constexpr char16_t PasswordUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 0x20 : c; }

// Upper-cases each character and then combines the one at 1-based position j with the low 16 bits of j times the
// build's multiplier. Trailing zero characters are encoded too, so a stored slot is never all zero.
inline constexpr void EncodePasswordChars(std::span<char16_t> chars) {
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto mask = static_cast<uint16_t>((i + 1) * kPasswordMultiplier);
    chars[i] = static_cast<char16_t>(PasswordUpper(chars[i]) ^ mask);
  }
}

// A first character that encoded to 0 would read as "no password": no character that can be typed may.
inline constexpr bool FirstCharactersStaySet(uint16_t multiplier) {
  for (char16_t c = 0x20; c <= 0x7E; ++c) {
    if ((PasswordUpper(c) ^ multiplier) == 0) return false;
  }
  return multiplier != 0;
}
static_assert(FirstCharactersStaySet(kPasswordMultiplier),
              "the password multiplier lets a typed first character encode to 0");

}  // namespace protocols
