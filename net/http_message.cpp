#include "net/http_message.h"

#include <cstring>

namespace net::http {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

bool IsTokenText(std::string_view text) {
  for (char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return !text.empty();
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

base::Result<uint64_t> ParseLength(std::string_view text) {
  if (text.empty()) return base::kProtocolError;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return base::kProtocolError;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > kMaxBody) return base::kBadBufferSize;
  }
  return value;
}

// "HTTP/1.x NNN reason"
base::Result<uint16_t> ParseStatusLine(std::string_view line) {
  if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[8] != ' ') return base::kProtocolError;
  uint16_t code = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (line[i] < '0' || line[i] > '9') return base::kProtocolError;
    code = static_cast<uint16_t>(code * 10 + (line[i] - '0'));
  }
  if (line.size() > 12 && line[12] != ' ') return base::kProtocolError;
  return code;
}

}  // namespace

base::Result<size_t> BuildGetRequest(base::MutableBytes out, std::string_view host, std::string_view path) {
  if (!IsTokenText(host) || !IsTokenText(path) || path.front() != '/' || path.size() > kMaxPath) {
    return base::kInvalidParameter;
  }
  base::ByteWriter w(out.size() > kMaxRequest ? out.first(kMaxRequest) : out);
  const std::string_view parts[] = {"GET ",
                                    path,
                                    " HTTP/1.1\r\n",
                                    "Accept: */*\r\n",
                                    "Accept-Encoding: gzip, deflate\r\n",
                                    "Host: ",
                                    host,
                                    "\r\n",
                                    "Connection: Keep-Alive\r\n",
                                    "\r\n"};
  for (std::string_view part : parts) {
    if (!w.Put(base::AsBytes(part.data(), part.size()))) return base::kInvalidParameter;
  }
  return w.written();
}

base::Result<ResponseHead> ParseResponseHead(std::string_view head) {
  if (head.size() < kBlankLine.size() || head.substr(head.size() - kBlankLine.size()) != kBlankLine) {
    return base::kProtocolError;
  }
  head.remove_suffix(2);  // every line, the last included, now ends in CR LF
  ResponseHead result;
  std::optional<uint64_t> length;
  bool first = true;
  while (!head.empty()) {
    const size_t end = head.find("\r\n");
    if (end == std::string_view::npos) return base::kProtocolError;
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + 2);
    if (line.find_first_of("\r\n") != std::string_view::npos) return base::kProtocolError;  // bare CR or LF
    if (first) {
      result.status = TRY(ParseStatusLine(line));
      first = false;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsTokenText(line.substr(0, colon))) {
      return base::kProtocolError;
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Content-Length")) {
      const uint64_t parsed = TRY(ParseLength(value));
      if (length && *length != parsed) return base::kProtocolError;
      length = parsed;
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
      return base::kUnsupported;
    } else if (EqualsIgnoringCase(name, "Content-Encoding")) {
      if (!EqualsIgnoringCase(value, "identity")) return base::kUnsupported;
    } else if (EqualsIgnoringCase(name, "Connection")) {
      result.connection_close = EqualsIgnoringCase(value, "close");
    }
  }
  if (first) return base::kProtocolError;
  if (!length) return base::kUnsupported;
  result.content_length = *length;
  return result;
}

base::Result<ResponseReader::State> ResponseReader::Feed(base::Bytes segment) {
  if (state_ == State::kDone) {
    if (!segment.empty()) return base::kProtocolError;
    return state_;
  }
  if (state_ == State::kHead) {
    // Only the bytes that can still complete the head are looked at; the rest is body.
    const size_t before = head_size_;
    const size_t room = kMaxHead - head_size_;
    const size_t copied = segment.size() < room ? segment.size() : room;
    std::memcpy(head_bytes_.data() + head_size_, segment.data(), copied);
    head_size_ += copied;
    const std::string_view gathered(head_bytes_.data(), head_size_);
    const size_t search_from = before >= 3 ? before - 3 : 0;
    const size_t blank = gathered.find(kBlankLine, search_from);
    if (blank == std::string_view::npos) {
      if (head_size_ == kMaxHead) return base::kBadBufferSize;
      return state_;
    }
    const size_t head_end = blank + kBlankLine.size();
    head_ = TRY(ParseResponseHead(gathered.substr(0, head_end)));
    TRY(StartBody());
    segment = segment.subspan(head_end - before);
  }
  if (segment.size() > head_.content_length - received_) return base::kProtocolError;
  if (!segment.empty()) std::memcpy(body_.data() + received_, segment.data(), segment.size());
  received_ += segment.size();
  if (received_ == head_.content_length) state_ = State::kDone;
  return state_;
}

base::Result<void> ResponseReader::StartBody() {
  body_ = TRY(base::Buffer::Allocate(static_cast<size_t>(head_.content_length)));
  state_ = head_.content_length == 0 ? State::kDone : State::kBody;
  return {};
}

}  // namespace net::http
