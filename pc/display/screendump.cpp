#include "pc/display/screendump.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "pc/bios/vga.h"
#include "pc/bios/video.h"
#include "pc/display/terminal.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

std::string hex_byte(uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[v >> 4], kDigits[v & 15]};
}

std::string numbered_name(int n, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d.%s", n, extension);
  return name;
}

}  // namespace

std::string text_dump(const Video& video) {
  TextFrame frame = video.text_frame();
  std::string out = "mode " + hex_byte(video.mode()) + " cursor " +
                    std::to_string(frame.cursor_x + 1) + "," + std::to_string(frame.cursor_y + 1) +
                    "\n";
  for (int y = 0; y < kTextRows; ++y) {
    const uint16_t* row = &frame.cells[static_cast<size_t>(y * kTextColumns)];
    std::string text, attributes;
    for (int x = 0; x < kTextColumns;) {
      uint8_t c = static_cast<uint8_t>(row[x]);
      uint8_t next = x + 1 < kTextColumns ? static_cast<uint8_t>(row[x + 1]) : 0;
      if (c >= 0xA1 && c <= 0xFE && next >= 0xA1 && next <= 0xFE) {
        text += text_of_double_byte(c, next, AmbiguousWidth::narrow);
        x += 2;
      } else {
        text += text_of_single_byte(c);
        x += 1;
      }
    }
    for (int x = 0; x < kTextColumns; ++x)
      attributes += hex_byte(static_cast<uint8_t>(row[x] >> 8));
    out += text + "  " + attributes + "\n";
  }
  return out;
}

bool write_png(const std::string& path, const Video& video, std::string& error) {
  const Vga& vga = video.vga();
  std::vector<uint8_t> rgb(static_cast<size_t>(kVgaWidth) * kVgaHeight * 3);
  Rgb colours[16];
  for (uint8_t i = 0; i < 16; ++i) colours[i] = vga.colour(i);
  size_t k = 0;
  for (int y = 0; y < kVgaHeight; ++y) {
    for (int x = 0; x < kVgaWidth; ++x) {
      const Rgb& c = colours[vga.pixel(x, y)];
      rgb[k++] = c.r;
      rgb[k++] = c.g;
      rgb[k++] = c.b;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kVgaWidth;
  image.height = kVgaHeight;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

void ScreenDumper::remove_earlier_dumps() {
  std::error_code ec;
  fs::create_directories(directory_, ec);
  static const std::regex kDumpName("[0-9]{4}\\.(txt|png)");
  for (const auto& entry : fs::directory_iterator(directory_, ec)) {
    if (entry.is_regular_file(ec) && std::regex_match(entry.path().filename().string(), kDumpName))
      fs::remove(entry.path(), ec);
  }
}

std::string ScreenDumper::dump(const Video& video, std::string& error) {
  if (!enabled()) return "";
  if (count_ == 0) remove_earlier_dumps();
  ++count_;
  std::string path =
      (fs::path(directory_) / numbered_name(count_, video.graphics() ? "png" : "txt")).string();
  bool ok = false;
  if (video.graphics()) {
    ok = write_png(path, video, error);
  } else {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::string text = text_dump(video);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    ok = static_cast<bool>(f);
    if (!ok) error = path + ": cannot write the screen dump";
  }
  if (!ok) {
    failed_ = true;
    return "";
  }
  return path;
}

}  // namespace pc
