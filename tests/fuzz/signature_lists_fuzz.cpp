// Any bytes as a key variable and, split at the first byte's value, as its default: the count ends without dividing
// by zero, and the state is decided without reading past either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/platform/signature_lists.h"

namespace {

base::Result<engine::Sha256Digest> FirstBytes(base::Bytes data, void*) {
  engine::Sha256Digest digest{};
  for (size_t i = 0; i < data.size() && i < digest.size(); ++i) digest[i] = data[i];
  return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] < size ? data[0] : size - 1;
  const base::Bytes variable(data + 1 + split, size - 1 - split);
  const base::Bytes fallback(data + 1, split);
  base::Result<size_t> count = engine::CountSignatures(variable);
  if (count.ok() && *count == 0) std::abort();
  const engine::Sha256Digest known[] = {engine::Sha256Digest{}};
  const engine::KeyState state = engine::SecureKeyState(variable, fallback, known, FirstBytes, nullptr);
  if (static_cast<uint8_t>(state) > static_cast<uint8_t>(engine::KeyState::kOwnKey)) std::abort();
  return 0;
}
