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
#include "uefi/dhcp4.h"
#include "uefi/managed_network.h"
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
    bool close_after = false;   // FIN once the segments are read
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

// A DHCP server behind the platform's DHCP4 service: a lease after a while, never, or a process that ends
// without one.
class ScriptedDhcp {
 public:
  enum class Behaviour { kLease, kBoundAlready, kSilent, kNoLease };
  ScriptedDhcp(fake::Firmware& firmware, uefi::Handle controller);
  ~ScriptedDhcp();
  uefi::Handle controller() const { return controller_; }

  Behaviour behaviour = Behaviour::kLease;
  bool asked_for_router = false;  // the option list held the parameter request list
  int children = 0;
  int starts = 0;

  struct Child;

 private:
  friend struct DhcpCalls;
  struct Binding {
    uefi::ServiceBinding binding;
    ScriptedDhcp* owner;
  };
  fake::Firmware& firmware_;
  uefi::Handle controller_;
  Binding binding_{};
  std::vector<std::unique_ptr<Child>> all_;
};

// A network controller's MNP: frames that the client transmits go to peer(), whose answers arrive on Poll.
class ScriptedMnp {
 public:
  ScriptedMnp(fake::Firmware& firmware, uefi::Handle controller);
  ~ScriptedMnp();
  uefi::Handle controller() const { return controller_; }

  std::function<std::vector<Bytes>(const Bytes& frame)> peer;
  std::vector<Bytes> sent;
  int children = 0;

  struct Child;

 private:
  friend struct MnpCalls;
  struct Binding {
    uefi::ServiceBinding binding;
    ScriptedMnp* owner;
  };
  fake::Firmware& firmware_;
  uefi::Handle controller_;
  Binding binding_{};
  std::vector<std::unique_ptr<Child>> all_;
};

}  // namespace net::testing
