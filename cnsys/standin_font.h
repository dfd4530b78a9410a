// The glyphs of our stand-in resident Chinese systems: a 16 x 16 library in
// HZK16 layout (the one the suite builds), any character scaled to any size
// by nearest neighbour, in rows of whole bytes, the leftmost pixel in the
// most significant bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace cnsys {

class StandInFont {
 public:
  // Reads the library through DOS; false when it cannot be read.
  bool load(pc::Machine& machine, const std::string& dos_path);
  // w x h pixels of the character in rows of (w + 7) / 8 bytes; false for a
  // character the library does not hold or a size of 0.
  bool render(uint16_t code, int w, int h, std::vector<uint8_t>& rows) const;

 private:
  const uint8_t* glyph_of(uint16_t code) const;
  std::vector<uint8_t> library_;
};

// The program's library: the argument when given, else HZK16 in the
// program's own directory.
std::string library_path(const std::string& program_path, const std::vector<std::string>& args);

}  // namespace cnsys
