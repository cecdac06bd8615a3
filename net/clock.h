// Time as the update client's state machines see it: milliseconds from any fixed start, handed in by whoever
// drives them (a periodic timer event on firmware, the test on the bench). The machines never read a clock.
#pragma once

#include <cstdint>

namespace net {

using Millis = uint64_t;

// A one-shot deadline that is either armed or not.
class Deadline {
 public:
  void Arm(Millis now, Millis after) {
    at_ = now + after;
    armed_ = true;
  }
  void Stop() { armed_ = false; }
  bool armed() const { return armed_; }
  bool Expired(Millis now) const { return armed_ && now >= at_; }

 private:
  Millis at_ = 0;
  bool armed_ = false;
};

// Values for magic numbers and transaction identifiers.
class RandomSource {
 public:
  virtual uint32_t Next32() = 0;

 protected:
  ~RandomSource() = default;
};

}  // namespace net
