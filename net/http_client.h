// The HTTP client: one TCP4 connection to port 80 of the update server, GET requests over it one after another,
// each response received into a buffer of its announced length with progress figures. A connection that the
// server has closed in the meantime is opened again once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/buffer.h"
#include "base/result.h"
#include "net/ipv4.h"
#include "net/network_child.h"
#include "net/poll_wait.h"
#include "uefi/network_types.h"
#include "uefi/tcp4.h"

namespace net {

inline constexpr Millis kHttpConnectWait = 20000;
// The longest pause in a response before the server is taken to be gone.
inline constexpr Millis kHttpReceiveWait = 30000;
inline constexpr Millis kHttpCloseWait = 5000;
// Bytes asked of TCP4 per receive.
inline constexpr size_t kHttpSegment = 16384;

struct HttpSettings {
  Ipv4 station;
  Ipv4 subnet_mask;
  Ipv4 server;
  const uefi::Ip4IpConfigData* routes = nullptr;
};

// Read by a progress timer while a body arrives; both are 0 outside a transfer.
struct HttpProgress {
  volatile uint64_t expected = 0;
  volatile uint64_t received = 0;
};

class HttpClient {
 public:
  static base::Result<std::unique_ptr<HttpClient>> Connect(uefi::Handle controller, uefi::Handle agent,
                                                           const HttpSettings& settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The body of a 200 response to GET path. A 404 is kNotFound, another status kProtocolError.
  base::Result<base::Buffer> Get(std::string_view host, std::string_view path, HttpProgress& progress);
  // Closes the connection gracefully and releases the child.
  base::Result<void> Disconnect();
  uint32_t connections() const { return connections_; }

 private:
  HttpClient(uefi::Handle controller, uefi::Handle agent, const HttpSettings& settings)
      : controller_(controller), agent_(agent), settings_(settings) {}
  base::Result<void> Open();
  void Abort();
  base::Result<void> Wait(CompletionEvent* event, Millis timeout);
  base::Result<void> AwaitOrAbort(Millis timeout);
  base::Result<base::Buffer> Exchange(base::Bytes request, HttpProgress& progress, bool& answered);

  uefi::Handle controller_;
  uefi::Handle agent_;
  HttpSettings settings_;
  NetworkChild<uefi::Tcp4, uefi::Tcp4ServiceBinding> tcp_;
  CompletionEvent* event_ = nullptr;
  bool configured_ = false;
  bool connected_ = false;
  uint32_t connections_ = 0;
  std::unique_ptr<uint8_t[]> segment_;
};

}  // namespace net
