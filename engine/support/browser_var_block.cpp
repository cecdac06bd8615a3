#include "engine/support/browser_var_block.h"

#include <cstring>

#include "base/buffer.h"
#include "base/ucs2.h"
#include "engine/support/config_string.h"
#include "engine/support/pool.h"
#include "uefi/form_browser.h"
#include "uefi/hii.h"

namespace engine {
namespace {

LocatedProtocol<uefi::FormBrowser2> form_browser;
LocatedProtocol<uefi::HiiConfigRouting> config_routing;

// A header of the right shape whose fields the browser ignores: it picks the varstore from the arguments.
constexpr char16_t kRequestHeader[] = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&";
constexpr size_t kHeaderChars = sizeof(kRequestHeader) / sizeof(char16_t) - 1;
static_assert(kHeaderChars * sizeof(char16_t) == 112);

}  // namespace

void ForgetBrowserProtocols() {
  form_browser.Forget();
  config_routing.Forget();
}

base::Status WriteBrowserVarBlock(base::Bytes block, const uefi::Guid& varstore_guid, const char16_t* varstore_name) {
  auto browser_found = form_browser.Get();
  auto routing_found = config_routing.Get();
  if (!browser_found || !routing_found) return base::kNotFound;
  uefi::FormBrowser2* browser = *browser_found;
  uefi::HiiConfigRouting* routing = *routing_found;

  uint64_t size = 0;
  base::Status status =
      uefi::ToStatus(browser->BrowserCallback(browser, &size, nullptr, 1, &varstore_guid, varstore_name));
  if (status != base::kBufferTooSmall) return status;

  // The header, then the browser's configuration, then room for a terminator that the browser may leave out.
  auto request = base::Buffer::Allocate(size + sizeof(kRequestHeader));
  if (!request) return request.status();
  auto* text = reinterpret_cast<char16_t*>(request->data());
  std::memcpy(text, kRequestHeader, kHeaderChars * sizeof(char16_t));
  status =
      uefi::ToStatus(browser->BrowserCallback(browser, &size, text + kHeaderChars, 1, &varstore_guid, varstore_name));
  if (status.IsError()) return status;
  StripConfigValues(std::span<char16_t>(text, request->size() / sizeof(char16_t)));

  char16_t* config = nullptr;
  char16_t* progress = nullptr;
  status = uefi::ToStatus(routing->BlockToConfig(routing, text, block.data(), block.size(), &config, &progress));
  if (status.IsError()) return status;
  const PoolPtr<char16_t> config_owner(config);
  uint64_t config_size = (base::Ucs2Length(config) + 1) * sizeof(char16_t);
  return uefi::ToStatus(browser->BrowserCallback(browser, &config_size, config, 0, &varstore_guid, varstore_name));
}

}  // namespace engine
