#include "exports/font_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

#include "exports/export_command.h"
#include "exports/export_machine.h"
#include "exports/service_config.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/host/host_files.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace exports {
namespace {

// The service's typefaces, as --face names them and BDF calls them.
constexpr std::array<std::string_view, 4> FACE_NAMES = {"song", "fangsong", "kai", "hei"};
constexpr std::array<std::string_view, 4> FACE_FAMILIES = {"Song", "FangSong", "Kai", "Hei"};
constexpr std::string_view UCDOS_KINDS = "TSFKH";  // symbols, then the four faces
constexpr int SYMBOL_ROW = 0;
constexpr int SIZE_CLASSES = 5;

constexpr int glyph_pixels(int size_class) {
  return 16 + 8 * size_class;
}

// How a family of libraries is put before the service: the setting line of
// QIVOFONT.CFG that names it (its value with the program drive before the
// name) and the dot-matrix slots (row x 5 + size class) its library fills.
// `slots` is per library of the family as the service numbers them; a file
// name picks one of them.
struct Family {
  std::string_view name;
  std::string_view summary;
  int config_line;
};
constexpr std::array<Family, 8> FAMILIES = {{
    {"hzk16", "HZK16: 16-dot symbols and Song", 11},
    {"hzk16f", "HZK16F: 16-dot symbols and traditional Song", 12},
    {"clib40", "CLIB40J.YS: compressed 40-dot (Song 48-dot) library", 6},
    {"clib24", "CLIBS/F/K/H.DOT: 24-dot symbols and one face", 7},
    {"ucdos", "HZK24S ... HZK48H, HZK24T ...: one size, one face or the symbols", 13},
    {"wmdos", "GJ24S.DAT ... GJ48H.DAT: one size and face", 15},
    {"wps6", "CLIB16J/24J/48A/48S/48F/48K/48H.DOT of WPS 6", 17},
    {"wps", "XSDOS.LPH: the WPS full library", 4},
}};

// What the export asks the service for: the library's file under the name
// the service looks for, the setting that leads it there, and its slots.
struct Wiring {
  const Family* family = nullptr;
  std::string dos_name;      // in the program directory
  std::string config_value;  // the setting line's value
  int config_line = 0;
  std::vector<int> slots;  // row x 5 + size class
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string base_name(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

int slot(int row, int size_class) {
  return row * SIZE_CLASSES + size_class;
}

int size_class_of(int pixels) {
  return (pixels - 16) / 8;
}

// The slots of a library as letters A..Y.
std::vector<int> slots_of(std::string_view letters) {
  std::vector<int> slots;
  for (char c : letters) slots.push_back(c - 'A');
  return slots;
}

// "24S" and the like: a size of 24..48 and one kind letter.
std::optional<std::pair<int, char>> size_and_kind(std::string_view text, std::string_view kinds) {
  if (text.size() != 3 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
      !std::isdigit(static_cast<unsigned char>(text[1])))
    return std::nullopt;
  const int size = (text[0] - '0') * 10 + (text[1] - '0');
  if (size < 24 || size > 48 || size % 8 != 0 || kinds.find(text[2]) == std::string_view::npos)
    return std::nullopt;
  return std::pair{size, text[2]};
}

std::optional<Wiring> wiring_for_name(std::string_view family, const std::string& name) {
  const auto find = [](std::string_view n) -> const Family* {
    for (const Family& f : FAMILIES)
      if (f.name == n) return &f;
    return nullptr;
  };
  Wiring w;
  const auto set = [&](std::string_view fam, std::string dos, std::string value,
                       std::vector<int> slots) {
    w.family = find(fam);
    w.config_line = w.family->config_line;
    w.dos_name = std::move(dos);
    w.config_value = std::move(value);
    w.slots = std::move(slots);
    return w;
  };
  const bool any = family.empty();
  if ((any || family == "hzk16") && name == "HZK16")
    return set("hzk16", name, "Q:\\HZK16", slots_of("AF"));
  if ((any || family == "hzk16f") && name == "HZK16F")
    return set("hzk16f", name, "Q:\\HZK16F", slots_of("AF"));
  if ((any || family == "clib40") && name.ends_with(".YS"))
    return set("clib40", "CLIB40J.YS", "Q:\\CLIB40J.YS", slots_of("DJNSX"));
  if (any || family == "clib24") {
    constexpr std::string_view kinds = "SFKH";
    if (name.size() == 9 && name.starts_with("CLIB") && name.ends_with(".DOT") &&
        kinds.find(name[4]) != std::string_view::npos) {
      const int face = static_cast<int>(kinds.find(name[4]));
      Wiring r = set("clib24", name, "Q:\\" + name, {slot(SYMBOL_ROW, 1), slot(face + 1, 1)});
      r.config_line += face;
      return r;
    }
  }
  if ((any || family == "ucdos") && name.starts_with("HZK")) {
    if (auto sk = size_and_kind(std::string_view(name).substr(3), UCDOS_KINDS)) {
      const int row = static_cast<int>(UCDOS_KINDS.find(sk->second));
      return set("ucdos", name, "Q:\\HZK", {slot(row, size_class_of(sk->first))});
    }
  }
  if ((any || family == "wmdos") && name.starts_with("GJ") && name.ends_with(".DAT")) {
    if (auto sk = size_and_kind(std::string_view(name).substr(2, 3), "SFKH")) {
      const int row = 1 + static_cast<int>(std::string_view("SFKH").find(sk->second));
      return set("wmdos", name, "Q:\\GJ", {slot(row, size_class_of(sk->first))});
    }
  }
  if ((any || family == "wps6") && name.starts_with("CLIB") && name.ends_with(".DOT")) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 7> parts = {{{"16J", "AF"},
                                                                                     {"24J", "BG"},
                                                                                     {"48A", "E"},
                                                                                     {"48S", "J"},
                                                                                     {"48F", "O"},
                                                                                     {"48K", "T"},
                                                                                     {"48H", "Y"}}};
    for (const auto& [part, letters] : parts) {
      if (name == "CLIB" + std::string(part) + ".DOT")
        return set("wps6", name, "Q:\\", slots_of(letters));
    }
  }
  if ((any || family == "wps") && name == "XSDOS.LPH")
    return set("wps", name, "Q:\\XSDOS.LPH", slots_of("AFBDGJNSX"));
  return std::nullopt;
}

// A library whose name says nothing: an HZK16 by its length (the sizes the
// service tells its layouts by), else the family the user names with the
// canonical file name it stands for.
std::optional<Wiring> wiring_for(const std::string& path, std::string_view family, uint64_t length,
                                 int size, int face) {
  if (auto w = wiring_for_name(family, upper(base_name(path)))) return w;
  const std::string face_letter(1, "SFKH"[face]);
  const std::string size_text = std::to_string(size > 0 ? size : 24);
  if (family == "hzk16" || (family.empty() && length >= 190000 && length <= 270000))
    return wiring_for_name("hzk16", "HZK16");
  if (family == "hzk16f") return wiring_for_name("hzk16f", "HZK16F");
  if (family == "clib40") return wiring_for_name("clib40", "CLIB40J.YS");
  if (family == "clib24") return wiring_for_name("clib24", "CLIB" + face_letter + ".DOT");
  if (family == "ucdos") return wiring_for_name("ucdos", "HZK" + size_text + face_letter);
  if (family == "wmdos") return wiring_for_name("wmdos", "GJ" + size_text + face_letter + ".DAT");
  if (family == "wps") return wiring_for_name("wps", "XSDOS.LPH");
  return std::nullopt;
}

std::string config_for(const Wiring& w) {
  ServiceConfig config = lone_library_config();
  config[w.config_line] = w.config_value;
  return config_file_bytes(config);
}

struct Request {
  int size_class = 0;
  int face = 0;  // 0..3
  bool symbols = false;
  bool chinese = false;
};

// Draws every GB2312 code of the rows the library serves through the
// service, at the slot's own size (so nothing is scaled).
int draw_glyphs(pc::Process& process, const Request& r, BdfFont& font) {
  pc::Machine& machine = process.machine();
  const int pixels = glyph_pixels(r.size_class);
  const auto row_bytes = static_cast<uint16_t>((pixels + 7) / 8);
  const auto rows = static_cast<uint16_t>(pixels + 3);  // the service draws out_rows - 3
  fontclient::FontClient client(process, row_bytes, rows);
  if (!client.start()) return EXPORT_INPUT;
  client.call(fontproto::REQ_INIT_RESET);
  if (client.block().get(fontproto::field::STATUS) != 0) {
    client.call(fontproto::REQ_CLOSE);
    return EXPORT_INPUT;
  }
  std::vector<uint8_t> bitmap(static_cast<size_t>(row_bytes) * rows);
  for (int lead = 0xA1; lead <= 0xF7; ++lead) {
    const bool symbol_row = lead < 0xB0;
    if (symbol_row ? !r.symbols : !r.chinese) continue;
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const auto code = static_cast<uint16_t>(lead << 8 | trail);
      const uint32_t cp = unicode_of_gb(code);
      if (cp == 0) continue;
      machine.memory().fill(client.bitmap(), 0, bitmap.size());
      client.request_glyph(code, static_cast<uint16_t>(r.face), static_cast<uint16_t>(pixels),
                           static_cast<uint16_t>(pixels));
      machine.memory().read(client.bitmap(), bitmap);
      BdfGlyph glyph{cp,
                     std::vector<uint8_t>(bitmap.begin(),
                                          bitmap.begin() + static_cast<long>(row_bytes) * pixels)};
      if (std::any_of(glyph.rows.begin(), glyph.rows.end(), [](uint8_t b) { return b != 0; }))
        font.glyphs.push_back(std::move(glyph));
    }
  }
  client.call(fontproto::REQ_CLOSE);
  std::sort(font.glyphs.begin(), font.glyphs.end(),
            [](const BdfGlyph& a, const BdfGlyph& b) { return a.code_point < b.code_point; });
  return EXPORT_OK;
}

std::string families_text() {
  std::string text = "Families (--family):\n";
  for (const Family& f : FAMILIES)
    text += "  " + std::string(f.name) + "  " + std::string(f.summary) + "\n";
  return text;
}

int font_usage(pc::HostIo& io, const std::string& why) {
  io.write_err("qivo export font: " + why + "\n" + families_text() +
               "(qivo export --help tells how to use it)\n");
  return EXPORT_USAGE;
}

}  // namespace

std::string bdf_text(const BdfFont& font) {
  const int px = font.pixels;
  const int descent = px / 8;
  const int ascent = px - descent;
  const int point_size = px * 10 * 72 / 75;  // decipoints at 75 dpi
  const uint32_t default_char =
      std::any_of(font.glyphs.begin(), font.glyphs.end(),
                  [](const BdfGlyph& g) { return g.code_point == 0x25A1; })
          ? 0x25A1
          : (font.glyphs.empty() ? 0 : font.glyphs.front().code_point);
  char line[256];
  std::string out = "STARTFONT 2.1\n";
  out += "COMMENT " + font.source + "\n";
  std::snprintf(line, sizeof line, "FONT -QIVO-%s-%s-R-Normal--%d-%d-75-75-C-%d-ISO10646-1\n",
                font.family.c_str(), font.weight.c_str(), px, point_size, px * 10);
  out += line;
  std::snprintf(line, sizeof line, "SIZE %d 75 75\nFONTBOUNDINGBOX %d %d 0 %d\n", px, px, px,
                -descent);
  out += line;
  out += "STARTPROPERTIES 14\n";
  out += "FOUNDRY \"QIVO\"\n";
  out += "FAMILY_NAME \"" + font.family + "\"\n";
  out += "WEIGHT_NAME \"" + font.weight + "\"\n";
  out += "SLANT \"R\"\nSPACING \"C\"\n";
  std::snprintf(line, sizeof line,
                "PIXEL_SIZE %d\nPOINT_SIZE %d\nRESOLUTION_X 75\nRESOLUTION_Y 75\n"
                "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                "FONT_ASCENT %d\nFONT_DESCENT %d\nDEFAULT_CHAR %u\n",
                px, point_size, ascent, descent, default_char);
  out += line;
  out += "ENDPROPERTIES\n";
  out += "CHARS " + std::to_string(font.glyphs.size()) + "\n";
  const int row_bytes = (px + 7) / 8;
  for (const BdfGlyph& g : font.glyphs) {
    std::snprintf(line, sizeof line,
                  "STARTCHAR uni%04X\nENCODING %u\nSWIDTH 1000 0\nDWIDTH %d 0\nBBX %d %d 0 %d\n"
                  "BITMAP\n",
                  g.code_point, g.code_point, px, px, px, -descent);
    out += line;
    for (int y = 0; y < px; ++y) {
      for (int b = 0; b < row_bytes; ++b) {
        std::snprintf(line, sizeof line, "%02X", g.rows[static_cast<size_t>(y * row_bytes + b)]);
        out += line;
      }
      out += '\n';
    }
    out += "ENDCHAR\n";
  }
  out += "ENDFONT\n";
  return out;
}

int export_font(const std::vector<std::string>& args, pc::HostIo& io,
                const std::string& program_dir) {
  std::vector<std::string> positional;
  std::string family, face_name;
  int size = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      io.write_out(
          "Usage: qivo export font LIBRARY OUT [--size N] [--family NAME] [--face NAME]\n" +
          families_text() + "Faces (--face): song fangsong kai hei\n");
      return EXPORT_OK;
    }
    if ((a == "--size" || a == "--family" || a == "--face") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--family") family = v;
      if (a == "--face") face_name = v;
      if (a == "--size") {
        size = std::atoi(v.c_str());
        if (size < 16 || size > 48 || size % 8 != 0)
          return font_usage(io, "--size is 16, 24, 32, 40 or 48");
      }
      continue;
    }
    if (a.starts_with("--")) return font_usage(io, "unknown option " + a);
    positional.push_back(a);
  }
  if (positional.size() != 2) return font_usage(io, "give a library and an output file");
  if (!family.empty() && std::none_of(FAMILIES.begin(), FAMILIES.end(),
                                      [&](const Family& f) { return f.name == family; }))
    return font_usage(io, "no family named " + family);
  int face = -1;
  for (size_t f = 0; f < FACE_NAMES.size(); ++f)
    if (FACE_NAMES[f] == face_name) face = static_cast<int>(f);
  if (!face_name.empty() && face < 0) return font_usage(io, "no face named " + face_name);

  const std::string& library = positional[0];
  if (is_outline_library(library))
    return export_outline_font(library, positional[1], program_dir, io);
  const pc::HostStatus status = pc::posix_files()->status(library);
  if (status.kind != pc::HostKind::regular) {
    io.write_err("qivo export font: " + library + ": no such file\n");
    return EXPORT_INPUT;
  }
  std::optional<Wiring> wiring = wiring_for(library, family, status.size, size, std::max(face, 0));
  if (!wiring) {
    return font_usage(io, library + ": its name does not say which library it is; name the family");
  }
  // The slot to export: the size and face asked for, else the library's
  // first Chinese face at its first size.
  Request request;
  std::optional<int> chosen;
  for (int s : wiring->slots) {
    const int row = s / SIZE_CLASSES, sc = s % SIZE_CLASSES;
    if (size > 0 && glyph_pixels(sc) != size) continue;
    if (row == SYMBOL_ROW) continue;
    if (face >= 0 && row - 1 != face) continue;
    chosen = s;
    break;
  }
  if (!chosen) {
    for (int s : wiring->slots) {
      if (s / SIZE_CLASSES == SYMBOL_ROW && (size == 0 || glyph_pixels(s % SIZE_CLASSES) == size))
        chosen = s;
    }
  }
  if (!chosen) return font_usage(io, library + ": holds no glyphs of that size and face");
  request.size_class = *chosen % SIZE_CLASSES;
  request.face = *chosen / SIZE_CLASSES == SYMBOL_ROW ? 0 : *chosen / SIZE_CLASSES - 1;
  request.chinese = *chosen / SIZE_CLASSES != SYMBOL_ROW;
  request.symbols = std::find(wiring->slots.begin(), wiring->slots.end(),
                              slot(SYMBOL_ROW, request.size_class)) != wiring->slots.end();

  ExportMachine machine({library, program_dir});
  if (!machine.error().empty()) {
    io.write_err("qivo export font: " + machine.error() + "\n");
    return EXPORT_INPUT;
  }
  const std::string config = config_for(*wiring);
  if (!machine.add_program_file(library, wiring->dos_name) ||
      !machine.add_program_file(program_dir + "/QIVOFONT.DAT", "QIVOFONT.DAT") ||
      !machine.add_program_bytes(config, "QIVOFONT.CFG")) {
    io.write_err("qivo export font: the suite's QIVOFONT.DAT is missing from " + program_dir +
                 "\n");
    return EXPORT_INPUT;
  }
  BdfFont font;
  font.pixels = glyph_pixels(request.size_class);
  font.family =
      request.chinese ? "QIVO " + std::string(FACE_FAMILIES[request.face]) : "QIVO Symbols";
  font.weight = request.chinese && request.face == 3 ? "Bold" : "Medium";
  font.source = "from " + base_name(library) + " (" + std::string(wiring->family->name) +
                " library) by qivo export font";
  const int code = machine.run([&](pc::Process& p) { return draw_glyphs(p, request, font); });
  if (code != EXPORT_OK || font.glyphs.empty()) {
    io.write_err("qivo export font: " + library + ": the font service drew no glyph from it\n");
    return EXPORT_INPUT;
  }
  if (std::string e = commit_host_file(positional[1], bdf_text(font)); !e.empty()) {
    io.write_err("qivo export font: " + e + "\n");
    return EXPORT_OUTPUT;
  }
  io.write_out(std::to_string(font.glyphs.size()) + " glyphs of " + std::to_string(font.pixels) +
               " x " + std::to_string(font.pixels) + " written to " + positional[1] + "\n");
  return EXPORT_OK;
}

}  // namespace exports
