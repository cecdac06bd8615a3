/*
 * Decides whether a capsule's header and firmware image carry a signature that the key verifies.
 * The length is settled first from the header, the capsule is cut to it, and the offsets inside
 * are then checked against that cut. Only then are the two signed ranges hashed and the digest
 * given to BearSSL.
 */
#include "boards/qemu/capsule_signature.h"

#include <bearssl_ec.h>
#include <bearssl_hash.h>

#include <cstring>

#include "protocols/flash.h"

namespace board {
namespace {

uint32_t Le32(base::Bytes b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24; }
uint16_t Le16(base::Bytes b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

base::Result<size_t> CapsuleLength(base::Bytes capsule) {
  if (capsule.size() < protocols::capsule::kMinimumHeader) return base::kCompromisedData;
  uefi::Guid guid;
  std::memcpy(&guid, capsule.data(), sizeof guid);
  if (guid != protocols::capsule::kFirmwareCapsule) return base::kCompromisedData;
  const uint32_t stated = Le32(capsule, protocols::capsule::kImageSizeOffset);
  if (stated < protocols::capsule::kMinimumHeader || stated > capsule.size()) return base::kCompromisedData;
  return size_t{stated};
}

base::Result<void> VerifyCapsuleSignature(base::Bytes capsule, std::span<const uint8_t, kCapsulePublicKeySize> key) {
  const size_t length = TRY(CapsuleLength(capsule));
  // Bytes after the stated length are dropped here, so they neither count as image nor enter the
  // hash.
  capsule = capsule.first(length);
  const size_t image = Le16(capsule, protocols::capsule::kImageOffsetOffset);
  if (capsule.size() < kCapsuleSignatureOffset + 2) return base::kSecurityViolation;
  const size_t signature_size = Le16(capsule, kCapsuleSignatureOffset);
  // The length field takes bytes 30 and 31, so a 72-byte signature fills bytes 32 to 103 and the
  // image can start at 104 at the earliest.
  const size_t signature_at = kCapsuleSignatureOffset + 2;
  // The signature must lie wholly in the gap, and the image must start after it and hold something.
  if (signature_size == 0 || signature_size > kCapsuleMaxSignature || signature_at + signature_size > image ||
      image >= capsule.size()) {
    return base::kSecurityViolation;
  }
  br_sha256_context sha;
  br_sha256_init(&sha);
  br_sha256_update(&sha, capsule.data(), kCapsuleSignedHeader);
  // The gap stays out of the hash because it holds the signature itself.
  br_sha256_update(&sha, capsule.data() + image, capsule.size() - image);
  uint8_t digest[br_sha256_SIZE];
  br_sha256_out(&sha, digest);
  br_ec_public_key public_key{};
  public_key.curve = BR_EC_secp256r1;
  public_key.q = const_cast<uint8_t*>(key.data());
  public_key.qlen = key.size();
  if (br_ecdsa_i31_vrfy_asn1(&br_ec_p256_m31, digest, sizeof digest, &public_key, capsule.data() + signature_at,
                             signature_size) != 1) {
    return base::kSecurityViolation;
  }
  return {};
}

}  // namespace board
