/*
 * Checks the text of GET requests, the parsing of response heads and the gathering of a response
 * that arrives in pieces, all on memory buffers. ResponseReader is fed segments in order and moves
 * from kHead through kBody to kDone, after which the body is taken out of it. Refusals are tested
 * with the nearest accepted input beside them in several places, so that a limit is pinned from
 * both sides.
 */
#include "net/http_message.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/net/test_bytes.h"

namespace net::http {
namespace {

using testing::Bytes;
using testing::Text;

TEST(HttpRequest, IsTheExactText) {
  uint8_t out[kMaxRequest];
  base::Result<size_t> size = BuildGetRequest(out, "updates.example", "/Quor/updates/release/Q1.idx");
  ASSERT_TRUE(size);
  // The string is built from the returned size, because the buffer is not relied on to end in a
  // zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), *size),
            "GET /Quor/updates/release/Q1.idx HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
            "Host: updates.example\r\nConnection: Keep-Alive\r\n\r\n");
}

// Host and path are copied into a line-based format, so a space or line break in them could end
// the request line early or add a header.
TEST(HttpRequest, RefusesTextThatWouldChangeTheRequest) {
  uint8_t out[kMaxRequest];
  const struct {
    const char* what;
    std::string host, path;
  } cases[] = {
      {"header in the path", "h", "/a\r\nX-Evil: 1"},
      {"space in the path", "h", "/a b"},
      {"relative path", "h", "a/b"},
      {"path of 128 characters", "h", "/" + std::string(127, 'a')},
      {"empty host", "", "/a"},
      {"line break in the host", "h\n", "/a"},
      {"byte above ASCII", "h", "/\xe9"},
  };
  for (const auto& c : cases) EXPECT_FALSE(BuildGetRequest(out, c.host, c.path)) << c.what;
  // The slash plus 126 letters is 127 characters, the longest path accepted; the table's 128 is
  // one too many.
  EXPECT_TRUE(BuildGetRequest(out, "h", "/" + std::string(126, 'a')));
  // The request line and the Accept line already take 17 + 13 = 30 bytes, so the third line cannot
  // fit in 40.
  uint8_t small[40];
  EXPECT_FALSE(BuildGetRequest(small, "h", "/a")) << "a request longer than its buffer";
}

TEST(HttpHead, ParsesHeadersInAnyCase) {
  base::Result<ResponseHead> head =
      ParseResponseHead("HTTP/1.1 200 OK\r\nserver: x\r\ncontent-LENGTH:  42 \r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The spaces around the number are trimmed before it is read.
  EXPECT_EQ(head->content_length, 42u);
  EXPECT_TRUE(head->connection_close);
  head = ParseResponseHead("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 404);
  // Without a Connection header the flag stays false, even for HTTP/1.0.
  EXPECT_FALSE(head->connection_close);
}

// kUnsupported marks heads that are well formed but describe a body that is not handled,
// kProtocolError marks malformed or contradictory ones, and a length too large to accept gets
// kBadBufferSize.
TEST(HttpHead, RefusesHeadsItCannotRead) {
  const struct {
    const char* what;
    const char* head;
    base::Status status;
  } cases[] = {
      {"no length", "HTTP/1.1 200 OK\r\n\r\n", base::kUnsupported},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", base::kUnsupported},
      {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n\r\n", base::kUnsupported},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", base::kProtocolError},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", base::kProtocolError},
      {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       base::kBadBufferSize},
      {"not HTTP", "HTTX/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", base::kProtocolError},
      {"short code", "HTTP/1.1 20 OK\r\nContent-Length: 5\r\n\r\n", base::kProtocolError},
      {"header without colon", "HTTP/1.1 200 OK\r\nContent-Length 5\r\n\r\n", base::kProtocolError},
      {"bare LF", "HTTP/1.1 200 OK\nContent-Length: 5\r\n\r\n", base::kProtocolError},
      {"no blank line", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", base::kProtocolError},
  };
  for (const auto& c : cases) {
    base::Result<ResponseHead> head = ParseResponseHead(c.head);
    EXPECT_FALSE(head) << c.what;
    EXPECT_EQ(head.status(), c.status) << c.what;
  }
  // An encoding of identity leaves the body unchanged, so it is accepted, again in any case.
  EXPECT_TRUE(ParseResponseHead("HTTP/1.1 200 OK\r\nContent-Encoding: Identity\r\nContent-Length: 5\r\n\r\n"));
}

// Feeds the response cut at the given offsets.
base::Result<ResponseReader::State> FeedInPieces(ResponseReader& reader, const Bytes& response,
                                                 std::initializer_list<size_t> cuts) {
  // Start of the next piece. The cuts must ascend and stay within the response, since end - at is
  // unsigned and would wrap round.
  size_t at = 0;
  ResponseReader::State state = ResponseReader::State::kHead;
  std::vector<size_t> ends(cuts);
  // The response's end closes the last piece, so an empty cut list feeds everything at once.
  ends.push_back(response.size());
  for (size_t end : ends) {
    // TRY leaves with the error at the first piece refused; otherwise the state after the last
    // piece is returned.
    state = TRY(reader.Feed(base::Bytes(response.data() + at, end - at)));
    at = end;
  }
  return state;
}

TEST(HttpResponse, GathersTheHeadOverSegments) {
  const Bytes response = Text("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
  // Cuts inside the status line, inside the blank line, right after it, and inside the body.
  const std::initializer_list<size_t> cut_sets[] = {{}, {5}, {36}, {38}, {39}, {40, 45}, {1, 2, 3, 37, 41}};
  // The head is 39 bytes and the whole response 49, so the set {40, 45} feeds pieces of 40, 5 and
  // 4 bytes.
  for (const auto& cuts : cut_sets) {
    // A reader handles one response, so each set of cuts gets a new one.
    ResponseReader reader;
    base::Result<ResponseReader::State> state = FeedInPieces(reader, response, cuts);
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, ResponseReader::State::kDone);
    EXPECT_EQ(reader.received(), 10u);
    base::Buffer body = reader.TakeBody();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()), body.size()), "0123456789");
  }
}

TEST(HttpResponse, ReportsProgressAndRefusesExcess) {
  ResponseReader reader;
  ASSERT_TRUE(reader.Feed(Text("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab")));
  EXPECT_EQ(reader.state(), ResponseReader::State::kBody);
  EXPECT_EQ(reader.expected(), 4u);
  EXPECT_EQ(reader.received(), 2u);
  // Two bytes are in and 4 were announced; three more would make 5.
  EXPECT_FALSE(reader.Feed(Text("cde"))) << "more than the announced length";

  ResponseReader empty;
  base::Result<ResponseReader::State> state = empty.Feed(Text("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  ASSERT_TRUE(state);
  // With a length of 0 the blank line already completes the response, and no further Feed is
  // needed.
  EXPECT_EQ(*state, ResponseReader::State::kDone);
}

TEST(HttpResponse, RefusesAnEndlessHead) {
  ResponseReader reader;
  const Bytes line = Text("X-Filler: " + std::string(100, 'a') + "\r\n");
  ASSERT_TRUE(reader.Feed(Text("HTTP/1.1 200 OK\r\n")));
  // Starts as a success so that the loop is entered; it then stops at the first refusal.
  base::Result<ResponseReader::State> state = ResponseReader::State::kHead;
  // Each line is 112 bytes and no blank line ever comes, so the reader must give up before about
  // 11,200 bytes. Without a limit the loop would run out with a success and the check below would
  // fail.
  for (int i = 0; i < 100 && state; ++i) state = reader.Feed(line);
  EXPECT_FALSE(state);
}

}  // namespace
}  // namespace net::http
