/*
 * Writes what a Video shows to numbered files: a listing of characters and attributes in text
 * mode, a PNG picture made from the planes in mode 12h. ScreenDumper::dump chooses the form from
 * the current mode, and its first call clears out the dumps of an earlier run. Failures come back
 * as text in `error`, with an empty path.
 */
#include "pc/display/screendump.h"

#include <png.h>

#include <cstdio>
#include <regex>
#include <vector>

#include "pc/bios/vga.h"
#include "pc/bios/video.h"
#include "pc/display/terminal.h"

namespace pc {
namespace {

std::string hex_byte(uint8_t v) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  return std::string{DIGITS[v >> 4], DIGITS[v & 15]};
}

std::string numbered_name(int n, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d.%s", n, extension);
  return name;
}

// "out" and "out/" both give "out/0001.txt"; an empty directory gives the bare name.
std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Makes the dump directory when it is missing, that one level only: a
// mistyped path never becomes a tree of new directories.
void make_dump_directory(HostFiles& files, const std::string& path) {
  if (path.empty() || files.status(path).exists()) return;
  files.make_directory(path);
}

}  // namespace

// The first line has the mode in hex and the cursor counted from 1. Each row follows as its text,
// two spaces and 160 hex digits, two for each cell's attribute.
std::string text_dump(const Video& video) {
  TextFrame frame = video.text_frame();
  std::string out = "mode " + hex_byte(video.mode()) + " cursor " +
                    std::to_string(frame.cursor_x + 1) + "," + std::to_string(frame.cursor_y + 1) +
                    "\n";
  for (int y = 0; y < TEXT_ROWS; ++y) {
    const uint16_t* row = &frame.cells[static_cast<size_t>(y * TEXT_COLUMNS)];
    std::string text, attributes;
    for (int x = 0; x < TEXT_COLUMNS;) {
      uint8_t c = static_cast<uint8_t>(row[x]);
      // In the last column there is no partner; 0 makes a lead byte there count as a single byte.
      uint8_t next = x + 1 < TEXT_COLUMNS ? static_cast<uint8_t>(row[x + 1]) : 0;
      // Two neighbours in A1h to FEh are one double-byte character: D6h D0h is converted together
      // and both cells are skipped.
      if (c >= 0xA1 && c <= 0xFE && next >= 0xA1 && next <= 0xFE) {
        text += text_of_double_byte(c, next, AmbiguousWidth::narrow);
        x += 2;
      } else {
        text += text_of_single_byte(c);
        x += 1;
      }
    }
    for (int x = 0; x < TEXT_COLUMNS; ++x)
      attributes += hex_byte(static_cast<uint8_t>(row[x] >> 8));
    out += text + "  " + attributes + "\n";
  }
  return out;
}

bool png_of(const Video& video, std::string& png, std::string& error) {
  const Vga& vga = video.vga();
  std::vector<uint8_t> rgb(static_cast<size_t>(VGA_WIDTH) * VGA_HEIGHT * 3);
  Rgb colours[16];
  // Looked up once per colour number rather than for each of the 307200 pixels.
  for (uint8_t i = 0; i < 16; ++i) colours[i] = vga.colour(i);
  size_t k = 0;
  for (int y = 0; y < VGA_HEIGHT; ++y) {
    for (int x = 0; x < VGA_WIDTH; ++x) {
      const Rgb& c = colours[vga.pixel(x, y)];
      rgb[k++] = c.r;
      rgb[k++] = c.g;
      rgb[k++] = c.b;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = VGA_WIDTH;
  image.height = VGA_HEIGHT;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call writes the data and sets
  // `size` to the bytes used.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
      png.resize(size);
      return true;
    }
  }
  error = image.message;
  png_image_free(&image);
  return false;
}

bool write_png(const std::string& path, const Video& video, std::string& error, HostFiles& files) {
  std::string png;
  if (!png_of(video, png, error)) {
    error = path + ": " + error;
    return false;
  }
  if (HostError e = write_host_file(files, path, png); e != HOST_OK) {
    error = path + ": " + host_error_text(e);
    return false;
  }
  return true;
}

void ScreenDumper::remove_earlier_dumps() {
  make_dump_directory(*files_, directory_);
  // The whole name must match, so "notes.txt" and "0001.txt.bak" stay.
  static const std::regex DUMP_NAME("[0-9]{4}\\.(txt|png)");
  std::vector<std::string> names;
  files_->list(directory_, names);
  for (const auto& name : names) {
    std::string path = join(directory_, name);
    if (std::regex_match(name, DUMP_NAME) && files_->status(path).is_regular())
      files_->remove(path);
  }
}

std::string ScreenDumper::dump(const Video& video, std::string& error) {
  if (!enabled()) return "";
  if (count_ == 0) remove_earlier_dumps();
  // Counted before writing, so a failed dump still uses up its number.
  ++count_;
  std::string path = join(directory_, numbered_name(count_, video.graphics() ? "png" : "txt"));
  bool ok = false;
  if (video.graphics()) {
    ok = write_png(path, video, error, *files_);
  } else {
    ok = write_host_file(*files_, path, text_dump(video)) == HOST_OK;
    if (!ok) error = path + ": cannot write the screen dump";
  }
  if (!ok) {
    failed_ = true;
    return "";
  }
  return path;
}

}  // namespace pc
