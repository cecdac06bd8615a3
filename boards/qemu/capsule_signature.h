// The signature of a firmware capsule, which the board's own flash driver checks before any capsule may be
// flashed. It lies in the gap between the capsule header and the firmware image: a u16 length at byte 30, then an
// ECDSA P-256 signature in ASN.1 form over SHA-256 of the header's first 30 bytes followed by the firmware image.
// The capsule's own driver takes no part in this: it is the one being vouched for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"

namespace board {

// An uncompressed P-256 point: 0x04, X, Y.
inline constexpr size_t kCapsulePublicKeySize = 65;
inline constexpr size_t kCapsuleSignatureOffset = 30;
inline constexpr size_t kCapsuleSignedHeader = 30;
// The longest ASN.1 form of a P-256 signature.
inline constexpr size_t kCapsuleMaxSignature = 72;

// The capsule's stated length, read from its header, bounded by `available` (the bytes that can be read).
// kCompromisedData when the header is not a firmware capsule's or states more than there is.
base::Result<size_t> CapsuleLength(base::Bytes header_and_rest);

// kSecurityViolation unless the capsule (exactly its stated length) carries a signature that the key verifies.
base::Result<void> VerifyCapsuleSignature(base::Bytes capsule, std::span<const uint8_t, kCapsulePublicKeySize> key);

}  // namespace board
