// Reading and making PCX images with netpbm in tests, so that what the
// suite writes is checked by readers nobody here wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace netpbm_check {

// A picture of black and white pixels, rows top to bottom; `set` is a
// pixel whose bit is 1 in a one-bit PCX (netpbm shows it white).
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> set;  // width x height, 0 or 1
  bool at(int x, int y) const { return set[static_cast<size_t>(y) * width + x] != 0; }
  bool operator==(const Bitmap&) const = default;
};

// A picture of colours: each pixel 0xRRGGBB.
struct Pixmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  bool operator==(const Pixmap&) const = default;
};

// False (with the reason) when the netpbm programs cannot be run here.
bool available(std::string& why);

// Runs a command line through the shell; the output in `output`.
bool run(const std::string& command, std::string& output);
std::string quoted(const std::string& path);

// pcxtoppm's reading of a PCX file, as colours and as bits (white = 1).
std::optional<Pixmap> read_pcx(const std::string& path);
std::optional<Bitmap> read_mono_pcx(const std::string& path);

// The bitmap turned by pamflip ("-r90" is a quarter turn to the left,
// "-r270" to the right), through PBM.
std::optional<Bitmap> pamflip(const Bitmap& bitmap, const std::string& how);

// Writes a PBM (1 = white here, as in the PCX) or a PPM of the picture.
bool write_pbm(const std::string& path, const Bitmap& bitmap);
bool write_ppm(const std::string& path, const Pixmap& pixmap);
// A PCX made by ppmtopcx from a PPM file (16 colours or fewer give planes
// of one bit; "-8bit" one plane of 8 bits).
bool ppmtopcx(const std::string& ppm_path, const std::string& pcx_path,
              const std::string& options = "");

// A few lines of a bitmap drawn with '#' and '.' for failure messages.
std::string sketch(const Bitmap& bitmap, int max_rows = 40);

}  // namespace netpbm_check
