// The wired link: a DHCP lease from the platform's DHCP4 service on a controller, awaited for a bounded time.
#pragma once

#include "base/result.h"
#include "net/clock.h"
#include "net/ipv4.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace net {

// A little over the ten seconds that a lease has always been given.
inline constexpr Millis kLeaseWait = 11000;

struct Lease {
  Ipv4 station;
  Ipv4 subnet_mask;
  Ipv4 router;  // 0.0.0.0 when the lease names none
};

// A lease on the controller; the DHCP4 child is gone again when this returns. kTimeout when no server answered
// in time, kNoMapping when the process ended without a lease.
base::Result<Lease> ObtainLease(uefi::Handle controller, uefi::Handle agent);

// Fills an IP configuration record with the lease and one default route through its router; the route entry is
// pool memory that the record's owner keeps.
base::Result<void> FillIpConfig(const Lease& lease, uefi::Ip4IpConfigData& config);

}  // namespace net
