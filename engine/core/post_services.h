// The member tables of the POST services and the logo-status protocol, as the engine installs them.
#pragma once

#include "protocols/post_services.h"

namespace engine {

protocols::PostServicesProtocol PostServicesTable();
protocols::LogoStatusProtocol LogoStatusTable();

}  // namespace engine
