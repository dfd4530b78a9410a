// What both font exports put before the font service: a QIVOFONT.CFG in
// which every library is absent but the one exported (and whatever it needs
// beside it), no resident system and no cache, and the Unicode code point
// of a GB2312 code for the fonts they write.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace exports {

inline constexpr int CONFIG_LINES = 33;
// Lines of QIVOFONT.CFG the exports set (counted from 0).
inline constexpr int CONFIG_VECTOR_HEAD = 0;
inline constexpr int CONFIG_SYMBOL_VECTOR = 3;
inline constexpr int CONFIG_UCDOS_CURVE_DIR = 18;
inline constexpr int CONFIG_CURVE_FIRST = 29;

using ServiceConfig = std::array<std::string, CONFIG_LINES>;

// Every library absent ("_"), the name tails and curve attributes as
// shipped, no resident system, vector libraries first, no cache.
ServiceConfig lone_library_config();

// The file's bytes: GB2312 lines ended CR LF, then 0x1A.
std::string config_file_bytes(const ServiceConfig& config);

// The code point of a GB2312 double-byte code, 0 when it has none.
uint32_t unicode_of_gb(uint16_t gb_code);

}  // namespace exports
