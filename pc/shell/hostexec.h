// Running host programs moved to the host seam; this name stays for callers.
#pragma once

#include "pc/host/host_process.h"
