// Authentication of the client to the access concentrator: PAP with a restart timer of its own, and CHAP with
// MD5, which answers each Challenge the peer sends.
#pragma once

#include <array>
#include <cstdint>

#include "base/buffer.h"
#include "base/result.h"
#include "net/clock.h"
#include "net/credentials.h"
#include "net/ppp_negotiation.h"

namespace net::ppp {

enum class AuthOutcome { kPending, kSucceeded, kFailed };

// MD5 of RFC 1321.
std::array<uint8_t, 16> Md5(std::initializer_list<base::Bytes> parts);

// An Authenticate-Request: the Peer-ID and the password, each after its length byte.
base::Result<base::Buffer> BuildPapRequest(uint8_t identifier, const Credentials& credentials);

// The Response to a Challenge packet: Value-Size 16, MD5 over the identifier, the secret and the challenge value,
// then the login name. A challenge whose value does not fit its packet is kProtocolError.
base::Result<base::Buffer> BuildChapResponse(const Packet& challenge, const Credentials& credentials);

class PapClient {
 public:
  PapClient(PacketSink& sink, Identifiers& identifiers, Timing timing = {})
      : sink_(sink), identifiers_(identifiers), timing_(timing) {}

  void Start(const Credentials& credentials, Millis now);
  void Receive(const Packet& packet);
  // Retransmits the request until the peer answers; after Max-Configure sends, authentication has failed.
  void Advance(const Credentials& credentials, Millis now);
  AuthOutcome outcome() const { return outcome_; }

 private:
  void SendRequest(const Credentials& credentials, Millis now);

  PacketSink& sink_;
  Identifiers& identifiers_;
  Timing timing_;
  AuthOutcome outcome_ = AuthOutcome::kPending;
  bool started_ = false;
  uint8_t sends_ = 0;
  Deadline restart_;
};

class ChapClient {
 public:
  explicit ChapClient(PacketSink& sink) : sink_(sink) {}

  void Receive(const Packet& packet, const Credentials& credentials);
  AuthOutcome outcome() const { return outcome_; }

 private:
  PacketSink& sink_;
  AuthOutcome outcome_ = AuthOutcome::kPending;
};

}  // namespace net::ppp
