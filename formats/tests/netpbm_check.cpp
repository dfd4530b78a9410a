/*
 * Runs the netpbm programs through the shell and turns pictures into files for them and their
 * output back into pictures. Commands pass through `run`, which collects standard output; the
 * readers then parse that output as PNM and unpack it into a Bitmap or Pixmap, with an empty
 * optional for any failure they detect. PBM counts 1 as black while a Bitmap counts 1 as white, so
 * the bits are inverted both on reading and on writing, and the two places must change together.
 */
#include "formats/tests/netpbm_check.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace netpbm_check {
namespace {

// Reads a binary PNM (P4, P5 or P6) from memory.
struct Pnm {
  char kind = 0;
  // maxval stays 1 for P4, whose header has no such number.
  int width = 0, height = 0, maxval = 1;
  std::string data;
};

// Reads the header numbers and takes all that follows as raster. The kind and the raster's length
// are not judged here, so callers check both before they index into `data`.
std::optional<Pnm> parse_pnm(const std::string& bytes) {
  Pnm pnm;
  size_t at = 0;
  const auto skip_space = [&] {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
  };
  const auto number = [&](int& value) {
    skip_space();
    value = 0;
    bool any = false;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
      value = value * 10 + (bytes[at++] - '0');
      any = true;
    }
    return any;
  };
  if (bytes.size() < 2 || bytes[0] != 'P') return std::nullopt;
  pnm.kind = bytes[1];
  at = 2;
  if (!number(pnm.width) || !number(pnm.height)) return std::nullopt;
  if (pnm.kind != '4' && !number(pnm.maxval)) return std::nullopt;
  // Skips exactly one byte and not all white space, because a raster may itself begin with a byte
  // such as 0x0A or 0x23 that looks like a line end or a comment.
  ++at;  // the one whitespace byte before the raster
  pnm.data = bytes.substr(at);
  return pnm;
}

std::optional<Bitmap> bitmap_of_pbm(const std::string& bytes) {
  const auto pnm = parse_pnm(bytes);
  if (!pnm || pnm->kind != '4') return std::nullopt;
  Bitmap b{pnm->width, pnm->height, {}};
  // Rows are padded to whole bytes, the leftmost pixel in the highest bit: 90 pixels take 12
  // bytes, and x = 10 is bit 5 of byte 1.
  const int row_bytes = (b.width + 7) / 8;
  if (pnm->data.size() < static_cast<size_t>(row_bytes) * b.height) return std::nullopt;
  b.set.resize(static_cast<size_t>(b.width) * b.height);
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const auto byte = static_cast<uint8_t>(pnm->data[static_cast<size_t>(y) * row_bytes + x / 8]);
      // PBM: 1 is black; the PCX bit 1 is what netpbm shows white.
      b.set[static_cast<size_t>(y) * b.width + x] = ((byte >> (7 - x % 8)) & 1) ? 0 : 1;
    }
  }
  return b;
}

}  // namespace

std::string quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new quote opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// True only when the command exits with 0; for a pipeline the shell reports its last program.
// Output is read to its end before pclose, so the command is not left blocked on a full pipe, and
// it is appended by length because rasters contain zero bytes.
bool run(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return ::pclose(pipe) == 0;
}

bool available(std::string& why) {
  std::string ignored;
  for (const char* tool : {"pcxtoppm", "ppmtopcx", "pamflip", "ppmtopgm"}) {
    if (!run(std::string("command -v ") + tool + " >/dev/null 2>&1", ignored)) {
      why = std::string(tool) + " is not installed (Debian package netpbm)";
      return false;
    }
  }
  return true;
}

std::optional<Pixmap> read_pcx(const std::string& path) {
  std::string out;
  if (!run("pcxtoppm " + quoted(path) + " 2>/dev/null", out)) return std::nullopt;
  const auto pnm = parse_pnm(out);
  // With a maxval of 255 each sample is one byte, which the 3 * i indexing below depends on.
  if (!pnm || pnm->kind != '6' || pnm->maxval != 255) return std::nullopt;
  Pixmap p{pnm->width, pnm->height, {}};
  const size_t count = static_cast<size_t>(p.width) * p.height;
  if (pnm->data.size() < 3 * count) return std::nullopt;
  p.rgb.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto c = [&](size_t k) { return static_cast<uint8_t>(pnm->data[3 * i + k]); };
    p.rgb[i] = static_cast<uint32_t>(c(0)) << 16 | static_cast<uint32_t>(c(1)) << 8 | c(2);
  }
  return p;
}

std::optional<Bitmap> read_mono_pcx(const std::string& path) {
  std::string out;
  // The colours become grey, then two levels, then a P4 file, the one kind bitmap_of_pbm accepts.
  // If pcxtoppm yields nothing, the missing picture shows up in the parsing.
  if (!run("pcxtoppm " + quoted(path) +
               " 2>/dev/null | ppmtopgm | pamthreshold -simple 2>/dev/null"
               " | pamtopnm 2>/dev/null",
           out)) {
    return std::nullopt;
  }
  return bitmap_of_pbm(out);
}

std::optional<Bitmap> pamflip(const Bitmap& bitmap, const std::string& how) {
  char name[] = "/tmp/netpbm_check_XXXXXX";
  // mkstemp creates the file and fills in the X's, so `name` must be a writable array. The
  // descriptor is closed at once because write_pbm opens the file again by its path.
  const int fd = ::mkstemp(name);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  const std::string path = name;
  std::optional<Bitmap> result;
  std::string out;
  if (write_pbm(path, bitmap) && run("pamflip " + how + " " + quoted(path), out)) {
    result = bitmap_of_pbm(out);
  }
  std::remove(path.c_str());
  return result;
}

bool write_pbm(const std::string& path, const Bitmap& bitmap) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << bitmap.width << ' ' << bitmap.height << '\n';
  const int row_bytes = (bitmap.width + 7) / 8;
  std::string row(static_cast<size_t>(row_bytes), '\0');
  for (int y = 0; y < bitmap.height; ++y) {
    // The row buffer is reused, and bits are only ever added to it, so it must be cleared for each
    // row.
    std::fill(row.begin(), row.end(), '\0');
    for (int x = 0; x < bitmap.width; ++x) {
      if (!bitmap.at(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(out);
}

bool write_ppm(const std::string& path, const Pixmap& pixmap) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << pixmap.width << ' ' << pixmap.height << "\n255\n";
  for (const uint32_t c : pixmap.rgb) {
    const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                         static_cast<char>(c)};
    out.write(rgb, 3);
  }
  return static_cast<bool>(out);
}

// `options` goes in unquoted so that it can hold several words or none. The picture is redirected
// into the file, so `run` has no output to collect.
bool ppmtopcx(const std::string& ppm_path, const std::string& pcx_path,
              const std::string& options) {
  std::string ignored;
  return run(
      "ppmtopcx " + options + " " + quoted(ppm_path) + " > " + quoted(pcx_path) + " 2>/dev/null",
      ignored);
}

// Cut at 120 columns as well as max_rows; '#' marks a set pixel, which is a white one.
std::string sketch(const Bitmap& bitmap, int max_rows) {
  std::string out;
  for (int y = 0; y < bitmap.height && y < max_rows; ++y) {
    for (int x = 0; x < bitmap.width && x < 120; ++x) out.push_back(bitmap.at(x, y) ? '#' : '.');
    out.push_back('\n');
  }
  return out;
}

}  // namespace netpbm_check
