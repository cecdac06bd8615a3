// The five protocols through which the update screens reach the client: the wired and the DSL link, DNS, HTTP
// and the download. Their tables are static; installing them on a handle a second time changes nothing.
#pragma once

#include "base/result.h"
#include "net/ipv4.h"
#include "net/update_index.h"
#include "protocols/quor_cable.h"
#include "protocols/quor_dns.h"
#include "protocols/quor_download.h"
#include "protocols/quor_http.h"
#include "protocols/quor_pppoe.h"

namespace net {

// The addresses that the screens set before DNS starts, and the one that DNS finds for HTTP.
struct SharedAddresses {
  Ipv4 dns_server;
  Ipv4 dns_station;
  Ipv4 remote;
};
SharedAddresses& Shared();

struct UpdateClient {
  protocols::QuorDnsProtocol* dns;
  protocols::QuorHttpProtocol* http;
  protocols::QuorPppoeProtocol* pppoe;
  protocols::QuorCableProtocol* cable;
  protocols::QuorDownloadProtocol* download;
};

// Installs the five protocols on handle (a new one when it is null) and returns it. On a handle that has them
// already only the handle fields are renewed.
base::Result<uefi::Handle> InstallUpdateClient(uefi::Handle image, uefi::Handle handle);
// Opens the five on the handle by the image, as the screens use them.
base::Result<UpdateClient> OpenUpdateClient(uefi::Handle image, uefi::Handle handle);

// The newest release of the index that GetIdx fetched last, or null.
const Release* NewestRelease(const protocols::HttpContext* context);

}  // namespace net
