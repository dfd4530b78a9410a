// The WPS NT library read as a curve file: one file holding the tables of
// every library number at fixed bases.
#include <algorithm>

#include "font/outline/outline_kinds.h"
#include "font/outline/wps_curve_style.h"

namespace font {
namespace {

// The glyph tables by library number (1 = symbols).
constexpr uint32_t NT_BASES[6] = {0, 2097152, 2180949, 2758294, 3475745, 4196849};

class Reader : public OutlineReader {
 public:
  int read(OutlineSource& source, const OutlineRequest& request, OutlineData& out) const override {
    int library = std::clamp(wps_library_of(request.typeface), 1, 5);
    WpsIndexForm form{NT_BASES[library], false, true};
    return read_wps_curve_glyph(source, request, form, out);
  }
};

}  // namespace

const OutlineReader& wps_nt_curve_reader() {
  static const Reader reader;
  return reader;
}

}  // namespace font
