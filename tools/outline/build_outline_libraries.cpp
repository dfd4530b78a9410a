// Writes the outline libraries the suite ships, from the free faces:
//   vector libraries HZKSLSTJ, HZKSLKTJ, HZKSLHTJ and the symbols HZKSLT,
//   UCDOS curve libraries UCDOS\HZKPSSTJ ... and UCDOS\HZKPST,
//   WPS curve files WPS\STDOT.PS and WPS\KTDOT.PS (plain index),
//   WPS\HTDOT.PS and WPS\FHDOT.PS (the King index).
// Usage: build_outline_libraries OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/outline/outline_files.h"
#include "tools/outline/outline_glyphs.h"

namespace ob = outline_build;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out / "UCDOS");
  std::filesystem::create_directories(out / "WPS");

  struct Library {
    const char* face;
    const char* vector_name;
    const char* ucdos_name;
    const char* wps_name;
    bool king;
  };
  const Library libraries[] = {
      {ob::SONG_FACE, "HZKSLSTJ", "HZKPSSTJ", "STDOT.PS", false},
      {ob::KAI_FACE, "HZKSLKTJ", "HZKPSKTJ", "KTDOT.PS", false},
      {ob::HEI_FACE, "HZKSLHTJ", "HZKPSHTJ", "HTDOT.PS", true},
  };
  bool ok = true;
  auto write = [&](const std::filesystem::path& p, const ob::Bytes& bytes) {
    if (bytes.empty() || !ob::write_file(p.string(), bytes)) {
      std::fprintf(stderr, "build_outline_libraries: cannot write %s\n", p.c_str());
      ok = false;
    }
  };
  for (const Library& lib : libraries) {
    ob::Face face(lib.face);
    if (!face.ok()) {
      std::fprintf(stderr, "build_outline_libraries: cannot open %s\n", lib.face);
      return 1;
    }
    face.fit_to(ob::chinese_characters());
    write(out / lib.vector_name, ob::vector_library(ob::chinese_vector_glyphs(face, 96)));
    write(out / "UCDOS" / lib.ucdos_name, ob::ucdos_library(ob::chinese_curve_glyphs(
                                              face, ob::CURVE_UNIT, ob::CurveCoding::ucdos)));
    write(out / "WPS" / lib.wps_name,
          ob::wps_library(ob::chinese_curve_glyphs(face, ob::CURVE_UNIT, ob::CurveCoding::wps),
                          lib.king, false));
  }
  ob::Face song(ob::SONG_FACE);
  ob::Face hei(ob::HEI_FACE);
  song.fit_to(ob::symbol_characters());
  hei.fit_to(ob::symbol_characters(&song));
  write(out / "HZKSLT", ob::vector_library(ob::symbol_vector_glyphs(song, hei, 128)));
  write(out / "UCDOS" / "HZKPST",
        ob::ucdos_library(ob::symbol_curve_glyphs(song, hei, ob::CurveCoding::ucdos)));
  write(out / "WPS" / "FHDOT.PS",
        ob::wps_library(ob::symbol_curve_glyphs(song, hei, ob::CurveCoding::wps), true, true));
  return ok ? 0 : 1;
}
