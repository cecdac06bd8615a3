// The Qv Mode page's facts from the board's information providers, fan tables and storage list.
#pragma once

#include <memory>

#include "setup/frontend/qv_mode.h"

namespace setup {

// Starts the providers (once per GUI build) and answers through them.
std::unique_ptr<QvBoardFacts> MakeProviderFacts();

}  // namespace setup
