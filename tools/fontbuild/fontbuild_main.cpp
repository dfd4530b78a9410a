// qivo_fontbuild DIR: writes the font libraries the suite ships, QIVOFONT.DAT
// and a QIVOFONT.CFG naming them into the program directory DIR, from the
// free fonts of the Debian packages (paths in the arguments after DIR).
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fontbuild/config_file.h"
#include "tools/fontbuild/font_writers.h"
#include "tools/fontbuild/freetype_face.h"

namespace {

using fontbuild::FreetypeFace;
using fontbuild::GlyphBitmap;
using fontbuild::GlyphSource;

// Holds the five font paths in the order of the command line; main fills it by position from
// argv[2] to argv[6], so reordering the fields would silently swap faces.
struct Fonts {
  std::string bitmap_song;  // a 16-pixel bitmap Song face
  std::string song;
  std::string kai;
  std::string hei;
  std::string mono;
};

constexpr char USAGE[] =
    "usage: qivo_fontbuild DIR BITMAP_SONG SONG KAI HEI MONO [TRADITIONAL]\n"
    "  writes HZK16, HZK24T ... HZK48H, CLIB40J.YS, QIVOFONT.DAT and QIVOFONT.CFG into DIR,\n"
    "  and HZK16F when TRADITIONAL gives the traditional form of each line of\n"
    "  qivo_fontbuild --chinese-rows FILE\n"
    "usage: qivo_fontbuild --chinese-rows FILE\n"
    "  writes the GB2312 Chinese characters (rows 0xB0-0xF7), one a line, in UTF-8\n";

// A failed open, a short write and a failed flush all leave the stream in a failed state, so the
// single check after close covers each of them. An existing file is truncated first.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The returned source keeps a reference to the face, not a copy, so the face must outlive it. In
// build each face is declared in the same block as the writer call that uses it.
GlyphSource source_of(const FreetypeFace& face) {
  return [&face](uint16_t code) { return face.render(fontbuild::unicode_of_gb2312(code)); };
}

// A single-byte glyph of `width` x `height` from a face set to fit the width,
// centred in height.
std::function<GlyphBitmap(int)> single_byte(const FreetypeFace& face, int width, int height) {
  return [&face, width, height](int c) {
    // The explicit width makes the cell narrower than the face's pixel size, while its height
    // stays the face's pixel size. A 20-pixel face thus gives a 12 x 20 bitmap for the 12 x 24
    // cell.
    GlyphBitmap small = face.render(static_cast<char32_t>(c), width);
    GlyphBitmap cell(width, height);
    // A character the face lacks becomes a blank cell of the full size, so the font data writer
    // gets the same dimensions for each code.
    if (small.empty()) return cell;
    // The spare rows are split evenly, with an odd one left at the bottom: 20 rows in 24 start at
    // row 2, and 13 rows in 16 start at row 1.
    int top = (height - small.height) / 2;
    for (int y = 0; y < small.height; ++y)
      for (int x = 0; x < width; ++x)
        if (small.get(x, y) && y + top >= 0 && y + top < height) cell.set(x, y + top);
    return cell;
  };
}

// Shifts bind tighter than the bitwise or, so each lead byte is its marker plus the top bits.
// U+554A takes the three-byte branch: 0xE0 | 5, 0x80 | 0x15 and 0x80 | 0x0A give E5 95 8A.
std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Decodes the first character only and ignores the rest of the line. An empty line, or a lead byte
// with too few bytes after it, gives 0, which traditional_forms takes as no form.
char32_t first_code_point(const std::string& line) {
  if (line.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
  if (b(0) < 0x80) return b(0);
  if (b(0) < 0xE0 && line.size() >= 2) return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
  if (b(0) < 0xF0 && line.size() >= 3)
    return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  if (line.size() >= 4)
    return (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
  return 0;
}

// Both the list writer and the reader of the converted list walk these codes in this order, which
// is what pairs line n of the file with the n-th code.
std::vector<uint16_t> chinese_codes() {
  return fontbuild::codes_of_rows(0xB0, 0xF7);
}

void write_chinese_rows(const std::string& path) {
  std::string text;
  for (uint16_t code : chinese_codes()) {
    char32_t c = fontbuild::unicode_of_gb2312(code);
    // Unassigned positions keep their line, so lines and codes stay paired.
    text += (c != 0 ? utf8_of(c) : std::string("?")) + "\n";
  }
  write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The traditional form of each Chinese position, from the converted list.
std::map<uint16_t, char32_t> traditional_forms(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::map<uint16_t, char32_t> forms;
  std::string line;
  for (uint16_t code : chinese_codes()) {
    // A short list is an error, since the remaining codes would have no line to pair with. Lines
    // beyond the last code are not read.
    if (!std::getline(in, line)) throw std::runtime_error(path + " has too few lines");
    char32_t c = first_code_point(line);
    // The '?' placeholder, an unreadable line and an unassigned code get no entry, so the lookup
    // in build falls back to the code's own character.
    if (c != 0 && c != '?' && fontbuild::unicode_of_gb2312(code) != 0) forms[code] = c;
  }
  return forms;
}

// Each block opens its faces, writes its libraries and notes their configuration rows in config,
// keyed by row number. The configuration file is written last, so an exception in an earlier step
// leaves it unwritten.
void build(const std::string& dir, const Fonts& fonts, const std::string& traditional) {
  std::map<int, std::string> config;
  {
    FreetypeFace face(fonts.bitmap_song, 0, 16);
    write_file(dir + "/HZK16", fontbuild::write_hzk16(source_of(face)));
    config[12] = "Q:\\HZK16";
    if (!traditional.empty()) {
      std::map<uint16_t, char32_t> forms = traditional_forms(traditional);
      // Each traditional form drawn from the same face; the symbols, and a
      // form the face lacks, stay as they are.
      auto glyph = [&](uint16_t code) {
        auto form = forms.find(code);
        if (form != forms.end()) {
          GlyphBitmap g = face.render(form->second);
          if (!g.empty()) return g;
        }
        return face.render(fontbuild::unicode_of_gb2312(code));
      };
      write_file(dir + "/HZK16F", fontbuild::write_hzk16(glyph));
      config[13] = "Q:\\HZK16F";
    }
  }
  const std::pair<char, const std::string*> kinds[] = {
      {'T', &fonts.song}, {'S', &fonts.song}, {'K', &fonts.kai}, {'H', &fonts.hei}};
  // Size classes 1 to 4 stand for 24, 32, 40 and 48 pixels; with four kinds each, the loops write
  // sixteen files, HZK24T to HZK48H.
  for (int size_class = 1; size_class <= 4; ++size_class) {
    int pixels = 16 + 8 * size_class;
    for (const auto& [kind, path] : kinds) {
      // The pixel size is fixed when a face is opened, so the file is opened anew for each size
      // and kind.
      FreetypeFace face(*path, 0, pixels);
      write_file(dir + "/HZK" + std::to_string(pixels) + kind,
                 fontbuild::write_ucdos_library(kind, size_class, source_of(face)));
    }
  }
  // One row serves all sixteen files, so it holds just their common prefix, without size or kind
  // letter.
  config[14] = "Q:\\HZK";
  // The outline libraries of tools/outline: the vector libraries in the
  // program directory, the UCDOS curve libraries (used when curves come
  // first) in its UCDOS directory.
  config[1] = "HZKSL";
  config[4] = "HZKSLT";
  config[19] = "Q:\\UCDOS";
  {
    // The face sizes must agree with the size classes given in sources: class 3 is 16 + 8 * 3 = 40
    // pixels and class 4 is 48.
    FreetypeFace symbols(fonts.song, 0, 40), song(fonts.song, 0, 48), kai(fonts.kai, 0, 40),
        hei(fonts.hei, 0, 40);
    // FangSong (kind 3) has no free face: its part of the library stays empty.
    std::vector<fontbuild::KindSource> sources = {{1, 3, source_of(symbols)},
                                                  {2, 4, source_of(song)},
                                                  {4, 3, source_of(kai)},
                                                  {5, 3, source_of(hei)}};
    std::string error;
    std::vector<uint8_t> clib40 = fontbuild::write_clib40(sources, error);
    // An empty result is the writer's failure signal, with the reason in error; throwing here
    // keeps an empty library off the disk.
    if (clib40.empty()) throw std::runtime_error("CLIB40J.YS: " + error);
    write_file(dir + "/CLIB40J.YS", clib40);
    config[7] = "Q:\\CLIB40J.YS";
  }
  {
    FreetypeFace wide(fonts.mono, 0, 20), sixteen(fonts.mono, 0, 13), twelve(fonts.mono, 0, 12);
    fontbuild::SingleByteSources sources{single_byte(wide, 12, 24), single_byte(sixteen, 8, 16),
                                         single_byte(twelve, 8, 12)};
    std::vector<uint8_t> data = fontbuild::write_font_data(sources);
    // Works in place on the buffer write_font_data returned, so it has to run between that call
    // and the write.
    fontbuild::add_outline_regions(data);
    write_file(dir + "/QIVOFONT.DAT", data);
  }
  std::string cfg = fontbuild::font_config_text(config);
  write_file(dir + "/QIVOFONT.CFG", std::vector<uint8_t>(cfg.begin(), cfg.end()));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Tested before the argument count, because this form has its own count of three.
    if (argc == 3 && std::string(argv[1]) == "--chinese-rows") {
      write_chinese_rows(argv[2]);
      return 0;
    }
    // Seven counts the program name, DIR and five fonts; the eighth is the optional traditional
    // list. Wrong usage exits with 2, a failed build with 1.
    if (argc != 7 && argc != 8) {
      std::fputs(USAGE, stderr);
      return 2;
    }
    Fonts fonts{argv[2], argv[3], argv[4], argv[5], argv[6]};
    build(argv[1], fonts, argc == 8 ? argv[7] : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qivo_fontbuild: %s\n", e.what());
    return 1;
  }
  return 0;
}
