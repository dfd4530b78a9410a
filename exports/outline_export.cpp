// `qivo export font` of an outline library: every glyph's contour list as
// the font service hands it out (the raw output of a glyph request), turned
// into a TrueType font by fontTools.
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

#include "exports/export_command.h"
#include "exports/export_machine.h"
#include "exports/font_export.h"
#include "exports/service_config.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/host/host_files.h"
#include "pc/host/host_process.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace exports {
namespace {

// The outline typefaces by their two-letter names (0-12 simplified with the
// tail J, 13-23 traditional with the tail F) and their faces in words.
struct OutlineFace {
  std::string_view letters;
  std::string_view family;
};
constexpr std::array<OutlineFace, 24> OUTLINE_FACES = {{
    {"ST", "Song"},  {"FS", "FangSong"}, {"KT", "Kai"},      {"HT", "Hei"},     {"WB", "Weibei"},
    {"LS", "Lishu"}, {"XY", "Xiaoyao"},  {"BS", "Biaosong"}, {"XK", "Xingkai"}, {"LB", "Libian"},
    {"DH", "Dahei"}, {"YT", "Yuanti"},   {"MH", "Meihei"},   {"ST", "Song"},    {"FS", "FangSong"},
    {"KT", "Kai"},   {"HT", "Hei"},      {"XY", "Xiaoyao"},  {"ZY", "Zongyi"},  {"LB", "Libian"},
    {"DH", "Dahei"}, {"WB", "Weibei"},   {"XK", "Xingkai"},  {"HB", "Haibao"},
}};
constexpr int SYMBOL_TYPEFACE = 24;
constexpr int LAST_SIMPLIFIED = 12;

// The glyph box the service lays the contours out in: below its 560 limit,
// and twice it is the font's em.
constexpr int GLYPH_SIDE = 512;
constexpr int EM = 2 * GLYPH_SIDE;
constexpr int DESCENT = 144;  // of the em, below the baseline
constexpr uint16_t RAW_CONTOURS = 0x0100;
constexpr size_t RAW_BYTES = 3200;
constexpr int16_t RECTANGLE = -4;

struct OutlineWiring {
  bool curve = false;  // a UCDOS curve library, else a vector one
  int typeface = 0;    // 0-24
  std::string dos_name;
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<OutlineWiring> outline_wiring(const std::string& path) {
  const std::string name = upper(path.substr(path.rfind('/') + 1));
  OutlineWiring w;
  if (name.starts_with("HZKSL")) {
    w.curve = false;
  } else if (name.starts_with("HZKPS")) {
    w.curve = true;
  } else {
    return std::nullopt;
  }
  w.dos_name = name;
  const std::string_view rest = std::string_view(name).substr(5);
  if (rest == "T") {
    w.typeface = SYMBOL_TYPEFACE;
    return w;
  }
  if (rest.size() != 3 || (rest[2] != 'J' && rest[2] != 'F')) return std::nullopt;
  const bool traditional = rest[2] == 'F';
  for (int t = 0; t < static_cast<int>(OUTLINE_FACES.size()); ++t) {
    if ((t > LAST_SIMPLIFIED) == traditional && OUTLINE_FACES[t].letters == rest.substr(0, 2)) {
      w.typeface = t;
      return w;
    }
  }
  return std::nullopt;
}

// QIVOFONT.CFG naming this one outline library (and the symbol library the
// service needs beside it) and nothing else.
std::string outline_config(const OutlineWiring& w) {
  ServiceConfig config = lone_library_config();
  if (w.curve) {
    config[CONFIG_CURVE_FIRST] = "P";
    config[CONFIG_UCDOS_CURVE_DIR] = "Q:";
  } else {
    config[CONFIG_VECTOR_HEAD] = "Q:\\HZKSL";
    config[CONFIG_SYMBOL_VECTOR] = "Q:\\HZKSLT";
  }
  return config_file_bytes(config);
}

// The contour list as text lines of the writer: "C x y x y ..." in font
// units (y up), one line a contour.
std::string contours_text(const std::vector<uint8_t>& raw) {
  auto word = [&](size_t i) -> int16_t {
    return static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  };
  const size_t words = raw.size() / 2;
  std::string out;
  size_t i = 0;
  while (i < words) {
    int16_t count = word(i++);
    if (count == 0) break;
    const int points = count == RECTANGLE ? 4 : count;
    if (points < 0 || i + 2 * static_cast<size_t>(points) > words) break;  // a damaged list
    out += "C";
    for (int p = 0; p < points; ++p) {
      const int x = word(i + 2 * p) * 2;
      const int y = EM - DESCENT - word(i + 2 * p + 1) * 2;
      out += " " + std::to_string(x) + " " + std::to_string(y);
    }
    out += "\n";
    i += 2 * static_cast<size_t>(points);
  }
  return out;
}

int draw_outlines(pc::Process& process, const OutlineWiring& w, std::string& glyphs, int& count) {
  pc::Machine& machine = process.machine();
  // The contours are laid out within the client's rows, so the bitmap is as
  // tall as the glyph (and holds the raw output's bytes).
  constexpr uint16_t row_bytes = GLYPH_SIDE / 8;
  constexpr uint16_t rows = GLYPH_SIDE + 3;
  static_assert(size_t{row_bytes} * rows >= RAW_BYTES);
  fontclient::FontClient client(process, row_bytes, rows);
  if (!client.start()) return EXPORT_INPUT;
  client.call(fontproto::REQ_INIT_RESET);
  if (client.block().get(fontproto::field::STATUS) != 0) {
    client.call(fontproto::REQ_CLOSE);
    return EXPORT_INPUT;
  }
  const bool symbols = w.typeface == SYMBOL_TYPEFACE;
  std::vector<uint8_t> raw(RAW_BYTES);
  for (int lead = symbols ? 0xA1 : 0xB0; lead <= (symbols ? 0xAF : 0xF7); ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const auto code = static_cast<uint16_t>(lead << 8 | trail);
      const uint32_t cp = unicode_of_gb(code);
      if (cp == 0) continue;
      machine.memory().fill(client.bitmap(), 0, raw.size());
      client.block().set(fontproto::field::FLAGS, RAW_CONTOURS);
      client.request_glyph(code, static_cast<uint16_t>(symbols ? 0 : w.typeface), GLYPH_SIDE,
                           GLYPH_SIDE);
      // An outline glyph marks the flags with its kind (and a vector one with
      // its unit); flags left as they were mean no outline was drawn.
      if (client.block().get(fontproto::field::FLAGS) == RAW_CONTOURS) continue;
      machine.memory().read(client.bitmap(), raw);
      const std::string contours = contours_text(raw);
      if (contours.empty()) continue;
      glyphs += "G " + std::to_string(cp) + "\n" + contours;
      ++count;
    }
  }
  client.call(fontproto::REQ_CLOSE);
  return EXPORT_OK;
}

std::string python() {
  // Debian's own python3 has python3-fonttools; another python3 first on
  // the PATH may not.
  return pc::posix_files()->status("/usr/bin/python3").kind == pc::HostKind::regular
             ? "/usr/bin/python3"
             : "python3";
}

// The service uses outline libraries only with the symbol library beside
// them, and the symbols only with some face: the library that is not
// exported comes from beside the exported one, else from the suite.
struct Companion {
  std::string dos_name;
  std::string shipped;  // relative to the program directory
};
Companion companion_of(const OutlineWiring& w) {
  const bool symbols = w.typeface == SYMBOL_TYPEFACE;
  if (w.curve)
    return symbols ? Companion{"HZKPSSTJ", "UCDOS/HZKPSSTJ"} : Companion{"HZKPST", "UCDOS/HZKPST"};
  return symbols ? Companion{"HZKSLSTJ", "HZKSLSTJ"} : Companion{"HZKSLT", "HZKSLT"};
}

bool add_companion(ExportMachine& machine, const OutlineWiring& w, const std::string& library,
                   const std::string& program_dir) {
  const Companion c = companion_of(w);
  const std::string beside = host_directory_of(library) + "/" + c.dos_name;
  if (pc::posix_files()->status(beside).kind == pc::HostKind::regular &&
      machine.add_program_file(beside, c.dos_name))
    return true;
  return machine.add_program_file(program_dir + "/" + c.shipped, c.dos_name);
}

}  // namespace

bool is_outline_library(const std::string& path) {
  return outline_wiring(path).has_value();
}

int export_outline_font(const std::string& library, const std::string& out,
                        const std::string& program_dir, pc::HostIo& io) {
  const std::optional<OutlineWiring> w = outline_wiring(library);
  if (!w) return EXPORT_USAGE;
  const std::string writer =
      pc::host_executable_directory() + "/../share/qivo-export/ttf_writer.py";
  if (pc::posix_files()->status(writer).kind != pc::HostKind::regular) {
    io.write_err("qivo export font: the font writer " + writer + " is missing\n");
    return EXPORT_OUTPUT;
  }
  ExportMachine machine({library, program_dir});
  if (!machine.error().empty()) {
    io.write_err("qivo export font: " + machine.error() + "\n");
    return EXPORT_INPUT;
  }
  if (!machine.add_program_file(library, w->dos_name) ||
      !machine.add_program_file(program_dir + "/QIVOFONT.DAT", "QIVOFONT.DAT") ||
      !machine.add_program_bytes(outline_config(*w), "QIVOFONT.CFG") ||
      !add_companion(machine, *w, library, program_dir)) {
    io.write_err("qivo export font: the suite's QIVOFONT.DAT or symbol library is missing from " +
                 program_dir + "\n");
    return EXPORT_INPUT;
  }
  std::string glyphs;
  int count = 0;
  const int code = machine.run([&](pc::Process& p) { return draw_outlines(p, *w, glyphs, count); });
  if (code != EXPORT_OK || count == 0) {
    io.write_err("qivo export font: " + library + ": the font service drew no outline from it\n");
    return EXPORT_INPUT;
  }
  const OutlineFace& face =
      w->typeface == SYMBOL_TYPEFACE ? OutlineFace{"", "Symbols"} : OUTLINE_FACES[w->typeface];
  std::string input = "family QIVO " + std::string(face.family) + "\n";
  input +=
      "style " +
      std::string(w->typeface > LAST_SIMPLIFIED && w->typeface < SYMBOL_TYPEFACE ? "Traditional"
                                                                                 : "Regular") +
      "\n";
  input +=
      "source " + w->dos_name + (w->curve ? " (UCDOS curve library)" : " (vector library)") + "\n";
  input += "em " + std::to_string(EM) + "\ndescent " + std::to_string(DESCENT) + "\n" + glyphs;
  const std::string beside = out + ".qivo-new";
  std::string said;
  const pc::HostRun run = pc::run_host_program({python(), writer, beside}, ".", input,
                                               [&](std::string_view text) { said += text; });
  if (!run.started || run.exit_code != 0) {
    pc::posix_files()->remove(beside);
    io.write_err("qivo export font: fontTools could not write the font" +
                 (said.empty() ? std::string(" (python3-fonttools installed?)") : ": " + said) +
                 "\n");
    return EXPORT_OUTPUT;
  }
  if (pc::posix_files()->rename(beside, out) != pc::HOST_OK) {
    pc::posix_files()->remove(beside);
    io.write_err("qivo export font: " + out + " cannot be written\n");
    return EXPORT_OUTPUT;
  }
  io.write_out(std::to_string(count) + " outline glyphs written to " + out + "\n");
  return EXPORT_OK;
}

}  // namespace exports
