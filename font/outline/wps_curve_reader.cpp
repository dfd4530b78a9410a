// WPS curve files, one per typeface: the glyph table from the file's start,
// or 48 bytes past the signature of a file with the King index.
#include "font/outline/outline_kinds.h"
#include "font/outline/wps_curve_style.h"

namespace font {
namespace {

constexpr uint32_t KING_BASE = 48;

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    bool king = source.open.king;
    WpsIndexForm form{king ? KING_BASE : 0, king, king};
    return read_wps_curve_glyph(source, request, form, out);
  }
};

}  // namespace

const OutlineReader& wps_curve_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
