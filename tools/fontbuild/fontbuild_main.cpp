// qivo_fontbuild DIR: writes the font libraries the suite ships, QIVOFONT.DAT
// and a QIVOFONT.CFG naming them into the program directory DIR, from the
// free fonts of the Debian packages (paths in the arguments after DIR).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/dot_library.h"
#include "font/dot/plain_style.h"
#include "tools/fontbuild/config_file.h"
#include "tools/fontbuild/font_writers.h"
#include "tools/fontbuild/freetype_face.h"
#include "tools/fontbuild/library_check.h"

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
    "usage: qivo_fontbuild --check DIR BITMAP_SONG SONG KAI HEI MONO [TRADITIONAL]\n"
    "  reads every dot-matrix library in DIR back and holds each glyph against FreeType's,\n"
    "  fitted as the build fits it: no ink lost at an edge, within two pixels of its place\n"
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

// One dot-matrix library the builder writes: its face, cell and
// characters, and how the service reads it back (for the self-check).
struct PlannedLibrary {
  std::string name;  // the file, and a kind for the compressed library
  const std::string* face_path;
  int size_class;  // the cell: 16 + 8k pixels
  std::vector<uint16_t> codes;
  int library;              // the service's library number
  std::string_view family;  // the driver record that reads it; empty: the library's first
  int typeface;             // the slot row's typeface (compressed kinds)
};

// A face fitted to a library's cell by the characters the library holds,
// and the character each code shows in it.
class LibraryFace {
 public:
  LibraryFace(const PlannedLibrary& plan, std::map<uint16_t, char32_t> forms)
      : face_(*plan.face_path, 0, font::glyph_pixels(plan.size_class)), forms_(std::move(forms)) {
    std::vector<char32_t> characters;
    for (uint16_t code : plan.codes)
      if (char32_t c = character(code)) characters.push_back(c);
    face_.fit_to(characters);
  }
  // The traditional form where one is given and the face has it.
  char32_t character(uint16_t code) const {
    auto form = forms_.find(code);
    if (form != forms_.end() && face_.has(form->second)) return form->second;
    return fontbuild::unicode_of_gb2312(code);
  }
  GlyphSource source() const {
    return [this](uint16_t code) { return face_.render(character(code)); };
  }
  fontbuild::PlacedGlyph reference(uint16_t code) const { return face_.place(character(code)); }

 private:
  FreetypeFace face_;
  std::map<uint16_t, char32_t> forms_;
};

constexpr char UCDOS_KINDS[] = "TSFKH";
constexpr char CLIB40_NAME[] = "CLIB40J.YS";
constexpr int CLIB40_LIBRARY = 2;
constexpr int FIRST_SYMBOL_LEAD = 0xA1;
constexpr int LAST_UCDOS_SYMBOL_LEAD = 0xAF;
constexpr int LAST_CLIB40_SYMBOL_LEAD = 0xA9;
constexpr int FIRST_CHINESE_LEAD = 0xB0;
constexpr int LAST_CHINESE_LEAD = 0xF7;

std::vector<uint16_t> ucdos_codes(char kind) {
  return kind == 'T' ? fontbuild::codes_of_rows(FIRST_SYMBOL_LEAD, LAST_UCDOS_SYMBOL_LEAD)
                     : chinese_codes();
}

// Every dot-matrix library the build writes, in the order it writes them.
std::vector<PlannedLibrary> planned_libraries(const Fonts& fonts, bool traditional) {
  std::vector<PlannedLibrary> plans;
  std::vector<uint16_t> hzk16_codes =
      fontbuild::codes_of_rows(FIRST_SYMBOL_LEAD, LAST_CHINESE_LEAD);
  plans.push_back({"HZK16", &fonts.bitmap_song, 0, hzk16_codes, font::HZK16_LIBRARY, "", 0});
  if (traditional)
    plans.push_back({"HZK16F", &fonts.bitmap_song, 0, hzk16_codes, font::HZK16F_LIBRARY, "", 0});
  const std::pair<char, const std::string*> kinds[] = {
      {'T', &fonts.song}, {'S', &fonts.song}, {'K', &fonts.kai}, {'H', &fonts.hei}};
  for (int size_class = 1; size_class <= 4; ++size_class)
    for (const auto& [kind, path] : kinds) {
      int kind_number = static_cast<int>(std::string_view(UCDOS_KINDS).find(kind));
      plans.push_back({"HZK" + std::to_string(font::glyph_pixels(size_class)) + kind, path,
                       size_class, ucdos_codes(kind),
                       font::FIRST_ONE_SIZE_LIBRARY + 5 * (size_class - 1) + kind_number, "ucdos",
                       0});
    }
  // FangSong has no free face: its part of the compressed library stays empty.
  std::vector<uint16_t> symbols =
      fontbuild::codes_of_rows(FIRST_SYMBOL_LEAD, LAST_CLIB40_SYMBOL_LEAD);
  plans.push_back(
      {std::string(CLIB40_NAME) + " symbols", &fonts.song, 3, symbols, CLIB40_LIBRARY, "", 0});
  plans.push_back(
      {std::string(CLIB40_NAME) + " Song", &fonts.song, 4, chinese_codes(), CLIB40_LIBRARY, "", 0});
  plans.push_back(
      {std::string(CLIB40_NAME) + " Kai", &fonts.kai, 3, chinese_codes(), CLIB40_LIBRARY, "", 2});
  plans.push_back(
      {std::string(CLIB40_NAME) + " Hei", &fonts.hei, 3, chinese_codes(), CLIB40_LIBRARY, "", 3});
  return plans;
}

// The compressed library's kind of a plan: 1 symbols, 2 Song, 4 Kai, 5 Hei.
int clib40_kind(const PlannedLibrary& plan) {
  if (plan.codes.front() < FIRST_CHINESE_LEAD << 8) return 1;
  return plan.typeface == 0 ? 2 : plan.typeface + 2;
}

std::map<uint16_t, char32_t> forms_of(const PlannedLibrary& plan, const std::string& traditional) {
  return plan.library == font::HZK16F_LIBRARY ? traditional_forms(traditional)
                                              : std::map<uint16_t, char32_t>{};
}

void build(const std::string& dir, const Fonts& fonts, const std::string& traditional) {
  std::map<int, std::string> config;
  std::vector<fontbuild::KindSource> clib40;
  std::vector<std::unique_ptr<LibraryFace>> clib40_faces;
  for (const PlannedLibrary& plan : planned_libraries(fonts, !traditional.empty())) {
    auto face = std::make_unique<LibraryFace>(plan, forms_of(plan, traditional));
    if (plan.library == CLIB40_LIBRARY) {
      clib40.push_back({clib40_kind(plan), plan.size_class, face->source()});
      clib40_faces.push_back(std::move(face));
      continue;
    }
    if (plan.size_class == 0) {
      write_file(dir + "/" + plan.name, fontbuild::write_hzk16(face->source()));
    } else {
      write_file(dir + "/" + plan.name,
                 fontbuild::write_ucdos_library(plan.name.back(), plan.size_class, face->source()));
    }
  }
  config[12] = "Q:\\HZK16";
  if (!traditional.empty()) config[13] = "Q:\\HZK16F";
  config[14] = "Q:\\HZK";
  // The outline libraries of tools/outline: the vector libraries in the
  // program directory, the UCDOS curve libraries (used when curves come
  // first) in its UCDOS directory.
  config[1] = "HZKSL";
  config[4] = "HZKSLT";
  config[19] = "Q:\\UCDOS";
  {
    std::string error;
    std::vector<uint8_t> data = fontbuild::write_clib40(clib40, error);
    if (data.empty()) throw std::runtime_error(std::string(CLIB40_NAME) + ": " + error);
    write_file(dir + "/" + CLIB40_NAME, data);
    config[7] = std::string("Q:\\") + CLIB40_NAME;
  }
  {
    FreetypeFace wide(fonts.mono, 0, 20), sixteen(fonts.mono, 0, 13), twelve(fonts.mono, 0, 12);
    fontbuild::SingleByteSources sources{single_byte(wide, 12, 24), single_byte(sixteen, 8, 16),
                                         single_byte(twelve, 8, 12)};
    std::vector<uint8_t> data = fontbuild::write_font_data(sources);
    fontbuild::add_outline_regions(data);
    write_file(dir + "/QIVOFONT.DAT", data);
  }
  std::string cfg = fontbuild::font_config_text(config);
  write_file(dir + "/QIVOFONT.CFG", std::vector<uint8_t>(cfg.begin(), cfg.end()));
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The self-check: every library in DIR read back and held against
// FreeType. Prints a line per library; false when one does not hold.
bool check(const std::string& dir, const Fonts& fonts, const std::string& traditional) {
  bool all_hold = true;
  for (const PlannedLibrary& plan : planned_libraries(fonts, !traditional.empty())) {
    LibraryFace face(plan, forms_of(plan, traditional));
    std::string file = plan.name.substr(0, plan.name.find(' '));
    fontbuild::LibraryUnderCheck library{plan.name,
                                         plan.library,
                                         plan.family,
                                         plan.size_class,
                                         plan.typeface,
                                         plan.codes,
                                         [&face](uint16_t code) { return face.reference(code); }};
    fontbuild::CheckReport r = fontbuild::check_library(read_file(dir + "/" + file), library);
    std::printf(
        "%-20s %s: %d glyphs, %d do not hold, %ld pixels of ink lost, at most %d from "
        "the fit's place\n",
        plan.name.c_str(), r.ok() ? "holds" : "FAILS", r.glyphs, r.failed, r.lost_pixels,
        r.worst_offset);
    for (const std::string& e : r.examples) std::printf("    %s\n", e.c_str());
    all_hold = all_hold && r.ok();
  }
  return all_hold;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--chinese-rows") {
      write_chinese_rows(argv[2]);
      return 0;
    }
    bool checking = argc > 1 && std::string(argv[1]) == "--check";
    int first = checking ? 2 : 1;
    if (argc - first != 6 && argc - first != 7) {
      std::fputs(USAGE, stderr);
      return 2;
    }
    Fonts fonts{argv[first + 1], argv[first + 2], argv[first + 3], argv[first + 4],
                argv[first + 5]};
    std::string traditional = argc - first == 7 ? argv[first + 6] : "";
    if (checking) return check(argv[first], fonts, traditional) ? 0 : 1;
    build(argv[first], fonts, traditional);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qivo_fontbuild: %s\n", e.what());
    return 1;
  }
  return 0;
}
