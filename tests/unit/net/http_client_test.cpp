// The HTTP client over a scripted TCP4 service: requests, heads over segments, refused responses, a connection
// the server closed, and a server that stops in mid-body.
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/firmware_test.h"
#include "tests/unit/net/scripted_network.h"

namespace net {
namespace {

using testing::Bytes;
using testing::Text;

class HttpClientTest : public test::FirmwareTest {
 protected:
  // Called by each test after it has scripted the server, since a refusal already shows up here.
  base::Result<std::unique_ptr<HttpClient>> Connect() {
    return HttpClient::Connect(server.controller(), firmware.image(), settings);
  }
  testing::ScriptedTcp server{firmware, nullptr};
  HttpSettings settings{Ipv4::Of(10, 0, 2, 15), Ipv4::Of(255, 255, 255, 0), Ipv4::Of(10, 0, 2, 80), nullptr};
  HttpProgress progress;
};

testing::ScriptedTcp::Response Ok(const std::string& body) {
  // The lower case header name also makes the client match it regardless of case.
  const std::string head = "HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(body.size()) + "\r\n\r\n";
  // The head is cut in the middle of its blank line, the body in two.
  const std::string all = head + body;
  // For the body "index" the head is 38 bytes, so the cuts fall at 36 and 40 and the segments hold
  // 36, 4 and 3 bytes. The middle one carries both the end of the head and the start of the body.
  const size_t cut1 = head.size() - 2;
  const size_t cut2 = head.size() + body.size() / 2;
  return {{Text(all.substr(0, cut1)), Text(all.substr(cut1, cut2 - cut1)), Text(all.substr(cut2))}};
}

TEST_F(HttpClientTest, FetchesABodyGatheredOverSegments) {
  const std::string body(50000, 'z');
  server.respond = [&](const std::string&) { return Ok(body); };
  base::Result<std::unique_ptr<HttpClient>> client = Connect();
  ASSERT_TRUE(client);
  base::Result<base::Buffer> got = (*client)->Get("updates.example", "/Quor/a.idx", progress);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got->data()), got->size()), body);
  ASSERT_EQ(server.requests.size(), 1u);
  // Compared as a whole, so a change in header order or spelling fails here as well.
  EXPECT_EQ(server.requests[0],
            "GET /Quor/a.idx HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\nHost: updates.example\r\n"
            "Connection: Keep-Alive\r\n\r\n");
  // Both counters return to zero once Get is done, so a reader of progress does not take an old
  // transfer for a running one.
  EXPECT_EQ(progress.expected, 0u) << "no transfer runs any more";
  EXPECT_EQ(progress.received, 0u);
  EXPECT_TRUE((*client)->Disconnect());
  // The client object still exists here: Disconnect alone must give the child back.
  EXPECT_EQ(server.children, 0);
}

TEST_F(HttpClientTest, RefusesWhatIsNotAPlainOk) {
  const struct {
    const char* what;
    std::string response;
    base::Status status;
  } cases[] = {
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here.", base::kNotFound},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", base::kProtocolError},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", base::kUnsupported},
      {"no length", "HTTP/1.1 200 OK\r\n\r\nhello", base::kUnsupported},
  };
  for (const auto& c : cases) {
    // The true makes the server close after its response. Even so, a body without a length is
    // refused, not read up to the close.
    server.respond = [&](const std::string&) { return testing::ScriptedTcp::Response{{Text(c.response)}, true}; };
    base::Result<std::unique_ptr<HttpClient>> client = Connect();
    ASSERT_TRUE(client) << c.what;
    EXPECT_EQ((*client)->Get("h", "/f", progress).status(), c.status) << c.what;
  }
  // Each pass destroys its client at the end of the loop body, so a child left over from any
  // refusal would show here.
  EXPECT_EQ(server.children, 0);
}

TEST_F(HttpClientTest, ReconnectsOnceWhenTheServerClosedTheConnection) {
  server.respond = [&](const std::string&) { return Ok("index"); };
  // The server closes after one response, so the client's kept connection is dead when the second
  // Get begins.
  server.responses_per_connection = 1;
  base::Result<std::unique_ptr<HttpClient>> client = Connect();
  ASSERT_TRUE(client);
  EXPECT_TRUE((*client)->Get("h", "/a.idx", progress));
  base::Result<base::Buffer> second = (*client)->Get("h", "/b.zip", progress);
  ASSERT_TRUE(second);
  EXPECT_EQ(server.connections, 2);
  // One request for a.idx, then b.zip once on the closed connection and once on the new one. Two
  // connections show that it reconnected a single time.
  EXPECT_EQ(server.requests.size(), 3u) << "the second request went out twice";
}

TEST_F(HttpClientTest, AServerThatStopsInMidBodyTimesOut) {
  server.respond = [&](const std::string&) {
    // Announces 100 bytes, sends 4, then goes silent with the connection open.
    return testing::ScriptedTcp::Response{{Text("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf")}, false, true};
  };
  base::Result<std::unique_ptr<HttpClient>> client = Connect();
  ASSERT_TRUE(client);
  EXPECT_EQ((*client)->Get("h", "/f", progress).status(), base::kTimeout);
  // The client is still alive at this point, so the failed Get itself must have released the
  // child.
  EXPECT_EQ(server.children, 0) << "the connection is dropped with its child";
}

TEST_F(HttpClientTest, AConnectionClosedInMidBodyFails) {
  server.respond = [&](const std::string&) {
    return testing::ScriptedTcp::Response{{Text("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf")}, true};
  };
  base::Result<std::unique_ptr<HttpClient>> client = Connect();
  ASSERT_TRUE(client);
  // The same 4 of 100 bytes, but here the server closes. The service's own status comes through,
  // which tells a close from a silence.
  EXPECT_EQ((*client)->Get("h", "/f", progress).status(), uefi::kConnectionFin);
}

TEST_F(HttpClientTest, ARefusedConnectionLeavesNothingBehind) {
  server.refuse = true;
  EXPECT_EQ(Connect().status(), uefi::kConnectionRefused);
  // A failed Connect returns no client that could clean up later, so it has to release its child
  // before returning.
  EXPECT_EQ(server.children, 0);
}

}  // namespace
}  // namespace net
