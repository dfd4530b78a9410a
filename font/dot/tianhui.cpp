// The Tianhui libraries (GBJD24S ..., the symbols GBD24T): one size and kind
// each like the UCDOS files, but every size stored by rows.
#include "font/dot/dot_driver.h"
#include "font/dot/plain_style.h"
#include "pc/dos/drives.h"

namespace font {
namespace {

constexpr int PLAIN_FROM = 60;
constexpr std::string_view SYMBOL_MARK = "24T";
constexpr std::string_view SYMBOL_SIZE_PART = "24T";

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int size = glyph_bytes(request.size_class);
    int lead = request.char_code >> 8;
    if (size > PLAIN_FROM) lead = lead_in_sized_file(lead);
    read_plain_library_glyph(source, lead, request.char_code & 0xFF, size, work);
    int pixels = glyph_pixels(request.size_class);
    return DotGlyph{pixels, pixels, glyph_row_bytes(request.size_class),
                    GlyphOrientation::horizontal, 0};
  }
};

// The symbol library has a name of its own. A name with "24T" in it is
// adapted to the size; any other name is the 24-dot library as it stands,
// and the larger sizes have none.
std::string symbol_name(const FontSettings& s, const std::string& program_dir,
                        const std::string& size_and_kind) {
  std::string name = s.tianhui_symbol_file;
  std::size_t mark = name.find(SYMBOL_MARK);
  if (mark != std::string::npos) name.replace(mark, SYMBOL_MARK.size(), size_and_kind);
  if (mark != std::string::npos || size_and_kind == SYMBOL_SIZE_PART)
    return pc::dos_upper(with_program_dir(program_dir, name));
  return {};
}

std::vector<DotNameAttempt> names(const DotDriver& self, const FontSettings& s,
                                  const std::string& program_dir, int n) {
  const std::string size_and_kind = one_size_name_part(n);
  if (size_and_kind.back() == SYMBOL_KIND)
    return {name_attempt(self, symbol_name(s, program_dir, size_and_kind), s.tianhui_symbol_file)};
  return {name_attempt(self,
                       pc::dos_upper(with_program_dir(program_dir, s.tianhui_name_head) +
                                     size_and_kind + s.tianhui_name_tail),
                       s.tianhui_name_head)};
}

const Reader READER;

}  // namespace

const DotDriver& tianhui_driver() {
  static const DotDriver driver{.family = "tianhui",
                                .first_library = FIRST_ONE_SIZE_LIBRARY,
                                .last_library = LAST_ONE_SIZE_LIBRARY,
                                .slots = ONE_SIZE_SLOTS,
                                .names = names,
                                .reader = &READER};
  return driver;
}

}  // namespace font
