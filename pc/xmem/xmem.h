// Memory beyond the first megabyte, each kind switched on with a size:
// BIOS extended memory (extended_memory.h), an XMS driver (xms.h) and an
// EMS manager (ems.h). The three are separate pools, as three memory boards
// would be.
#pragma once

#include <cstdint>
#include <string>

#include "pc/xmem/ems.h"
#include "pc/xmem/extended_memory.h"
#include "pc/xmem/xms.h"

namespace pc {

// "16M", "13000K", "640" (KB) into KB; false on anything else.
bool parse_size_kb(const std::string& text, uint32_t& kb);

}  // namespace pc
