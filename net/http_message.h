// HTTP/1.1 as the update client speaks it: one GET request text, a response head gathered over any number of TCP
// segments, and a body of exactly Content-Length bytes. Pure code over bytes; the client owns the connection.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"

namespace net::http {

inline constexpr uint16_t kPort = 80;
inline constexpr size_t kMaxRequest = 1024;
inline constexpr size_t kMaxPath = 127;
// Larger heads are refused; a server of update files sends a few hundred bytes.
inline constexpr size_t kMaxHead = 8192;
// The largest body accepted: an archive of a 16 MiB image with room to spare.
inline constexpr uint64_t kMaxBody = 64ull << 20;

// The request text, exactly as update servers have always received it (it offers gzip and deflate, which a
// response must still not use: see ResponseHead). The host and the path must be printable ASCII without spaces,
// the path start with '/' and hold at most 127 characters; otherwise kInvalidParameter.
base::Result<size_t> BuildGetRequest(base::MutableBytes out, std::string_view host, std::string_view path);

struct ResponseHead {
  uint16_t status = 0;
  uint64_t content_length = 0;
  bool connection_close = false;  // the server ends the connection after this response
};

// Parses a complete head (status line and header lines up to and including the blank line). Header names match
// in any case. A head without Content-Length, with Transfer-Encoding, or with a Content-Encoding other than
// identity is refused (kUnsupported); a malformed one is kProtocolError.
base::Result<ResponseHead> ParseResponseHead(std::string_view head);

// One response: feed it the connection's segments in order. The head is gathered and parsed, then the body fills
// a buffer of the announced length; bytes past it are refused.
class ResponseReader {
 public:
  // Progress after a segment.
  enum class State { kHead, kBody, kDone };

  base::Result<State> Feed(base::Bytes segment);

  State state() const { return state_; }
  const ResponseHead& head() const { return head_; }
  uint64_t expected() const { return state_ == State::kHead ? 0 : head_.content_length; }
  uint64_t received() const { return received_; }
  // The body; complete once the state is kDone.
  base::Buffer TakeBody() { return static_cast<base::Buffer&&>(body_); }

 private:
  base::Result<void> StartBody();

  State state_ = State::kHead;
  std::array<char, kMaxHead> head_bytes_{};
  size_t head_size_ = 0;
  ResponseHead head_;
  base::Buffer body_;
  uint64_t received_ = 0;
};

}  // namespace net::http
