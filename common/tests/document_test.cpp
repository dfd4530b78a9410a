// Document codes: header, old codes, sizes, escapes, headers, punctuation.
#include "common/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/textline.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace qivo {
namespace {

// Builds one full block of DOCUMENT_HEADER_SIZE bytes, zero except for the version in byte 0 and
// the mark in byte 1. The string keeps its explicit length, so the zero bytes survive when a test
// appends text behind the block.
std::string header_block(uint8_t version, uint8_t mark = DOCUMENT_HEADER_MARK) {
  std::string block(DOCUMENT_HEADER_SIZE, '\0');
  block[0] = static_cast<char>(version);
  block[1] = static_cast<char>(mark);
  return block;
}

TEST(DocumentHeaderTest, VersionOfTheFirstBlock) {
  // Passes data and size separately, because the block is full of zero bytes and a C string would
  // end at the first of them.
  const auto version = [](const std::string& bytes) {
    return document_version(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  EXPECT_EQ(version(header_block(3)), 3);
  EXPECT_EQ(version(header_block(1)), 1);
  EXPECT_EQ(version(header_block(4)), 4);
  // 5 and 0 lie just outside the versions 1 to 4. The answer 0 means "no old header", so it can't
  // also be a version.
  EXPECT_EQ(version(header_block(5)), 0);
  EXPECT_EQ(version(header_block(0)), 0);
  // A valid version number is not enough: with 0xFE in place of the mark the block counts as text.
  EXPECT_EQ(version(header_block(3, 0xFE)), 0);
  EXPECT_EQ(version(header_block(3).substr(0, 100)), 0) << "a header is a whole block";
  // Versions 1 and 2 share one old numbering, 3 and 4 the other. Version 0 maps to OLD_CODES_NONE,
  // so the result for a file without a header can be passed on without a special case.
  EXPECT_EQ(old_code_class(1), OLD_CODES_V12);
  EXPECT_EQ(old_code_class(2), OLD_CODES_V12);
  EXPECT_EQ(old_code_class(3), OLD_CODES_V34);
  EXPECT_EQ(old_code_class(4), OLD_CODES_V34);
  EXPECT_EQ(old_code_class(0), OLD_CODES_NONE);
}

// Follows the order a reader of documents uses: skip_document_header first, then old_code_class of
// its result, then read_document_line with that class. The three files hold a valid header, a
// version outside the range, and a start too short to be a block.
TEST(DocumentHeaderTest, OldDocumentsAreReadBehindTheHeaderAndConverted) {
  qivo_test::TestMachine tm;
  tm.write_file("OLD.TXT", header_block(3) + "AB\x9A\x85\r\nCD\r\n");
  tm.write_file("NEW.TXT", header_block(5) + "XY\r\n");
  // The literal is split after \xFF because a and b are hex digits and would otherwise be taken
  // into the escape. The file has six bytes in all.
  tm.write_file("SHORT.TXT", std::string("\x03\xFF"
                                         "ab\r\n"));
  tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    char line[LINE_BUFFER_SIZE];

    auto old = pc::Stream::open(dos, "OLD.TXT", "rb");
    DocumentHeader header;
    const int version = skip_document_header(*old, &header);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(header.bytes[0], 3);
    // The stream must stand exactly behind the block, or the next read would take header bytes for
    // text.
    EXPECT_EQ(old->tell(), DOCUMENT_HEADER_SIZE);
    EXPECT_EQ(read_document_line(line, *old, old_code_class(version)), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "AB\x9B\x85") << "0x9A acts as the line gap 0x9B";

    auto fresh = pc::Stream::open(dos, "NEW.TXT", "rb");
    EXPECT_EQ(skip_document_header(*fresh), 0);
    // Looking for a header must leave no trace when there is none: the bytes already examined are
    // put back, so the first line begins with the byte 5 of the block.
    EXPECT_EQ(fresh->tell(), 0);
    EXPECT_EQ(read_raw_line(line, *fresh), LINE_ENDED_HARD);
    EXPECT_EQ(static_cast<uint8_t>(line[0]), 5) << "read from the start, unconverted";

    auto short_file = pc::Stream::open(dos, "SHORT.TXT", "rb");
    // Six bytes can't fill a header block, so the result is 0 and the position returns to 0, even
    // though the file begins with the version byte 3.
    EXPECT_EQ(skip_document_header(*short_file), 0);
    EXPECT_EQ(short_file->tell(), 0);
    return 0;
  });
}

TEST(DocumentHeaderTest, CodesAfterAFixedBlankAreConvertedToo) {
  // The fixed blank 0xA0 is a unit of one byte: the code right after it is
  // still a code of the old numbering.
  qivo_test::TestMachine tm;
  // If 0xA0 were paired with the byte behind it, 0x92 would be swallowed and 0x81 would stay as it
  // is. Read correctly, 0xA0 becomes 0x7F, the pair 0x92 0x81 becomes 0x92 0x82, and the tab comes
  // out as four blanks in this line.
  tm.write_file("V1.TXT", header_block(1) + "\xA0\x92\x81x\tY\r\n");
  tm.write_file("V3.TXT", header_block(3) + "a\xA0\x9A\x85\r\n");
  tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    char line[LINE_BUFFER_SIZE];
    auto v1 = pc::Stream::open(dos, "V1.TXT", "rb");
    const int version1 = skip_document_header(*v1);
    EXPECT_EQ(read_document_line(line, *v1, old_code_class(version1)), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "\x7F\x92\x82x    Y") << "cleaned and converted";
    auto v3 = pc::Stream::open(dos, "V3.TXT", "rb");
    const int version3 = skip_document_header(*v3);
    EXPECT_EQ(read_document_line(line, *v3, old_code_class(version3)), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "a\x7F\x9B\x85");
    // The only line has been read, so the next call reports the end, not an empty line.
    EXPECT_EQ(read_document_line(line, *v3, old_code_class(version3)), LINE_AT_EOF);
    return 0;
  });
}

// The two classes change different bytes. V12 renumbers the parameter behind 0x92: 0x8A is step 10
// and becomes step 20, 0x94; 0x97 is step 23 and becomes step 46, 0xAE; 0x98 to 0x9F move up by
// 0x18, to 0xB0 to 0xB7. Parameters outside that range, such as 0xA0 and 0x41, stay. V34 moves the
// leads 0x9A to 0x9B and 0x9E to 0x9F and keeps their parameters. Units are walked in pairs, so a
// 0x9A that is the second byte of a character isn't a lead.
TEST(ConvertOldCodesTest, RenumbersSizesAndMovesLeads) {
  struct Case {
    std::string in;
    int version_class;
    std::string out;
  };
  const Case cases[] = {
      {"\x92\x80", OLD_CODES_V12, "\x92\x80"},
      {"\x92\x81", OLD_CODES_V12, "\x92\x82"},
      {"\x92\x8A", OLD_CODES_V12, "\x92\x94"},
      {"\x92\x97", OLD_CODES_V12, "\x92\xAE"},
      {"\x92\x98", OLD_CODES_V12, "\x92\xB0"},
      {"\x92\x9F", OLD_CODES_V12, "\x92\xB7"},
      {"\x92\xA0", OLD_CODES_V12, "\x92\xA0"},
      {"\x92\x41", OLD_CODES_V12, "\x92\x41"},
      {"\x9A\x85\x9A\x85", OLD_CODES_V12, "\x9A\x85\x9A\x85"},
      {"\x9A\x85", OLD_CODES_V34, "\x9B\x85"},
      {"\x9E\x80", OLD_CODES_V34, "\x9F\x80"},
      {"\x99\x80\x9F\x80", OLD_CODES_V34, "\x99\x80\x9F\x80"},
      {"\x92\x81", OLD_CODES_V34, "\x92\x81"},
      {"\xB0\x9A\x9A", OLD_CODES_V34, "\xB0\x9A\x9A"},  // a unit, then a lone lead
      {"a\x9A\x85"
       "b\x92\x90",
       OLD_CODES_V34,
       "a\x9B\x85"
       "b\x92\x90"},
      {"\x92\x81", OLD_CODES_NONE, "\x92\x81"},
  };
  for (const Case& c : cases) {
    // The conversion works in place, so it gets a copy. No length is passed; the terminating NUL
    // of the string marks the end.
    std::string line = c.in;
    convert_old_codes(line.data(), c.version_class);
    EXPECT_EQ(line, c.out);
  }
}

// Checks both ends of the ranges. Behind 0x92 the last size is at 0xB7 and 0xB8 has none. Behind
// 0x93 the values fit steps of 32: 0x80 gives 64, and 0xF6, 118 steps further, gives 64 + 118 * 32
// = 3840. Parameters below 0x80 give no size.
TEST(CharSizeTest, Examples) {
  struct Case {
    uint8_t lead, x;
    std::optional<CharSize> size;
  };
  const Case cases[] = {
      {0x92, 0x8A, CharSize{24, 24}},     {0x92, 0x8E, CharSize{14, 14}},
      {0x92, 0x9A, CharSize{24, 20}},     {0x92, 0xAA, CharSize{24, 30}},
      {0x92, 0x80, CharSize{90, 90}},     {0x92, 0xB0, CharSize{304, 304}},
      {0x92, 0xB7, CharSize{122, 122}},   {0x92, 0xB8, std::nullopt},
      {0x92, 0x7F, std::nullopt},         {0x93, 0x80, CharSize{64, 64}},
      {0x93, 0xF6, CharSize{3840, 3840}}, {0x93, 0xF7, std::nullopt},
      {0x9C, 0x80, CharSize{2, 8}},       {0x9F, 0xFF, CharSize{1536, 512}},
      {0x9D, 0x8B, CharSize{108, 144}},   {0x91, 0x80, std::nullopt},
      {0x9C, 0x10, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto size = char_size_of_code(c.lead, c.x);
    // int{...} makes the stream print a number; a uint8_t would be printed as a character.
    EXPECT_EQ(size.has_value(), c.size.has_value()) << std::hex << int{c.lead} << " " << int{c.x};
    // A mismatch above doesn't end the test, so both sides must hold a size before either is
    // dereferenced.
    if (size && c.size) {
      EXPECT_EQ(size->height, c.size->height) << std::hex << int{c.lead} << " " << int{c.x};
      EXPECT_EQ(size->width, c.size->width) << std::hex << int{c.lead} << " " << int{c.x};
    }
  }
}

// Tries every parameter with each lead from 0x80 to 0xA0, the bounds is_format_code_lead accepts,
// so that half of a width is a whole number for any size found. The counters are int because a
// uint8_t would wrap before reaching 256 and the loop would not end.
TEST(CharSizeTest, WidthsAreEven) {
  for (int lead = 0x80; lead <= 0xA0; ++lead) {
    for (int x = 0; x < 256; ++x) {
      const auto size = char_size_of_code(static_cast<uint8_t>(lead), static_cast<uint8_t>(x));
      if (size) {
        EXPECT_EQ(size->width % 2, 0) << lead << " " << x;
      }
    }
  }
}

// Gap values fit a factor of 3/2, rounded towards zero: 0xBF is the 64th negative gap, so 64 * 3 /
// 2 = 96, while the first gives 1; the line gap 0x84 is 4 * 3 / 2 = 6. Raise and spacing both fit
// a count from 0xBF: 0x80 lies 63 below it, 0xFF 64 above.
TEST(FormatCodeTest, ParameterValues) {
  EXPECT_EQ(neg_gap_units(0x80), -1);
  EXPECT_EQ(neg_gap_units(0xBF), -96);
  EXPECT_EQ(line_gap_units(0x84), 6);
  EXPECT_EQ(raise_units(0xBF), 0);
  EXPECT_EQ(raise_units(0x80), -63);
  EXPECT_EQ(letter_spacing_units(0xFF), 64);
  EXPECT_EQ(backspace_steps(0x83), 3);
  // A marked character is its ASCII code plus 0x80 behind the lead: 0xDE stands for '^' and 0x9B
  // for 0x1B. 0xFF would be 0x7F and is refused.
  EXPECT_TRUE(is_marked_ascii(MARKED_ASCII, 0xDE));
  EXPECT_TRUE(is_marked_ascii(MARKED_ASCII, 0x9B));
  EXPECT_FALSE(is_marked_ascii(MARKED_ASCII, 0xFF));
  EXPECT_FALSE(is_marked_ascii(CODE_SIZE, 0xDE));
  EXPECT_TRUE(is_format_code_lead(0x80));
  EXPECT_TRUE(is_format_code_lead(0xA0));
  EXPECT_FALSE(is_format_code_lead(0xA1));
}

// The position is the index at which parsing starts, and the length counts bytes from there, not
// from the start of the line.
struct EscapeCase {
  std::string line;
  int position;
  EscapeKind kind;
  int length;
};

TEST(ParseEscapeTest, KindsAndLengths) {
  // The limit applies to the data between the marks: 400 bytes plus two marks of two bytes give
  // 404. One byte more and the whole is no escape, rather than a shortened one.
  const std::string raw_400 = "^$" + std::string(400, 'x') + "$^";
  const std::string raw_401 = "^$" + std::string(401, 'x') + "$^";
  std::string raw_wide = "^$";
  for (int i = 0; i < 320; ++i) raw_wide += "\xB0\xA1";
  raw_wide += "$^";
  // Lengths include the marks and parentheses: "^*(12345,12345,1)" is 13 + 4 = 17. Box parameters
  // may take 14 characters, image parameters 60, a file name 28; one more makes it no escape. "^*"
  // takes two or three numbers, "^\" exactly two. For images the first and last of the seven
  // numbers refuse a minus, while the fourth to sixth accept it. A control line runs to the end of
  // the line. A marked '^' is two bytes, which makes a page break three long.
  const EscapeCase cases[] = {
      {"^^", 0, ESC_PAGE_BREAK, 2},
      {"ab^^cd", 2, ESC_PAGE_BREAK, 2},
      {"\x89\xDE^", 0, ESC_PAGE_BREAK, 3},
      {"^\x89\xDE", 0, ESC_PAGE_BREAK, 3},
      {"^@abc", 0, ESC_CONTROL_LINE, 5},
      {"xx^@abc", 2, ESC_CONTROL_LINE, 5},
      {"^$^(27)E$^", 0, ESC_RAW, 10},
      {"^$abc", 0, ESC_NONE, 0},
      {"^$$^", 0, ESC_RAW, 4},
      {raw_400, 0, ESC_RAW, 404},
      {raw_401, 0, ESC_NONE, 0},
      {raw_wide, 0, ESC_NONE, 0},  // 640 bytes of data: over the limit
      {"^*(2,3,9)", 0, ESC_BOX, 9},
      {"^\\(-1,4)x", 0, ESC_BOX, 8},
      {"^\\(1,2,3)", 0, ESC_NONE, 0},
      {"^\\(1)", 0, ESC_NONE, 0},
      {"^\\(1,a)", 0, ESC_NONE, 0},
      {"^*(1,2", 0, ESC_NONE, 0},
      {"^*(1,2,3,4)", 0, ESC_NONE, 0},
      {"^*(1--2,3)", 0, ESC_NONE, 0},
      {"^*(,3)", 0, ESC_NONE, 0},
      {"^*(1234567890,12)", 0, ESC_NONE, 0},   // 13 characters, but beyond 16 bits
      {"^*(1234567,12345)", 0, ESC_NONE, 0},   // 13 characters, 12345 fits, 1234567 not
      {"^*(12345,12345,1)", 0, ESC_BOX, 17},   // 13 characters
      {"^*(1234,12345,123)", 0, ESC_BOX, 18},  // 14 characters
      {"^*(0012,0000,0003)", 0, ESC_BOX, 18},
      {"^*(12345,12345,123)", 0, ESC_NONE, 0},  // 15 characters
      {"^&(LOGO.PCX,1,2,3,-4,-5,-6,7)", 0, ESC_IMAGE, 29},
      {"^&(LOGO.PCX)", 0, ESC_IMAGE, 12},
      {"^&(LOGO.PCX,-1)", 0, ESC_NONE, 0},
      {"^&(LOGO.PCX,0,0,0,0,0,0,-7)", 0, ESC_NONE, 0},
      {"^&(LOGO.PCX,1,2,3,4,5,6,7,8)", 0, ESC_NONE, 0},
      {"^&(" + std::string(28, 'N') + ")", 0, ESC_IMAGE, 32},
      {"^&(" + std::string(29, 'N') + ")", 0, ESC_NONE, 0},
      {"^&(A,1,2,3,4,5,6," + std::string(46, '0') + ")", 0, ESC_IMAGE, 64},  // 60 characters
      {"^&(A,1,2,3,4,5,6," + std::string(47, '0') + ")", 0, ESC_NONE, 0},
      {"^&(A,1,x)", 0, ESC_NONE, 0},
      {"^1", 0, ESC_NONE, 0},
      {"^x", 0, ESC_NONE, 0},
      {"^", 0, ESC_NONE, 0},
      {"a^^", 0, ESC_NONE, 0},
  };
  for (const EscapeCase& c : cases) {
    Escape e;
    EXPECT_EQ(parse_escape(c.line.c_str(), c.position, e), c.kind) << c.line;
    // The kind is both returned and stored, and the two must agree. A refused escape still sets
    // the length to 0.
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.length, c.length) << c.line;
  }
}

// A decimal number from 0 to 255 in "^(n)" becomes one byte; with 256, no digits or no closing
// parenthesis it stays as text. So "a^(65)^(66" gives 'a', then 'A' for 65, then the unfinished
// "^(66" unchanged.
TEST(ParseEscapeTest, RawData) {
  struct Case {
    std::string line;
    std::string data;
  };
  const Case cases[] = {
      {"^$^(27)E$^",
       "\x1B"
       "E"},
      {"^$$^", ""},
      {"^$^(256)$^", "^(256)"},
      {"^$^()$^", "^()"},
      {"^$^(0)$^", std::string(1, '\0')},
      {"^$\x89\x9B"
       "E$^",
       "\x1B"
       "E"},
      {"^$\xB0\xA1$^", "\xB0\xA1"},
      {"^$a^(65)^(66$^", "aA^(66"},
  };
  for (const Case& c : cases) {
    Escape e;
    ASSERT_EQ(parse_escape(c.line.c_str(), 0, e), ESC_RAW) << c.line;
    // Uses raw_length, since "^(0)" puts a zero byte into the data and a C string would end there.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.raw), e.raw_length), c.data) << c.line;
  }
}

TEST(ParseEscapeTest, BoxAndImageParameters) {
  // One Escape serves all calls, so each parse must overwrite what the previous one left: the
  // pattern goes from 5 back to the default, and shaded from true to false.
  Escape e;
  ASSERT_EQ(parse_escape("^*(2,3,9)", 0, e), ESC_BOX);
  EXPECT_TRUE(e.shaded);
  EXPECT_EQ(e.rows, 2);
  EXPECT_EQ(e.columns, 3);
  EXPECT_EQ(e.pattern, BOX_DEFAULT_PATTERN) << "9 is no pattern";
  ASSERT_EQ(parse_escape("^*(2,3,5)", 0, e), ESC_BOX);
  EXPECT_EQ(e.pattern, 5);
  ASSERT_EQ(parse_escape("^*(2,3)", 0, e), ESC_BOX);
  EXPECT_EQ(e.pattern, BOX_DEFAULT_PATTERN);
  ASSERT_EQ(parse_escape("^\\(-1,4)", 0, e), ESC_BOX);
  EXPECT_FALSE(e.shaded);
  EXPECT_EQ(e.rows, -1);
  EXPECT_EQ(e.columns, 4);

  ASSERT_EQ(parse_escape("^&(LOGO.PCX,1,2,3,-4,-5,-6,7)", 0, e), ESC_IMAGE);
  EXPECT_STREQ(e.file_name, "LOGO.PCX");
  EXPECT_EQ(std::vector<int>(e.numbers, e.numbers + 7), (std::vector<int>{1, 2, 3, -4, -5, -6, 7}));
  // An empty number counts as 0, and so do those left out. The previous call had filled all seven,
  // so the zeros show that old values don't remain.
  ASSERT_EQ(parse_escape("^&(LOGO.PCX,1,,3)", 0, e), ESC_IMAGE);
  EXPECT_EQ(std::vector<int>(e.numbers, e.numbers + 7), (std::vector<int>{1, 0, 3, 0, 0, 0, 0}));
  ASSERT_EQ(parse_escape("^&(\x89\xC1.PCX)", 0, e), ESC_IMAGE);
  EXPECT_STREQ(e.file_name, "A.PCX") << "marked characters count as their ASCII";
}

TEST(ParseEscapeTest, MergeFields) {
  int length = -1;
  EXPECT_EQ(parse_merge_field("^12 x", 0, length), 12);
  EXPECT_EQ(length, 3);
  // At most four digits are taken. The 5 stays in the line as text, and the length is '^' plus
  // four digits.
  EXPECT_EQ(parse_merge_field("^12345", 0, length), 1234);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(parse_merge_field("\x89\xDE"
                              "7",
                              0, length),
            7);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(parse_merge_field("^x", 0, length), -1);
  // The length was 3 from the previous call, so 0 shows that a failed parse resets it.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(parse_merge_field("x^1", 1, length), 1);
}

TEST(ControlLineTest, ControlAndMarkerLines) {
  EXPECT_TRUE(is_control_line("^@x"));
  EXPECT_TRUE(is_control_line("\x89\xDE@"));
  // The mark counts only at the very start of the line. Lines too short to hold it are ordinary
  // text.
  EXPECT_FALSE(is_control_line("x^@"));
  EXPECT_FALSE(is_control_line("^"));
  EXPECT_FALSE(is_control_line(""));
  EXPECT_TRUE(is_marker_line("^@$abc"));
  EXPECT_FALSE(is_marker_line("^@%abc"));
}

// '<' sets the odd side, '>' the even side, and no marker sets both. As long as no header has been
// taken, a one-sided line fills the other side too; after that it leaves the other side alone.
TEST(RunningHeaderTest, SidesFillEachOther) {
  RunningHeaders h;
  EXPECT_TRUE(take_running_header("^@%<Odd", h));
  EXPECT_STREQ(h.odd, "Odd");
  EXPECT_STREQ(h.even, "Odd") << "the first line alone gives both sides";
  EXPECT_TRUE(take_running_header("^@%>Even", h));
  EXPECT_STREQ(h.odd, "Odd");
  EXPECT_STREQ(h.even, "Even");
  EXPECT_TRUE(take_running_header("^@%Both", h));
  EXPECT_STREQ(h.odd, "Both");
  EXPECT_STREQ(h.even, "Both");

  RunningHeaders marked;
  EXPECT_TRUE(take_running_header("^@\x89\xA5Marked", marked));
  EXPECT_STREQ(marked.odd, "Marked");
  // A line that isn't a header returns false and leaves the headers already taken untouched.
  EXPECT_FALSE(take_running_header("^@x", marked));
  EXPECT_FALSE(take_running_header("x^@%x", marked));
  EXPECT_STREQ(marked.odd, "Marked");

  RunningHeaders even_first;
  EXPECT_TRUE(take_running_header("^@%>E", even_first));
  EXPECT_STREQ(even_first.odd, "E");
  EXPECT_STREQ(even_first.even, "E");
}

TEST(RunningHeaderTest, LongHeadersAreCutWithoutSplittingACharacter) {
  RunningHeaders h;
  EXPECT_TRUE(take_running_header(("^@%" + std::string(150, 'x')).c_str(), h));
  EXPECT_EQ(std::strlen(h.odd), 100u);

  std::string wide;
  for (int i = 0; i < 75; ++i) wide += "\xB0\xA1";
  EXPECT_TRUE(take_running_header(("^@%" + wide).c_str(), h));
  EXPECT_EQ(std::strlen(h.odd), 100u) << "50 whole characters";

  // After 'a', 49 characters of two bytes make 99. The next would need bytes 100 and 101, so it's
  // left out whole.
  EXPECT_TRUE(take_running_header(("^@%a" + wide).c_str(), h));
  EXPECT_EQ(std::string(h.odd), "a" + wide.substr(0, 98)) << "99 bytes: no half character";

  EXPECT_TRUE(take_running_header(("^@%<" + std::string(150, 'x')).c_str(), h));
  EXPECT_EQ(std::strlen(h.odd), 99u) << "the marker counts";
}

TEST(PunctuationTest, LineStartSets) {
  // Compares the whole string, so a change in the order or number of marks fails too, not just a
  // missing one.
  EXPECT_EQ(std::string(LINE_START_PUNCT_WIDE), pc::gb("。，：；！？、’”〕〉］｝）」』〗】》"));
  const std::string comma = pc::gb("，");
  EXPECT_TRUE(
      is_line_start_punct_wide(static_cast<uint8_t>(comma[0]), static_cast<uint8_t>(comma[1])));
  const std::string han = pc::gb("汉");
  EXPECT_FALSE(
      is_line_start_punct_wide(static_cast<uint8_t>(han[0]), static_cast<uint8_t>(han[1])));
  for (char c : std::string(",.:;?!)]}>")) EXPECT_TRUE(is_line_start_punct_ascii(c)) << c;
  EXPECT_FALSE(is_line_start_punct_ascii('a'));
  // Zero must be tested by itself: a search such as strchr also finds the terminating NUL, and the
  // end of a line would then pass for punctuation.
  EXPECT_FALSE(is_line_start_punct_ascii(0));
}

}  // namespace
}  // namespace qivo
