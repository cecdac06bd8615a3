// Writing a block of bytes into the form browser's copy of a variable store, from inside a driver callback.
#pragma once

#include "base/bytes.h"
#include "base/status.h"
#include "uefi/guid.h"

namespace engine {

// Reads the browser's current configuration of the varstore, turns it into a request, has Config Routing fill the
// request from `block` and stores the result back into the browser. kNotFound without Form Browser 2 or Config
// Routing; otherwise the status of the last step.
base::Status WriteBrowserVarBlock(base::Bytes block, const uefi::Guid& varstore_guid, const char16_t* varstore_name);

void ForgetBrowserProtocols();

}  // namespace engine
