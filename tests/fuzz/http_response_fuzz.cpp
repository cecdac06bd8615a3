// Any bytes as a response, cut into segments at the positions that its first byte chooses: the reader never holds
// more body than the head announced, and the same bytes in one piece give the same outcome.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/http_message.h"

namespace {

struct Outcome {
  bool ok;
  net::http::ResponseReader::State state;
  uint64_t received;
};

Outcome Run(const uint8_t* data, size_t size, size_t step) {
  net::http::ResponseReader reader;
  for (size_t at = 0; at < size; at += step) {
    const size_t length = size - at < step ? size - at : step;
    base::Result<net::http::ResponseReader::State> state = reader.Feed(base::Bytes(data + at, length));
    if (!state) return {false, reader.state(), reader.received()};
    if (reader.received() > reader.expected()) std::abort();
  }
  return {true, reader.state(), reader.received()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = data[0] % 64 + 1;
  const Outcome pieces = Run(data + 1, size - 1, step);
  const Outcome whole = Run(data + 1, size - 1, size);
  if (pieces.ok != whole.ok) std::abort();
  if (pieces.ok && (pieces.state != whole.state || pieces.received != whole.received)) std::abort();
  return 0;
}
