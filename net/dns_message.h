// DNS messages over UDP: the one type-A query of the update client and the check of its response. Both are pure
// functions over bytes; the client owns the socket and the timers.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "net/ipv4.h"

namespace net::dns {

inline constexpr uint16_t kPort = 53;
inline constexpr uint16_t kTypeA = 1;
inline constexpr uint16_t kClassIn = 1;
inline constexpr size_t kMaxLabel = 63;
inline constexpr size_t kMaxName = 255;  // encoded, with the length bytes and the root
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kMaxQuery = kHeaderSize + kMaxName + 4;
// A UDP reply without extensions is at most 512 bytes; a receive buffer of this size holds any we accept.
inline constexpr size_t kMaxResponse = 512;

// Writes the query for host (recursion desired, one question of type A, class IN) and returns its length. A name
// with an empty label, a label over 63 characters or more than 255 bytes encoded is kInvalidParameter.
base::Result<size_t> BuildQuery(base::MutableBytes out, uint16_t id, std::string_view host);

// The first IPv4 address that answers the query. The reply must be a response (QR set) to this identifier, with
// no error code, recursion available, the same single question, and an A record of class IN with 4 bytes of data;
// anything malformed is kProtocolError, a well-formed reply without such an answer kNotFound.
base::Result<Ipv4> ParseResponse(base::Bytes reply, uint16_t id, std::string_view host);

}  // namespace net::dns
