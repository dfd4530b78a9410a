#include "exports/service_config.h"

#include "pc/machine/charset.h"

namespace exports {

ServiceConfig lone_library_config() {
  ServiceConfig v;
  v.fill("_");
  v[1] = "J";  // vector name tails, simplified and traditional
  v[2] = "F";
  v[14] = "";                                             // UCDOS name tail
  v[16] = ".DAT";                                         // WMDOS name tail
  v[19] = "NNXNNX";                                       // curve stroke overlap
  v[20] = "ABBBBB";                                       // curve unit sizes
  v[23] = "";                                             // Tianhui name tail
  for (int line = 24; line <= 28; ++line) v[line] = "0";  // no resident system
  v[CONFIG_CURVE_FIRST] = "S";
  v[30] = "3";  // vector fill
  v[31] = "A";  // curve fill
  v[32] = "N";  // no cache: every glyph drawn from the library
  return v;
}

std::string config_file_bytes(const ServiceConfig& config) {
  std::string text;
  for (const std::string& value : config) text += value + " \r\n";
  return pc::gb(text) + "\x1A";
}

uint32_t unicode_of_gb(uint16_t gb_code) {
  const std::string utf8 =
      pc::utf8(std::string{static_cast<char>(gb_code >> 8), static_cast<char>(gb_code & 0xFF)});
  const auto* b = reinterpret_cast<const uint8_t*>(utf8.data());
  if (utf8.size() == 2) return ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
  if (utf8.size() == 3 && !(b[0] == 0xEF && b[1] == 0xBF && b[2] == 0xBD))
    return ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
  return 0;
}

}  // namespace exports
