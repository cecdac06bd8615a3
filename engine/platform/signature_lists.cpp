#include "engine/platform/signature_lists.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "uefi/guid.h"

namespace engine {
namespace {

constexpr size_t kSmallestList = 45;
constexpr size_t kSmallestKeyList = 76;

constexpr uefi::Guid kCertX509Sha256 = uefi::MakeGuid("3BD2A492-96C0-4079-B420-FCF98EF103ED");
constexpr uefi::Guid kCertX509Sha384 = uefi::MakeGuid("7076876E-80C2-4EE6-AAD2-28B349A6865B");
constexpr uefi::Guid kCertX509Sha512 = uefi::MakeGuid("446DBF63-2502-4CDA-BCFA-2465D2B0FE9D");
constexpr uefi::Guid kCertSha256 = uefi::MakeGuid("C1C41626-504C-4092-ACA9-41F936934328");
constexpr uefi::Guid kCertX509 = uefi::MakeGuid("A5C059A1-94E4-4AA7-87B5-AB155C2BF072");
constexpr uefi::Guid kCertRsa2048 = uefi::MakeGuid("3C5766E8-269C-4E34-AA14-ED776E85B3B6");
constexpr uefi::Guid kCertRsa2048Sha256 = uefi::MakeGuid("E2B36190-879B-4A3D-AD8D-F2E7BBA32784");
constexpr uefi::Guid kCertRsa2048Sha1 = uefi::MakeGuid("67F8444F-8743-48F1-A328-1EAAB8736080");
constexpr uefi::Guid kCertSha1 = uefi::MakeGuid("452E8CED-DFFF-4B8C-AE01-5118862E682C");

constexpr uefi::Guid kKnownTypes[] = {kCertX509Sha256, kCertX509Sha384,    kCertX509Sha512,  kCertSha256, kCertX509,
                                      kCertRsa2048,    kCertRsa2048Sha256, kCertRsa2048Sha1, kCertSha1};

struct ListHeader {
  uefi::Guid type;
  uint32_t list_size;
  uint32_t header_size;
  uint32_t signature_size;
};

// The header of the list at `at`, when all 28 bytes lie inside the data.
std::optional<ListHeader> HeaderAt(base::Bytes data, size_t at) {
  if (data.size() - at < kSignatureListHeaderSize) return std::nullopt;
  ListHeader header;
  std::memcpy(&header.type, data.data() + at, sizeof header.type);
  std::memcpy(&header.list_size, data.data() + at + 16, 4);
  std::memcpy(&header.header_size, data.data() + at + 20, 4);
  std::memcpy(&header.signature_size, data.data() + at + 24, 4);
  return header;
}

bool IsKnownType(const uefi::Guid& type) {
  return std::find(std::begin(kKnownTypes), std::end(kKnownTypes), type) != std::end(kKnownTypes);
}

}  // namespace

base::Result<size_t> CountSignatures(base::Bytes data) {
  if (data.data() == nullptr || data.size() > kLargestSignatureData) return base::kSecurityViolation;
  size_t at = 0;
  size_t lists = 0;
  size_t count = 0;
  for (;;) {
    const std::optional<ListHeader> header = HeaderAt(data, at);
    if (!header || header->list_size > data.size() - at) break;
    // A signature holds at least its owner: a smaller size would divide by zero or count bytes that are not there.
    if (!IsKnownType(header->type) || header->list_size < kSmallestList || header->list_size > kLargestSignatureData ||
        header->header_size != 0 || header->signature_size < kSignatureOwnerSize) {
      return base::kSecurityViolation;
    }
    const size_t body = header->list_size - kSignatureListHeaderSize;
    count += (body + header->signature_size - 1) / header->signature_size;
    ++lists;
    at += header->list_size;
  }
  if (lists == 0) return base::kSecurityViolation;
  return count;
}

KeyState SecureKeyState(base::Bytes variable, base::Bytes default_value, std::span<const Sha256Digest> known,
                        DigestFunction digest, void* context) {
  KeyState state = KeyState::kPresent;
  if (!default_value.empty()) {
    for (size_t at = 0;;) {
      // The default is compared only where all of it lies inside the variable.
      if (variable.size() - at >= default_value.size() &&
          std::memcmp(variable.data() + at, default_value.data(), default_value.size()) == 0) {
        state = variable.size() > default_value.size() ? KeyState::kDefaultAndMore : KeyState::kDefault;
        break;
      }
      const std::optional<ListHeader> header = HeaderAt(variable, at);
      if (!header || header->list_size < kSmallestList || header->list_size > kLargestSignatureData ||
          header->list_size > variable.size() - at) {
        break;
      }
      at += header->list_size;
      if (at >= variable.size()) break;
    }
  }
  if (digest == nullptr) return state;
  for (size_t at = 0;;) {
    const std::optional<ListHeader> header = HeaderAt(variable, at);
    if (!header || header->list_size < kSmallestKeyList || header->list_size > kLargestSignatureData ||
        header->list_size > variable.size() - at) {
      break;
    }
    if (header->type == kCertRsa2048 || header->type == kCertX509) {
      const size_t start = kSignatureListHeaderSize + size_t{header->header_size} + kSignatureOwnerSize;
      // The first signature's data must lie inside its list.
      if (header->signature_size >= kSignatureOwnerSize && header->header_size <= header->list_size &&
          start - kSignatureOwnerSize + header->signature_size <= header->list_size) {
        const base::Bytes key(variable.data() + at + start, header->signature_size - kSignatureOwnerSize);
        base::Result<Sha256Digest> hashed = digest(key, context);
        if (hashed.ok() && std::find(known.begin(), known.end(), *hashed) != known.end()) return KeyState::kOwnKey;
      }
    }
    at += header->list_size;
  }
  return state;
}

}  // namespace engine
