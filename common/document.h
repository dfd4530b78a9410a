// QIVO document text: the optional 1024-byte header and the old-code
// conversion, the two-byte formatting codes and the character sizes they
// set, marked ASCII, caret escapes, control lines and running headers, and
// the punctuation that may not begin a line.
//
// A unit of a line is a byte below 0x80, or a byte of 0x80 or more with the
// byte after it: lead 0xA1 and above a GB2312 character, lead 0x80..0xA0 a
// formatting code whose second byte is its parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pc {
class Stream;
}

namespace qivo {

// ---------------------------------------------------------------------------
// Header and old codes

inline constexpr int DOCUMENT_HEADER_SIZE = 1024;
inline constexpr uint8_t DOCUMENT_HEADER_MARK = 0xFF;  // second byte of a header

// The first block of a document: version 1..4 and 0xFF, then editor data.
struct DocumentHeader {
  uint8_t bytes[DOCUMENT_HEADER_SIZE];
};

// The version (1..4) of a document whose first `size` bytes are given, or
// 0 when they are no whole header (fewer than 1024 bytes, or other marks).
int document_version(const uint8_t* first_bytes, size_t size);

inline constexpr int OLD_CODES_NONE = -1;
inline constexpr int OLD_CODES_V34 = 0;  // versions 3 and 4
inline constexpr int OLD_CODES_V12 = 1;  // versions 1 and 2

// The class convert_old_codes takes for a version: 1 for versions 1-2, 0 for
// 3-4, -1 for a document without header (nothing to convert).
constexpr int old_code_class(int version) {
  return version == 1 || version == 2   ? OLD_CODES_V12
         : version == 3 || version == 4 ? OLD_CODES_V34
                                        : OLD_CODES_NONE;
}

// Reads the first 1024 bytes of a stream at its start: after a header the
// stream stays behind it and the version (1..4) is returned; otherwise the
// stream goes back to its start and 0 is returned. `header` (may be null)
// receives the block.
int skip_document_header(pc::Stream& stream, DocumentHeader* header = nullptr);

// Rewrites the codes of an older document in place: class 1 renumbers the
// sizes (0x92 x), class 0 moves leads 0x9A..0x9E up by one; other classes
// leave the line. Stops at the NUL, also after a lead byte.
void convert_old_codes(char* line, int version_class);

// read_text_line followed by convert_old_codes (same results).
int read_document_line(char* buffer, pc::Stream& stream, int version_class);

// ---------------------------------------------------------------------------
// Units and formatting codes

inline constexpr int UNIT_180 = 180;  // layout units per inch
inline constexpr int DEFAULT_CHAR_HEIGHT = 24;
inline constexpr int DEFAULT_CHAR_WIDTH = 24;
inline constexpr int DEFAULT_LINE_GAP = 6;

inline constexpr uint8_t FORMAT_CODE_FIRST = 0x80;
inline constexpr uint8_t FORMAT_CODE_LAST = 0xA0;
constexpr bool is_format_code_lead(uint8_t lead) {
  return lead >= FORMAT_CODE_FIRST && lead <= FORMAT_CODE_LAST;
}

// Lead bytes of the formatting codes.
inline constexpr uint8_t CODE_NEG_GAP = 0x88;         // 0x80..0xBF: negative gap
inline constexpr uint8_t CODE_MARK = 0x88;            // 0xFE / 0xFF: marks
inline constexpr uint8_t MARKED_ASCII = 0x89;         // marked ASCII character
inline constexpr uint8_t CODE_CHINESE_FONT = 0x91;    // typeface x - 0x80
inline constexpr uint8_t CODE_SIZE = 0x92;            // 0x80..0xB7: size tables
inline constexpr uint8_t CODE_FREE_SIZE = 0x93;       // side (x - 0x7E) * 32
inline constexpr uint8_t CODE_ATTRIBUTE = 0x94;       // ATTR_* switches
inline constexpr uint8_t CODE_DECORATION = 0x95;      // DECO_* switches
inline constexpr uint8_t CODE_LATIN_FONT = 0x96;      // typeface x - 0x80 (0..10)
inline constexpr uint8_t CODE_BACKSPACE = 0x97;       // back x - 0x80 half steps
inline constexpr uint8_t CODE_RAISE = 0x98;           // raise by x - 0xBF units
inline constexpr uint8_t CODE_LETTER_SPACING = 0x99;  // x - 0xBF units per character
inline constexpr uint8_t CODE_LINE_GAP = 0x9B;        // gap (x - 0x80) * 36 / 24
inline constexpr uint8_t CODE_SHAPED_SIZE = 0x9C;     // 0x9C..0x9F: shaped sizes
inline constexpr uint8_t CODE_SHAPED_SIZE_LAST = 0x9F;

// Second bytes of CODE_MARK.
inline constexpr uint8_t CODE_MARK_OPEN = 0xFE;   // one more level of a nestable mark
inline constexpr uint8_t CODE_MARK_CLOSE = 0xFF;  // closes all levels

// Second bytes of CODE_ATTRIBUTE.
inline constexpr uint8_t ATTR_HOLLOW_ON = 0x80;
inline constexpr uint8_t ATTR_HOLLOW_OFF = 0x81;
inline constexpr uint8_t ATTR_BOX_START = 0x82;
inline constexpr uint8_t ATTR_BOX_END = 0x83;
inline constexpr uint8_t ATTR_GREY_ON = 0x84;
inline constexpr uint8_t ATTR_GREY_OFF = 0x85;
inline constexpr uint8_t ATTR_SUPERSCRIPT_ON = 0x86;
inline constexpr uint8_t ATTR_SUPERSCRIPT_OFF = 0x87;  // either off code ends both
inline constexpr uint8_t ATTR_SUBSCRIPT_ON = 0x88;
inline constexpr uint8_t ATTR_SUBSCRIPT_OFF = 0x89;
inline constexpr uint8_t ATTR_ROTATE_90 = 0x8A;
inline constexpr uint8_t ATTR_ROTATE_270 = 0x8B;
inline constexpr uint8_t ATTR_ROTATE_180 = 0x8C;
inline constexpr uint8_t ATTR_ROTATE_OFF = 0x8D;
inline constexpr uint8_t ATTR_SLANT_LEFT = 0x8E;
inline constexpr uint8_t ATTR_SLANT_RIGHT = 0x8F;
inline constexpr uint8_t ATTR_SLANT_OFF = 0x90;
inline constexpr uint8_t ATTR_OVERLINE_START = 0x91;
inline constexpr uint8_t ATTR_OVERLINE_END = 0x92;
inline constexpr uint8_t ATTR_UNDERLINE_FIRST = 0x93;  // style 1; 0x99 is style 7
inline constexpr uint8_t ATTR_UNDERLINE_LAST = 0x99;
inline constexpr uint8_t ATTR_UNDERLINE_OFF = 0x9A;
inline constexpr uint8_t ATTR_TOP_ALIGN_START = 0x9B;
inline constexpr uint8_t ATTR_TOP_ALIGN_END = 0x9C;
inline constexpr uint8_t ATTR_CENTRE_LINE = 0x9D;
inline constexpr uint8_t ATTR_RIGHT_ALIGN_LINE = 0x9E;

// Second bytes of CODE_DECORATION.
inline constexpr uint8_t DECO_BACKGROUND_FIRST = 0x80;  // style x - 0x80 (0..6)
inline constexpr uint8_t DECO_BACKGROUND_LAST = 0x86;
inline constexpr uint8_t DECO_BACKGROUND_OFF = 0x87;
inline constexpr uint8_t DECO_RELIEF_FIRST = 0x88;  // depth x - 0x87 (1..7)
inline constexpr uint8_t DECO_RELIEF_LAST = 0x8E;
inline constexpr uint8_t DECO_RELIEF_OFF = 0x8F;
inline constexpr uint8_t DECO_PATTERN_FIRST = 0x90;  // pattern x - 0x8F (1..7)
inline constexpr uint8_t DECO_PATTERN_LAST = 0x96;
inline constexpr uint8_t DECO_PATTERN_OFF = 0x97;

// The values the parameter byte x of a code stands for, in units.
constexpr int neg_gap_units(uint8_t x) {
  return -((x - 0x7F) * 36 / 24);
}  // x 0x80..0xBF
constexpr int line_gap_units(uint8_t x) {
  return (x - 0x80) * 36 / 24;
}
constexpr int raise_units(uint8_t x) {
  return x - 0xBF;
}
constexpr int letter_spacing_units(uint8_t x) {
  return x - 0xBF;
}
constexpr int backspace_steps(uint8_t x) {
  return x - 0x80;
}

// Marked ASCII: 0x89 x with x in 0xA1..0xFE or x = 0x9B stands for x - 0x80.
constexpr bool is_marked_ascii(uint8_t lead, uint8_t x) {
  return lead == MARKED_ASCII && ((x >= 0xA1 && x <= 0xFE) || x == 0x9B);
}

// ---------------------------------------------------------------------------
// Character sizes

inline constexpr int SIZE_TABLE[16] = {150, 136, 120, 100, 80, 72, 66, 60,
                                       54,  48,  40,  36,  32, 28, 24, 20};
inline constexpr int BIG_SIZE_TABLE[8] = {304, 278, 252, 226, 200, 174, 148, 122};

struct CharSize {
  int height = 0;
  int width = 0;
  bool operator==(const CharSize&) const = default;
};

// The size a CODE_SIZE, CODE_FREE_SIZE or CODE_SHAPED_SIZE code sets (the
// width rounded up to even), or nothing for any other code or parameter.
std::optional<CharSize> char_size_of_code(uint8_t lead, uint8_t x);

// ---------------------------------------------------------------------------
// Caret escapes

enum EscapeKind : int {
  ESC_NONE = 0,
  ESC_PAGE_BREAK = 1,    // ^^
  ESC_CONTROL_LINE = 2,  // ^@ ... to the end of the line
  ESC_RAW = 3,           // ^$ ... $^
  ESC_BOX = 8,           // ^\(rows,cols) or ^*(rows,cols[,pattern])
  ESC_IMAGE = 9,         // ^&(file,p1,...,p7)
};

inline constexpr int RAW_TEXT_MAX = 400;  // characters between ^$ and $^
inline constexpr int RAW_DATA_MAX = 638;  // bytes of raw data after ^(n)
inline constexpr int BOX_TEXT_MAX = 14;
inline constexpr int BOX_DEFAULT_PATTERN = 2;
inline constexpr int IMAGE_TEXT_MAX = 60;
inline constexpr int IMAGE_NAME_MAX = 28;
inline constexpr int IMAGE_NUMBERS = 7;

struct Escape {
  EscapeKind kind = ESC_NONE;
  int length = 0;  // bytes from the caret through the end of the escape
  // ESC_RAW
  int raw_length = 0;
  uint8_t raw[RAW_DATA_MAX] = {};
  // ESC_BOX
  bool shaded = false;  // ^* (a shaded rectangle) rather than ^\ (a line)
  int rows = 0;
  int columns = 0;
  int pattern = BOX_DEFAULT_PATTERN;
  // ESC_IMAGE
  char file_name[IMAGE_NAME_MAX + 1] = {};
  int numbers[IMAGE_NUMBERS] = {};
};

// Bytes of a caret at the 0-based offset: 1 for '^', 2 for the marked caret
// 0x89 0xDE, 0 for anything else.
int caret_length(const char* line, int position);

// The escape whose caret stands at the 0-based offset `position` (a unit
// boundary); fills `escape` and returns its kind (ESC_NONE, length 0, for
// anything that is no complete escape).
EscapeKind parse_escape(const char* line, int position, Escape& escape);

// A merge field at the offset: a caret and one to four digits (a fifth digit
// is text after the field). Returns the number as written (0..9999), -1 for
// no field; the field's bytes in `length`.
int parse_merge_field(const char* line, int position, int& length);

// ---------------------------------------------------------------------------
// Control lines and running headers

// A line that begins with "^@": never printed.
bool is_control_line(const char* line);
// A control line "^@$": the manuscript-paper formatter's marker line.
bool is_marker_line(const char* line);

inline constexpr int RUNNING_HEADER_MAX = 100;  // bytes after "^@%", marker included
inline constexpr int RUNNING_HEADER_SCAN_LINES = 10;

struct RunningHeaders {
  char odd[RUNNING_HEADER_MAX + 1] = {};
  char even[RUNNING_HEADER_MAX + 1] = {};
};

// For a header line "^@%text", "^@%<text" (odd pages) or "^@%>text" (even
// pages), records the text and returns true; a side-specific text also
// fills the other side while that is empty. Other lines: false, no change.
bool take_running_header(const char* line, RunningHeaders& headers);

// ---------------------------------------------------------------------------
// Line-start punctuation: characters that stay at the end of the line
// before rather than begin a line.

// "。，：；！？、’”〕〉］｝）」』〗】》" in GB2312, two bytes each.
inline constexpr char LINE_START_PUNCT_WIDE[] =
    "\xA1\xA3\xA3\xAC\xA3\xBA\xA3\xBB\xA3\xA1\xA3\xBF\xA1\xA2\xA1\xAF\xA1\xB1\xA1\xB3"
    "\xA1\xB5\xA3\xDD\xA3\xFD\xA3\xA9\xA1\xB9\xA1\xBB\xA1\xBD\xA1\xBF\xA1\xB7";
inline constexpr char LINE_START_PUNCT_ASCII[] = ",.:;?!)]}>";

bool is_line_start_punct_wide(uint8_t lead, uint8_t second);
bool is_line_start_punct_ascii(uint8_t c);

}  // namespace qivo
