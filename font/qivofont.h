// QIVOFONT, the font service: started by a client with the far address of
// its request block, it signs on, stays resident and answers the client's
// far calls until the close request.
#pragma once

#include <functional>

#include "pc/machine/program.h"

namespace font {

struct ServiceState;

// Told the service's state after the sign-on and after every request, so
// that tests can see the tables that the block and the files do not show.
using ServiceObserver = std::function<void(const ServiceState&)>;

void register_qivofont(pc::ProgramRegistry& registry, ServiceObserver observer = {});

}  // namespace font
