// The WMDOS libraries (GJ24S.DAT ...): one size and typeface each, every
// character area from row 0xA1 on, stored by rows.
#include "font/dot/dot_driver.h"
#include "font/dot/plain_style.h"
#include "pc/dos/drives.h"

namespace font {
namespace {

// 24, 32 and 40 dots of Song, FangSong, Kai and Hei, in that order.
constexpr int FIRST_LIBRARY = 29;
constexpr int LAST_LIBRARY = 40;
constexpr std::string_view KINDS = "SFKH";
constexpr std::string_view SLOTS[] = {"BG", "BL", "BQ", "BV", "CH", "CM",
                                      "CR", "CW", "DI", "DN", "DS", "DX"};

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int size = glyph_bytes(request.size_class);
    read_plain_library_glyph(source, request.char_code >> 8, request.char_code & 0xFF, size, work);
    int pixels = glyph_pixels(request.size_class);
    return DotGlyph{pixels, pixels, glyph_row_bytes(request.size_class),
                    GlyphOrientation::horizontal, 0};
  }
};

std::vector<DotNameAttempt> names(const DotDriver& self, const FontSettings& s,
                                  const std::string& program_dir, int n) {
  const int f = n - FIRST_LIBRARY;
  return {name_attempt(self,
                       pc::dos_upper(with_program_dir(program_dir, s.wmdos_name_head) +
                                     two_digits(24 + 8 * (f / 4)) +
                                     KINDS[static_cast<std::size_t>(f % 4)] + s.wmdos_name_tail),
                       s.wmdos_name_head)};
}

const Reader READER;

}  // namespace

const DotDriver& wmdos_driver() {
  static const DotDriver driver{.family = "wmdos",
                                .first_library = FIRST_LIBRARY,
                                .last_library = LAST_LIBRARY,
                                .slots = SLOTS,
                                .names = names,
                                .reader = &READER};
  return driver;
}

}  // namespace font
