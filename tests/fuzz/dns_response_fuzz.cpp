// Any bytes as the reply to a query for a fixed name: the check ends and reads nothing outside the reply.
#include <cstddef>
#include <cstdint>

#include "net/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t id = static_cast<uint16_t>(data[0] << 8 | data[1]);
  (void)net::dns::ParseResponse(base::Bytes(data, size), id, "updates.example.net");
  return 0;
}
