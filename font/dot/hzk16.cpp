// HZK16 and HZK16F: 16 x 16 glyphs of 32 bytes, rows of two bytes. Three
// layouts are told apart by the file's length (the opener records the
// variant): without the rows 0xAA-0xAF, with every row, and with one row
// left out after 0xA9.
#include "font/detail/dot_library.h"
#include "font/dot/dot_driver.h"
#include "font/dot/plain_style.h"

namespace font {
namespace {

constexpr int LAST_SYMBOL_LEAD = 0xA9;
constexpr int GLYPH_BYTES = 32;
constexpr uint32_t VARIANT2_LENGTH = 258688;
constexpr uint32_t VARIANT0_MAX_LENGTH = 243488;
constexpr std::string_view SLOTS[] = {"AF", "AF"};
constexpr SettingFile FILES[] = {&FontSettings::hzk16_file, &FontSettings::hzk16f_file};

int lead_in_variant(int lead, int variant) {
  if (lead <= LAST_SYMBOL_LEAD) return lead;
  if (variant == 0) return lead - 6;
  if (variant == 2) return lead - 1;
  return lead;
}

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int lead = lead_in_variant(request.char_code >> 8, source.open.hzk16_variant);
    read_plain_library_glyph(source, lead, request.char_code & 0xFF, GLYPH_BYTES, work);
    return DotGlyph{16, 16, 2, GlyphOrientation::horizontal, 0};
  }
};

void record_variant(DotLibraryFile& file, const DotOpening& opening) {
  file.hzk16_variant = hzk16_variant(opening.length());
}

const Reader READER;

}  // namespace

int hzk16_variant(uint32_t file_length) {
  if (file_length == VARIANT2_LENGTH) return 2;
  if (file_length > VARIANT0_MAX_LENGTH) return 1;
  return 0;
}

const DotDriver& hzk16_driver() {
  static const DotDriver driver{.family = "hzk16",
                                .first_library = HZK16_LIBRARY,
                                .last_library = HZK16F_LIBRARY,
                                .slots = SLOTS,
                                .file_settings = FILES,
                                .always_tried_library = HZK16_LIBRARY,
                                .opened = record_variant,
                                .reader = &READER};
  return driver;
}

}  // namespace font
