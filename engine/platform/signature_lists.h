// The signature lists of the secure-boot key variables (db, dbx, KEK, PK ...): a run of lists, each a 28-byte
// header {type GUID, list size, header size, signature size}, a header of its own and signatures of a fixed size
// that begin with the 16-byte owner GUID. Nothing here touches the firmware, so every rule can be fuzzed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"

namespace engine {

inline constexpr size_t kSignatureListHeaderSize = 28;
inline constexpr size_t kSignatureOwnerSize = 16;
inline constexpr size_t kLargestSignatureData = 0x20000;

using Sha256Digest = std::array<uint8_t, 32>;
// The digest of some bytes; kUnsupported without a hash service.
using DigestFunction = base::Result<Sha256Digest> (*)(base::Bytes data, void* context);

// The number of signatures in a variable; kSecurityViolation for data that is not a run of well-formed lists of the
// known types.
base::Result<size_t> CountSignatures(base::Bytes data);

// The state byte of a key variable: 0 missing, 1 present, 2 its default, 3 its default and more, 4 holding a key of
// the build's own (the first signature of an RSA-2048 or X.509 list whose digest is one of `known`).
enum class KeyState : uint8_t { kMissing = 0, kPresent = 1, kDefault = 2, kDefaultAndMore = 3, kOwnKey = 4 };
// The variable must have passed CountSignatures. default_value empty: none could be read.
KeyState SecureKeyState(base::Bytes variable, base::Bytes default_value, std::span<const Sha256Digest> known,
                        DigestFunction digest, void* context);

}  // namespace engine
