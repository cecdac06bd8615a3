#include "boards/qemu/capsule_signature.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/boards/qemu/capsule_fixture.h"
#include "tests/support/status_printer.h"

namespace {

using board::VerifyCapsuleSignature;

std::vector<uint8_t> Capsule() { return {std::begin(kFixtureCapsule), std::end(kFixtureCapsule)}; }
std::span<const uint8_t, board::kCapsulePublicKeySize> Key() { return std::span(kFixtureKey); }

TEST(CapsuleSignature, TheToolsSignatureVerifies) {
  const std::vector<uint8_t> capsule = Capsule();
  EXPECT_TRUE(VerifyCapsuleSignature(capsule, Key()).ok());
}

TEST(CapsuleSignature, AnyChangeOrAnotherKeyIsRefused) {
  const struct {
    const char* what;
    size_t at;
  } flips[] = {
      {"the capsule GUID", 3}, {"the stated length", 24},        {"the image offset", 28},
      {"the signature", 40},   {"the image's first byte", 0x80}, {"the image's last byte", sizeof kFixtureCapsule - 1},
  };
  for (const auto& f : flips) {
    std::vector<uint8_t> capsule = Capsule();
    capsule[f.at] ^= 0x01;
    EXPECT_FALSE(VerifyCapsuleSignature(capsule, Key()).ok()) << f.what;
  }
  std::array<uint8_t, board::kCapsulePublicKeySize> other{};
  std::copy(std::begin(kFixtureKey), std::end(kFixtureKey), other.begin());
  other[10] ^= 0x01;
  EXPECT_FALSE(VerifyCapsuleSignature(Capsule(), other).ok()) << "another key";
}

TEST(CapsuleSignature, HeadersThatLieAreRefused) {
  std::vector<uint8_t> capsule = Capsule();
  capsule.pop_back();  // one byte fewer than the header states
  EXPECT_EQ(VerifyCapsuleSignature(capsule, Key()).status(), base::kCompromisedData);
  std::vector<uint8_t> gap = Capsule();
  gap[30] = 0xFF;  // a signature longer than the gap
  EXPECT_EQ(VerifyCapsuleSignature(gap, Key()).status(), base::kSecurityViolation);
  EXPECT_FALSE(VerifyCapsuleSignature(base::Bytes(Capsule()).first(29), Key()).ok());
}

}  // namespace
