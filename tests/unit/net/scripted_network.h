// Network services of a fake controller for the update client's native tests: UDP4 and TCP4 service bindings
// whose children talk to a peer that the test scripts, with loss, silence and malformed replies at will. They
// keep the rules a platform's drivers keep: tokens complete on Poll, Configure(null) cancels what is pending, and
// children must be destroyed.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/fake_uefi/firmware.h"
#include "tests/unit/net/test_bytes.h"
#include "uefi/tcp4.h"
#include "uefi/udp4.h"

namespace net::testing {

// A DNS server: answers each datagram with what reply() returns, or stays silent for nullopt.
class ScriptedUdp {
 public:
  // Installs the binding on controller, or on a new handle when it is null.
  ScriptedUdp(fake::Firmware& firmware, uefi::Handle controller);
  uefi::Handle controller() const { return controller_; }
  ~ScriptedUdp();

  std::function<std::optional<Bytes>(const Bytes& query)> reply;
  std::vector<Bytes> sent;
  uefi::Udp4ConfigData config{};
  int children = 0;  // alive now
  int routes_added = 0;

  struct Child;

 private:
  friend struct UdpCalls;
  struct Binding {
    uefi::ServiceBinding binding;
    ScriptedUdp* owner;
  };
  fake::Firmware& firmware_;
  uefi::Handle controller_;
  Binding binding_{};
  std::vector<std::unique_ptr<Child>> all_;
};

// An HTTP server: every request text sent gets respond(request) as its segments; closes after it when asked.
class ScriptedTcp {
 public:
  struct Response {
    std::vector<Bytes> segments;
    bool close_after = false;  // FIN once the segments are read
    bool silent_after = false;  // neither more data nor FIN: the peer is gone
  };
  ScriptedTcp(fake::Firmware& firmware, uefi::Handle controller);
  uefi::Handle controller() const { return controller_; }
  ~ScriptedTcp();

  std::function<Response(const std::string& request)> respond;
  std::vector<std::string> requests;
  bool refuse = false;
  // The server drops idle connections after this many responses on one (0: never).
  int responses_per_connection = 0;
  int children = 0;
  int connections = 0;

  struct Child;

 private:
  friend struct TcpCalls;
  struct Binding {
    uefi::ServiceBinding binding;
    ScriptedTcp* owner;
  };
  fake::Firmware& firmware_;
  uefi::Handle controller_;
  Binding binding_{};
  std::vector<std::unique_ptr<Child>> all_;
};

}  // namespace net::testing
