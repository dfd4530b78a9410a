// Line cleaning and the string, name and option helpers (no files).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/textline.h"

namespace qivo {
namespace {

// A writable copy of a byte string in a line buffer.
struct Buffer {
  // The text must leave room for its terminator in the array, since nothing checks its length.
  // Bytes after a NUL inside the text are copied too, though str() does not show them.
  explicit Buffer(std::string_view text) {
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
  }
  // Stops at the first NUL, as C code reading the line would. A helper that turns a byte into NUL
  // therefore shortens the result.
  std::string str() const { return bytes; }
  // The spare bytes exceed what the line helpers are told they may use, and zeroing the array
  // keeps a line terminated even after its own terminator is overwritten.
  char bytes[LINE_BUFFER_SIZE + 16] = {};
};

struct TabCase {
  std::string in;
  int limit;
  std::string out;
};

TEST(ExpandTabsTest, ExpandsToColumnsOfEightWhileRoomLasts) {
  const std::vector<TabCase> cases = {
      {"AB\tX", 1500, "AB      X"},
      {"ABCDEFGH\tX", 1500, "ABCDEFGH        X"},
      {"AB\t", 1500, "AB"},
      {"\t\tX", 1500, std::string(16, ' ') + "X"},
      {"A\tB\tC", 1500, "A       B       C"},
      {"\xB0\xA1\tX", 1500, "\xB0\xA1      X"},
      {"no tabs", 1500, "no tabs"},
      // 8 bytes of room is not more than 10: nothing happens.
      {"0123456789\tX", 20, "0123456789\tX"},
      {"0123456789\tX", 23, "0123456789      X"},
      // The room runs out after two tabs; the third stays.
      {"\t\t\tX", 25, std::string(16, ' ') + "\tX"},
      // A final tab is deleted only while there is room.
      {"0123456789\t", 20, "0123456789\t"},
  };
  // Expansion needs more than 10 bytes of room before each tab. "\t\t\tX" with limit 25 starts
  // with 4 bytes and room 21, grows to 11 with room 14, then to 18 with room 7, and the third tab
  // stays. Columns count bytes, so a two-byte character before a tab leaves six blanks to fill.
  for (const TabCase& c : cases) {
    Buffer b(c.in);
    EXPECT_EQ(expand_tabs(b.bytes, c.limit), static_cast<int>(c.out.size())) << c.in;
    EXPECT_EQ(b.str(), c.out) << c.in;
  }
}

TEST(ExpandTabsTest, NeverGrowsALinePastTheLimit) {
  for (size_t prefix = 0; prefix < 1497; prefix += 37) {
    // The line starts at 1497 bytes with a varying share of tabs at its end, so the limit is tried
    // with few tabs and with many.
    Buffer b(std::string(prefix, 'x') + std::string(1497 - prefix, '\t'));
    const int length = expand_tabs(b.bytes, LINE_EXPANDED_MAX);
    EXPECT_LE(length, LINE_EXPANDED_MAX);
    // The returned length must agree with the terminator in the buffer, because callers may rely
    // on either.
    EXPECT_EQ(std::strlen(b.bytes), static_cast<size_t>(length));
  }
}

struct CleanCase {
  std::string in;
  std::string out;
};

TEST(NormalizeGbBlanksTest, CleansBlanksAndLoneLeadBytes) {
  const std::vector<CleanCase> cases = {
      {"\xA1\xA1x", "  x"},
      {"\xB0"
       "A",
       "0A"},
      {"\xA0"
       "B",
       "\x7F"
       "B"},
      {"a\x1E"
       "b",
       "a-b"},
      {"\xB0\xA1", "\xB0\xA1"},
      {"ab\xB0", "ab0"},
      {"\x92\x8A", "\x92\x8A"},
      // The second byte of a unit is not looked at again.
      {"\x92\x1E", "\x12\x1E"},
      {"\xA1\xA1\xA1\xA1", "    "},
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1  "},
      // 0xA0 is a unit of its own: the full-width blank after it is found.
      {"\xA0\xA1\xA1", "\x7F  "},
      {"", ""},
  };
  // The cleaning replaces byte for byte and keeps the length. A lead byte without a proper second
  // byte loses its high bit: 0xB0 before A becomes 0x30, the digit 0, and 0x92 before 0x1E becomes
  // 0x12. The end of the line counts as such a case, so "ab\xB0" gives "ab0".
  for (const CleanCase& c : cases) {
    Buffer b(c.in);
    normalize_gb_blanks(b.bytes);
    EXPECT_EQ(b.str(), c.out) << c.in;
  }
}

struct StripCase {
  std::string in;
  bool keep_marks;
  std::string out;
};

TEST(StripControlCodesTest, DropsCodesKeepsCharactersAndMarks) {
  const std::vector<StripCase> cases = {
      {"a\x92\x8A"
       "b",
       false, "ab"},
      {"\xB0\xA1x", false, "\xB0\xA1x"},
      {"\x89\xC1", true, "A"},
      {"\x89\xC1", false, ""},
      {"\x89\x9B", true, "\x1B"},
      {"\x89\xA0", true, ""},
      {"\x89\xFF", true, ""},
      {"\x89\xDE\x89\xDE", true, "^^"},
      {"a\x7F"
       "b",
       false, "a b"},
      {"ab\x92", false, "ab"},
      {"\xB0", false, "\xB0"},
      {"\xA0"
       "A",
       false, ""},
      {"\x94\x80\xB0\xA1\x94\x81", true, "\xB0\xA1"},
  };
  // With keep_marks, 0x89 introduces a mark whose character is the next byte without its high bit:
  // 0xC1 gives 0x41, A. Results of 0x20 and 0x7F are dropped. A lone 0x92 at the end disappears,
  // while a lone 0xB0 stays.
  for (const StripCase& c : cases) {
    Buffer b(c.in);
    char out[64];
    // The copy into a separate buffer has to come first, because the call further down overwrites
    // its own input. In place works as the output is never longer than what was read.
    EXPECT_EQ(strip_control_codes(out, b.bytes, c.keep_marks), static_cast<int>(c.out.size()))
        << c.in;
    EXPECT_EQ(std::string(out), c.out) << c.in;
    // In place gives the same.
    EXPECT_EQ(strip_control_codes(b.bytes, b.bytes, c.keep_marks), static_cast<int>(c.out.size()));
    EXPECT_EQ(b.str(), c.out) << c.in;
  }
}

// The one-pass cleaning of table lines must give what the two passes give.
std::string cleaned_in_two_passes(const std::string& text) {
  Buffer b(text);
  // The order matters. For "\xA0" followed by A, normalizing first gives 0x7F and A, which the
  // strip turns into a blank and A. Stripping first would take both bytes as one unit and leave
  // nothing.
  normalize_gb_blanks(b.bytes);
  strip_control_codes(b.bytes, b.bytes, false);
  return b.str();
}

// The cleaned text and the length reported by the function come back separately, so a test can
// check that the two agree.
std::string cleaned_in_one_pass(const std::string& text, int* length) {
  Buffer b(text);
  *length = clean_table_text(b.bytes);
  return b.str();
}

TEST(CleanTableTextTest, OnePassEqualsNormalizeThenStrip) {
  const std::vector<std::string> edges = {
      "",
      "plain ASCII",
      "\xA1\xA1\xB0\xA1",               // full-width blank, a character
      "\xA0\xA0x\x7F\x1E",              // fixed blanks, 0x7F, 0x1E
      "\x92\x8A\x89\xC1\x94\x80",       // formatting codes
      "ab\xB0",                         // a lead byte before the end
      "\x80x",                          // a lone 0x80 becomes a NUL
      "\x9Ex\xFF\x7F\xB0\x1E\xA1\x7F",  // lone lead bytes before ASCII
      "\xB0\xA0\x81\xA0\xA1\xA1\xA1",   // 0xA0 as a second byte, a trailing lead
      "\xA1\xA1\xA1",
  };
  for (const std::string& text : edges) {
    int length = -1;
    const std::string once = cleaned_in_one_pass(text, &length);
    EXPECT_EQ(once, cleaned_in_two_passes(text)) << text;
    // A byte that becomes NUL ends the line early, and the length has to follow. "\x80x" cleans to
    // an empty line of length 0, not to two bytes.
    EXPECT_EQ(length, static_cast<int>(once.size())) << text;
  }
  // Random lines weighted towards the bytes the passes treat specially.
  constexpr unsigned char SPECIAL[] = {0x1E, 0x7F, 0x80, 0x89, 0x9E, 0xA0, 0xA1, 0xB0, 0xFF, 'a'};
  // The fixed seed gives the same lines on each run, so a failing round can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 12, ' ');
    for (char& c : text) {
      // One number makes both choices: its remainder by 3 selects the special bytes about a third
      // of the time, and the quotient selects the byte. The other branch yields 1 to 255, because
      // a zero would end the line before its random length.
      const auto pick = static_cast<unsigned>(random());
      c = static_cast<char>(pick % 3 == 0 ? SPECIAL[(pick / 3) % sizeof SPECIAL]
                                          : 1 + (pick / 3) % 255);
    }
    int length = -1;
    ASSERT_EQ(cleaned_in_one_pass(text, &length), cleaned_in_two_passes(text)) << text;
  }
}

TEST(TrimSpacesTest, DropsTrailingAndSkipsLeadingBlanks) {
  Buffer b("  ab c  ");
  // The result points into the buffer, past the leading blanks, and lives no longer than the
  // buffer does. Trailing blanks are cut in the buffer itself.
  const char* start = trim_spaces(b.bytes);
  EXPECT_STREQ(start, "ab c");
  EXPECT_EQ(b.str(), "  ab c") << "leading blanks stay in the buffer";
  Buffer tabs("\tab\t");
  EXPECT_STREQ(trim_spaces(tabs.bytes), "\tab\t") << "only 0x20 is a blank";
  Buffer blank("   ");
  EXPECT_STREQ(trim_spaces(blank.bytes), "");
  EXPECT_EQ(trim_spaces(std::string_view("  x y ")), "x y");
}

TEST(StringHelpersTest, CharPositionAndAppend) {
  EXPECT_EQ(char_position("ABC", 'B'), 2);
  // Positions are one-based so that 0 can mean not found. Searching for the NUL gives 0 and not
  // the position of the terminator.
  EXPECT_EQ(char_position("ABC", 'Z'), 0);
  EXPECT_EQ(char_position("ABC", 0), 0);
  // The search goes byte by byte, so it can find half of a two-byte character, here its lead byte
  // at position 2.
  EXPECT_EQ(char_position("A\xA9\xA6", 0xA9), 2);
  Buffer b("AB");
  EXPECT_EQ(append_string(b.bytes, "CD"), 4);
  EXPECT_EQ(b.str(), "ABCD");
}

TEST(NumericFieldKindTest, AcceptsNumbersOnly) {
  struct Case {
    const char* text;
    int kind;
    int kind_without_slash;
  };
  const Case cases[] = {
      {"  12,345.6  ", 1, 1}, {"1.5E-3", 1, 1}, {"1d+2", 1, 1},  {"-7", 1, 1},  {"", 0, 0},
      {"   ", 0, 0},          {"12a", -1, -1},  {"1E5", -1, -1}, {"E", -1, -1}, {"1/2/95", 1, -1},
      {"\xB0\xA1", -1, -1},   {"1 2", 1, 1},
  };
  // The kind is 1 for a number, 0 for an empty or blank field and -1 for other text. An exponent
  // letter passes with a sign after it, as in 1.5E-3, while 1E5 is refused. A blank inside, as in
  // 1 2, is accepted, and slashes count just when the second argument allows them.
  for (const Case& c : cases) {
    EXPECT_EQ(numeric_field_kind(c.text), c.kind) << c.text;
    EXPECT_EQ(numeric_field_kind(c.text, false), c.kind_without_slash) << c.text;
  }
}

TEST(SetExtensionTest, FirstAndLastDotPrograms) {
  struct Case {
    const char* name;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"REPORT.TXT", "REPORT.DBF", "REPORT.DBF"},
      {"REPORT", "REPORT.DBF", "REPORT.DBF"},
      {"A.B\\REPORT", "A.DBF", "A.B\\REPORT.DBF"},
      {"A.B\\REPORT.TXT", "A.DBF", "A.B\\REPORT.DBF"},
      {"ARCHIVE.TAR.GZ", "ARCHIVE.DBF", "ARCHIVE.TAR.DBF"},
      {"C:X.Y", "C:X.DBF", "C:X.DBF"},
      {"NAME.", "NAME.DBF", "NAME.DBF"},
  };
  // The first-dot rule cuts at the first dot of the whole path, even in a directory name:
  // A.B\REPORT becomes A.DBF. The last-dot rule looks behind the last backslash, finds no dot
  // there and appends, giving A.B\REPORT.DBF. Both the buffer and the string overload must agree.
  for (const Case& c : cases) {
    Buffer first(c.name);
    set_extension(first.bytes, "DBF", DotRule::first);
    EXPECT_EQ(first.str(), c.first) << c.name;
    Buffer last(c.name);
    set_extension(last.bytes, "DBF", DotRule::last);
    EXPECT_EQ(last.str(), c.last) << c.name;
    EXPECT_EQ(set_extension(c.name, "DBF", DotRule::first), c.first);
    EXPECT_EQ(set_extension(c.name, "DBF", DotRule::last), c.last);
  }
}

TEST(JoinPathTest, JoinsDirectoryAndName) {
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"C:", "A:\\X\\NAME.TXT", "C:NAME.TXT"},
      {"C:\\TMP", "NAME.TXT", "C:\\TMP\\NAME.TXT"},
      {"C:\\TMP\\", "NAME.TXT", "C:\\TMP\\NAME.TXT"},
      {"C:\\TMP  ", "NAME.TXT", "C:\\TMP\\NAME.TXT"},
      {"C:\\TMP", "\\OTHER\\NAME.TXT", "C:\\TMP\\NAME.TXT"},
      {"C:\\TMP", "SUB\\NAME.TXT", "C:\\TMP\\SUB\\NAME.TXT"},
      {"C:\\TMP", "D:NAME.TXT", "C:\\TMP\\NAME.TXT"},
      {"", "NAME", "\\NAME"},
  };
  // A name with a root loses its drive and directories, one with just a drive loses the drive, and
  // a relative one keeps its subdirectory. A directory that ends in a colon or backslash gets no
  // further backslash, and its trailing blanks are dropped first.
  for (const Case& c : cases) {
    char out[128];
    join_path(out, c.directory, c.name);
    EXPECT_STREQ(out, c.joined) << c.directory << " + " << c.name;
    EXPECT_EQ(join_path(c.directory, c.name), c.joined);
    // Output and directory may be the same buffer, so the function must not destroy the directory
    // before it has used it.
    Buffer same(c.directory);
    join_path(same.bytes, same.bytes, c.name);
    EXPECT_EQ(same.str(), c.joined) << "in place";
  }
}

TEST(IsCharStartTest, CountsHighBytesBeforeThePosition) {
  const char* text =
      "\xB0\xA1"
      "A";
  EXPECT_EQ(is_char_start(text, 0), 1);
  EXPECT_EQ(is_char_start(text, 1), 0);
  EXPECT_EQ(is_char_start(text, 2), 1);
  EXPECT_EQ(is_char_start(text, 3), 1);
  EXPECT_EQ(is_char_start(text, 50), 1) << "past the end";
  EXPECT_EQ(is_char_start(text, -1), 1);
  // An even number of high bytes directly before the position means a character starts there.
  // Position 3 has two of them before it, position 4 has three and is therefore a second byte.
  EXPECT_EQ(is_char_start("A\xB0\xA1\xB0\xA1", 3), 1);
  EXPECT_EQ(is_char_start("A\xB0\xA1\xB0\xA1", 4), 0);
  EXPECT_EQ(is_char_start("\xB0\x7F", 1), 0) << "0x7F may be a second byte";
}

// Argument vectors as a C program has them.
class Arguments {
 public:
  // The pointers refer to the characters of words_, so they are taken after the move and words_
  // must not change afterwards. A copy of this object would still point into the words of the
  // original.
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }
  // Reads through the pointers and not through words_, because get_option may move pointers when
  // it drops arguments. The count has to be the one that call returned.
  std::vector<std::string> left(int count) const {
    return std::vector<std::string>(pointers_.begin(), pointers_.begin() + count);
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

TEST(GetOptionTest, SwitchesAttachedToNamesThenCounting) {
  Arguments args({"PROG", "/P/N", "BIN", "C:..\\BIN1"});
  // With both bounds 0 the option is a plain switch that inverts its default: found, it turns 0
  // into 1 here and 1 into 0 on the next line. Each call also removes the switch from its
  // argument.
  EXPECT_EQ(get_option(args.count(), args.argv(), "/P", 0, 0, 0), 1);
  EXPECT_EQ(get_option(args.count(), args.argv(), "/N", 1, 0, 0), 0);
  // The empty option with bounds -1 asks for the count of what is left. It has to come last, after
  // the switches are read, since it drops the emptied arguments.
  const int count = get_option(args.count(), args.argv(), "", 0, -1, -1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(args.left(count), (std::vector<std::string>{"PROG", "BIN", "C:..\\BIN1"}));
}

TEST(GetOptionTest, Values) {
  struct Case {
    std::vector<std::string> args;
    const char* option;
    int def, low, high;
    int value;
    std::string arg1_after;
  };
  const Case cases[] = {
      {{"P", "/W=5"}, "/W", 3, 1, 10, 5, ""},
      {{"P", "/W:7"}, "/W", 3, 1, 10, 7, ""},
      {{"P", "/W=50"}, "/W", 3, 1, 10, 3, ""},
      {{"P", "/W=0"}, "/W", 3, 1, 10, 3, ""},
      {{"P", "name/w=3"}, "/W", 1, 1, 10, 3, "NAME"},
      {{"P", "/A=1/B"}, "/A", 0, 0, 9, 1, "/B"},
      {{"P", "NAME"}, "/W", 4, 1, 10, 4, "NAME"},
      {{"P", "/W"}, "/W", 4, 1, 10, 4, ""},
      {{"P", "/Q"}, "/Q", 5, 0, 0, 0, ""},
      {{"P", "/Q=1"}, "/Q", 0, 0, 0, 0, ""},
      // /S finds /SF too, so programs ask for /SF first.
      {{"P", "DIR/SF"}, "/SF", 0, 0, 0, 1, "DIR"},
      {{"P", "DIR/SF"}, "/S", 0, 0, 0, 1, "DIR"},
  };
  // A value outside low and high, or a missing one, gives the default: /W=50 with 1 to 10 gives 3.
  // The option text is removed either way, and the rest is upper-cased, so name/w=3 leaves NAME.
  for (const Case& c : cases) {
    Arguments args(c.args);
    EXPECT_EQ(get_option(args.count(), args.argv(), c.option, c.def, c.low, c.high), c.value)
        << c.args[1] << " " << c.option;
    EXPECT_STREQ(args.argv()[1], c.arg1_after.c_str()) << c.args[1] << " " << c.option;
  }
}

TEST(GetOptionTest, OnlyTheFirstOccurrenceCounts) {
  Arguments args({"P", "/X=1", "/X=2"});
  EXPECT_EQ(get_option(args.count(), args.argv(), "/X", 0, 0, 9), 1);
  EXPECT_EQ(get_option(args.count(), args.argv(), "/X", 0, 0, 9), 2);
  // Both occurrences were used up by the calls above, so the default comes back.
  EXPECT_EQ(get_option(args.count(), args.argv(), "/X", 0, 0, 9), 0);
}

TEST(GetOptionTest, CountingDropsEmptyArgumentsAndUpperCases) {
  Arguments args({"prog", "a/b", "/x", "", "c"});
  const int count = get_option(args.count(), args.argv(), "", 0, -1, -1);
  // Switches nobody asked for are dropped here as well: a/b is cut to A, and /x becomes empty and
  // disappears. The program name is upper-cased and counted.
  EXPECT_EQ(args.left(count), (std::vector<std::string>{"PROG", "A", "C"}));
  // The closing null pointer must move up with the arguments, so that code walking argv to its
  // null stops in time.
  EXPECT_EQ(args.argv()[count], nullptr);
}

TEST(GetOptionTest, ArgumentVectorOverload) {
  std::vector<std::string> args = {"PROG", "/P/N", "bin", "C:..\\BIN1"};
  EXPECT_EQ(get_option(args, "/P", 0, 0, 0), 1);
  // The vector itself is rewritten, so the switch is already gone for the next call, as with the
  // pointer version.
  EXPECT_EQ(args[1], "/N");
  EXPECT_EQ(get_option(args, "/N", 1, 0, 0), 0);
  EXPECT_EQ(get_option(args, "", 0, -1, -1), 3);
  EXPECT_EQ(args, (std::vector<std::string>{"PROG", "BIN", "C:..\\BIN1"}));
}

}  // namespace
}  // namespace qivo
