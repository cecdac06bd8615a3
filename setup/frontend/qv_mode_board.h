// The Qv Mode page's facts from the board's information providers, fan tables and storage list.
#pragma once

#include <memory>

#include "setup/frontend/qv_mode.h"

namespace setup {

// Answers through the providers, which the setup pages start before the Qv Mode page is built.
std::unique_ptr<QvBoardFacts> MakeProviderFacts();

}  // namespace setup
