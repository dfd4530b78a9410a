// The byte-level line reader, driven from memory.
#include "common/detail/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace qivo::detail {
namespace {

// One call of read_line: its result and the text it left in the buffer. The defaulted comparison
// lets whole vectors of reads be compared at once.
struct Read {
  int result;
  std::string line;
  bool operator==(const Read&) const = default;
};

// GoogleTest finds this function by the type's namespace and uses it in failure messages. Control
// and high bytes are written as hex, since they're what these tests differ in and would be
// unreadable otherwise.
void PrintTo(const Read& r, std::ostream* os) {
  *os << "{" << r.result << ", \"";
  // The unsigned type keeps c >> 4 within 0 to 15 for high bytes: 0x8D gives the digits 8 and D. A
  // signed char would give a negative index.
  for (unsigned char c : r.line) {
    if (c >= 0x20 && c < 0x7F) {
      *os << c;
    } else {
      static const char* hex = "0123456789ABCDEF";
      *os << "\\x" << hex[c >> 4] << hex[c & 15];
    }
  }
  *os << "\" (" << r.line.size() << ")}";
}

// A source that, like a device, can give back one byte only.
class OneByteBackSource {
 public:
  explicit OneByteBackSource(std::string_view data) : inner_(bytes(data), data.size()) {}
  int get() { return inner_.get(); }
  bool can_step_back() const { return false; }
  // A request for more than one byte is refused before the inner source is touched, so its
  // position doesn't change on failure.
  bool unread(int n) { return n == 1 && inner_.unread(1); }
  bool failed() const { return false; }

 private:
  static const uint8_t* bytes(std::string_view data) {
    return reinterpret_cast<const uint8_t*>(data.data());
  }
  MemorySource inner_;
};

// Reads lines until the end, then once more to see the end stays.
template <class Source>
std::vector<Read> read_all(Source& source, LineEnds ends) {
  std::vector<Read> reads;
  char buffer[1501];
  // The bound turns a reader that doesn't reach the end into a failure instead of a test that
  // hangs.
  for (int calls = 0; calls < 100; ++calls) {
    const int result = read_line(buffer, source, ends);
    if (result < 0) {
      // At the end an empty line is recorded in place of whatever the buffer holds, then one more
      // call checks that the end is reported again.
      reads.push_back({result, ""});
      EXPECT_EQ(read_line(buffer, source, ends), -1) << "the end must stay";
      return reads;
    }
    // The buffer is taken as a C string, so a line with a stored NUL shows up only as far as that
    // byte: "A\0B" is compared as "A".
    reads.push_back({result, buffer});
  }
  ADD_FAILURE() << "no end after 100 lines";
  return reads;
}

std::vector<Read> read_text(std::string_view input, LineEnds ends) {
  MemorySource source(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  return read_all(source, ends);
}

constexpr int END = -1;
// 1497 bytes is the longest line read_line stores in one call.
const std::string A1497(1497, 'a');
// One short of the limit, leaving room for a single byte, so a two-byte character or line end
// behind it straddles the limit.
const std::string A1496(1496, 'a');

struct LineCase {
  const char* name;
  std::string input;
  std::vector<Read> document;  // read_text_line / read_raw_line
  std::vector<Read> table;     // read_table_line (its results are all 0)
};

// Test names and failure messages show the case by its name, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class LineEndsTest : public ::testing::TestWithParam<LineCase> {};

// Runs the same bytes through both dialects, so a difference between them shows within one case.
TEST_P(LineEndsTest, ReadsTheLinesOfBothDialects) {
  const LineCase& c = GetParam();
  EXPECT_EQ(read_text(c.input, LineEnds::document), c.document) << c.name;
  EXPECT_EQ(read_text(c.input, LineEnds::table), c.table) << c.name;
}

// In documents the result is 1 after a soft end and 0 after others; tables give 0 for both.
// Documents take CR CR LF as soft, and with three CRs before the LF keep one in the text:
// "AB\r\r\r\n" gives "AB\r", where a table gives "AB". A bare LF ends the line but stays in it,
// and so does a CR with nothing behind it. A line end at the end of the input makes no extra empty
// line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndsTest,
    ::testing::Values(
        LineCase{"crlf",
                 "AB\r\nCD\r\n",
                 {{0, "AB"}, {0, "CD"}, {END, ""}},
                 {{0, "AB"}, {0, "CD"}, {END, ""}}},
        LineCase{"page break drops the form feed",
                 "AB\x0C\nCD",
                 {{0, "AB"}, {0, "CD"}, {END, ""}},
                 {{0, "AB"}, {0, "CD"}, {END, ""}}},
        LineCase{"soft returns",
                 "AB\x8D\nCD\x8D\x8A"
                 "EF",
                 {{1, "AB"}, {1, "CD"}, {0, "EF"}, {END, ""}},
                 {{0, "AB"}, {0, "CD"}, {0, "EF"}, {END, ""}}},
        LineCase{"0x8C 0x0A is soft only in documents",
                 "AB\x8C\nCD",
                 {{1, "AB"}, {0, "CD"}, {END, ""}},
                 {{0, "AB\x8C\n"}, {0, "CD"}, {END, ""}}},
        LineCase{"CR CR LF",
                 "AB\r\r\nCD",
                 {{1, "AB"}, {0, "CD"}, {END, ""}},
                 {{0, "AB"}, {0, "CD"}, {END, ""}}},
        LineCase{"CR CR CR LF",
                 "AB\r\r\r\nCD",
                 {{0, "AB\r"}, {0, "CD"}, {END, ""}},
                 {{0, "AB"}, {0, "CD"}, {END, ""}}},
        LineCase{"CR CR 0x8A", "AB\r\r\x8A", {{1, "AB"}, {END, ""}}, {{0, "AB\r\x8A"}, {END, ""}}},
        LineCase{"bare line feed stays",
                 "AB\nCD",
                 {{0, "AB\n"}, {0, "CD"}, {END, ""}},
                 {{0, "AB\n"}, {0, "CD"}, {END, ""}}},
        LineCase{"no final line end", "AB", {{0, "AB"}, {END, ""}}, {{0, "AB"}, {END, ""}}},
        LineCase{"empty file", "", {{END, ""}}, {{END, ""}}},
        LineCase{"empty lines",
                 "\r\n\r\n",
                 {{0, ""}, {0, ""}, {END, ""}},
                 {{0, ""}, {0, ""}, {END, ""}}},
        LineCase{"soft end first",
                 "\x8D\x8A"
                 "A",
                 {{1, ""}, {0, "A"}, {END, ""}},
                 {{0, ""}, {0, "A"}, {END, ""}}},
        LineCase{"0x1A ends the text",
                 "AB\r\nCD\x1A"
                 "EF\r\n",
                 {{0, "AB"}, {0, "CD"}, {END, ""}},
                 {{0, "AB"}, {0, "CD"}, {END, ""}}},
        LineCase{"a single 0x1A", "\x1A", {{END, ""}}, {{END, ""}}},
        LineCase{"lone CR at the end", "AB\r", {{0, "AB\r"}, {END, ""}}, {{0, "AB\r"}, {END, ""}}},
        LineCase{"only CRs", "\r\r\r\r\r", {{0, "\r\r\r"}, {END, ""}}, {{0, "\r"}, {END, ""}}},
        LineCase{"NUL bytes are stored",
                 std::string("A\0B\r\n", 5),
                 {{0, "A"}, {END, ""}},
                 {{0, "A"}, {END, ""}}}),
    [](const auto& test) {
      // GoogleTest allows only letters, digits and underscores in these names, and they must
      // differ within the suite. "CR CR LF" becomes "CR_CR_LF", so a new case needs a name that is
      // still unique after this change.
      std::string name;
      for (char ch : std::string(test.param.name)) {
        // isalnum is defined only for values of unsigned char and EOF, hence the cast.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

TEST(LineReaderTest, StaysOnTheTextEndByte) {
  const std::string input =
      "AB\x1A"
      "CD";
  MemorySource source(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  char buffer[1501];
  EXPECT_EQ(read_line(buffer, source, LineEnds::document), 0);
  // The 0x1A is at index 2 and is not consumed along with the line before it.
  EXPECT_EQ(source.position(), 2u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_line(buffer, source, LineEnds::document), -1);
    EXPECT_EQ(source.position(), 2u) << "later calls meet the 0x1A again";
  }
}

struct LimitCase {
  const char* name;
  std::string input;
  std::vector<Read> document;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class LengthLimitTest : public ::testing::TestWithParam<LimitCase> {};

// A line over the limit comes out in pieces, and the remainder is returned by the next call as a
// line of its own; no text is dropped.
TEST_P(LengthLimitTest, CutsLongLinesWithoutBreakingLineEndsOrCharacters) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(read_text(c.input, LineEnds::document), c.document) << c.name;
}

const std::string GB = "\xB0\xA1";  // one GB2312 character

// A complete line end right behind 1497 bytes belongs to the full piece, so no empty line follows,
// and a soft one still gives 1. A lone CR or bare LF there is text and starts the next piece. If
// byte 1497 is the first half of a character, the cut moves to 1496 and both halves go to the next
// piece; a lead byte with nothing behind it moves as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, LengthLimitTest,
    ::testing::Values(
        LimitCase{"1497 bytes are one line", A1497 + "\r\nb", {{0, A1497}, {0, "b"}, {END, ""}}},
        LimitCase{"1496 bytes and CR LF", A1496 + "\r\nb", {{0, A1496}, {0, "b"}, {END, ""}}},
        LimitCase{"1496 bytes and CR CR LF", A1496 + "\r\r\nb", {{1, A1496}, {0, "b"}, {END, ""}}},
        LimitCase{"1497 bytes and a soft end",
                  A1497 + "\x8D\x8A"
                          "b",
                  {{1, A1497}, {0, "b"}, {END, ""}}},
        LimitCase{"1497 bytes and CR CR LF", A1497 + "\r\r\nb", {{1, A1497}, {0, "b"}, {END, ""}}},
        LimitCase{"1498 bytes", A1497 + "a", {{0, A1497}, {0, "a"}, {END, ""}}},
        LimitCase{
            "1497 bytes and more text", A1497 + "xyz\r\n", {{0, A1497}, {0, "xyz"}, {END, ""}}},
        LimitCase{"two full pieces", A1497 + A1497 + "\r\n", {{0, A1497}, {0, A1497}, {END, ""}}},
        LimitCase{"1497 bytes and the text end", A1497 + "\x1A", {{0, A1497}, {END, ""}}},
        LimitCase{"1497 bytes and a lone CR", A1497 + "\r", {{0, A1497}, {0, "\r"}, {END, ""}}},
        LimitCase{"1497 bytes and a bare LF", A1497 + "\n", {{0, A1497}, {0, "\n"}, {END, ""}}},
        LimitCase{"a character across the limit",
                  A1496 + GB + "x",
                  {{0, A1496}, {0, GB + "x"}, {END, ""}}},
        LimitCase{"a character on the limit",
                  std::string(1495, 'a') + GB + "x",
                  {{0, std::string(1495, 'a') + GB}, {0, "x"}, {END, ""}}},
        LimitCase{"a lead byte before the end of the file",
                  A1496 + "\xB0",
                  {{0, A1496}, {0, "\xB0"}, {END, ""}}}),
    [](const auto& test) {
      std::string name;
      for (char ch : std::string(test.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

TEST(LineReaderTest, ADeviceCanGiveBackOneByteOnly) {
  // Without seeking, one byte of look-ahead is all there is: a CR LF right
  // after the limit then makes a line of its own.
  const std::string input = A1497 + "\r\nb";
  OneByteBackSource source(input);
  // The full piece can't look past the CR and still give everything back, so the CR LF is left for
  // the next call, which returns the empty line.
  const std::vector<Read> expected = {{0, A1497}, {0, ""}, {0, "b"}, {END, ""}};
  EXPECT_EQ(read_all(source, LineEnds::document), expected);

  // With 1496 bytes the CR still lands within the limit, and one byte of look-ahead is enough to
  // find the LF that completes the pair.
  const std::string split = A1496 + "\r\nb";
  OneByteBackSource split_source(split);
  const std::vector<Read> whole = {{0, A1496}, {0, "b"}, {END, ""}};
  EXPECT_EQ(read_all(split_source, LineEnds::document), whole);
}

TEST(LineReaderTest, ReportsTheLimit) {
  const std::string input = A1497 + "a\r\nb\r\n";
  MemorySource source(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  char buffer[1501];
  LineInfo info;
  EXPECT_EQ(read_line(buffer, source, LineEnds::document, &info), 0);
  EXPECT_TRUE(info.at_limit);
  // Cleared between the calls so that a flag left from the first line can't pass for the result of
  // the second.
  info = {};
  EXPECT_EQ(read_line(buffer, source, LineEnds::document, &info), 0);
  EXPECT_FALSE(info.at_limit);
  EXPECT_STREQ(buffer, "a");
}

// 10 MiB without a line end must come out in pieces that fit the buffer. 10485760 bytes are 7004
// pieces of 1497 and one of 772, so 7005 calls.
TEST(LineReaderTest, ReadsAHugeLineInBoundedPieces) {
  std::string input(10 * 1024 * 1024, 'x');
  input += "\r\n";
  MemorySource source(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  char buffer[1501];
  size_t total = 0;
  int calls = 0;
  int result;
  while ((result = read_line(buffer, source, LineEnds::document)) >= 0) {
    const size_t n = std::strlen(buffer);
    // Stops at the first piece that is too long, since the buffer has little room beyond the limit
    // and going on would make no sense.
    ASSERT_LE(n, 1497u);
    total += n;
    ++calls;
  }
  EXPECT_EQ(total, 10u * 1024 * 1024);
  // Adding 1496 rounds the division up. The final CR LF belongs to the last piece and adds no
  // call.
  EXPECT_EQ(calls, (10 * 1024 * 1024 + 1496) / 1497);
}

// A memory source that hands out its bytes only a byte at a time.
class ByteAtATimeSource {
 public:
  explicit ByteAtATimeSource(std::string_view data)
      : inner_(reinterpret_cast<const uint8_t*>(data.data()), data.size()) {}
  int get() { return inner_.get(); }
  bool can_step_back() const { return true; }
  bool unread(int n) { return inner_.unread(n); }
  bool failed() const { return false; }
  size_t position() const { return inner_.position(); }

 private:
  MemorySource inner_;
};

// A memory source whose buffer is refilled every `fill` bytes, as a stream
// reads a file: what it offers at once ends at the next multiple of `fill`.
class RefilledSource {
 public:
  RefilledSource(std::string_view data, size_t fill)
      : inner_(reinterpret_cast<const uint8_t*>(data.data()), data.size()), fill_(fill) {}
  int get() { return inner_.get(); }
  std::span<const uint8_t> buffered() const {
    const std::span<const uint8_t> rest = inner_.buffered();
    // With fill 7 at position 5, two bytes are offered; at position 7 a new stretch of seven
    // begins. The result is at least 1, so an empty span means the data has ended.
    const size_t to_refill = fill_ - inner_.position() % fill_;
    return rest.first(std::min(rest.size(), to_refill));
  }
  void skip(size_t n) { inner_.skip(n); }
  bool can_step_back() const { return true; }
  bool unread(int n) { return inner_.unread(n); }
  bool failed() const { return false; }
  size_t position() const { return inner_.position(); }

 private:
  MemorySource inner_;
  size_t fill_;
};

// Holds more than Read does: the limit flag and the position after the call. Two sources can give
// equal lines and still stand at different bytes.
struct Step {
  int result;
  std::string line;
  bool at_limit;
  size_t position;
  bool operator==(const Step&) const = default;
};

template <class Source>
std::vector<Step> steps_of(Source& source, LineEnds ends) {
  std::vector<Step> steps;
  char buffer[1501];
  for (;;) {
    // A new LineInfo for each call, so nothing carries over from the line before.
    LineInfo info;
    const int result = read_line(buffer, source, ends, &info);
    // Takes the length from info.stored instead of looking for a NUL, so zero bytes inside a line
    // are compared too.
    steps.push_back({result, std::string(buffer, static_cast<size_t>(info.stored)), info.at_limit,
                     source.position()});
    // The end is recorded before returning, which puts its position into the comparison as well.
    if (result < 0) return steps;
  }
}

// The reader copies plain stretches straight from the source's buffer; that
// must give the lines, ends, cuts and positions of reading byte by byte,
// wherever the buffer happens to be refilled.
TEST(LineReaderTest, BufferedReadingEqualsByteByByte) {
  // Two bytes short of the limit, so the characters and line ends appended to it fall on or across
  // byte 1497.
  const std::string a1495(1495, 'a');
  const std::vector<std::string> inputs = {
      "AB\r\nCD\r\nlast line without end",
      "\xB0\xA1\xB0\xA1\r\n\x8D\x8A\xB0\xA1\x8D\n\x8C\nx\x0C\ny\r\r\nz\r\r\r\n",
      "text\x1A"
      "after the end\r\n",
      "bare\nline feeds\n\n\x8A\r",
      a1495 + "\xB0\xA1\xB0\xA1\r\n" + a1495 + "b\r\r\n" + a1495 + "\r\n\r\n",
      std::string(4000, '\xB0') + "\r\n" + std::string(3000, 'x') + "\x8D\x8A",
      std::string(1497, 'c') + "\x1A",
  };
  std::vector<std::string> all = inputs;
  // The fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 random(85);
  // The bytes that line ends, the text end and two-byte characters hang on, with some of their
  // neighbours and a zero. It's an array without a terminator, so sizeof is the number of entries.
  constexpr char SPECIAL[] = {'\r',   '\n',   '\x1A', '\x8A', '\x8D', '\x8C', '\x0C', '\xB0',
                              '\x8B', '\x89', '\x1F', '\x20', '\x00', '\x09', 'a'};
  for (int round = 0; round < 300; ++round) {
    // Up to 4999 bytes, enough for three full pieces and a rest.
    std::string text(random() % 5000, ' ');
    // The first 0x1A ends the text, so most rounds do without it; otherwise long texts would
    // usually be over after a few lines.
    const bool with_text_end = round % 4 == 0;
    for (char& c : text) {
      const auto pick = static_cast<unsigned>(random());
      // One draw decides everything: about 3 in 97 bytes are special, picked by the quotient, and
      // of the others two thirds are 'x' and one third 0xC1. Special bytes stay rare, which leaves
      // plain stretches long enough for the direct copy.
      c = pick % 97 < 3 ? SPECIAL[(pick / 97) % sizeof SPECIAL]
                        : static_cast<char>(pick % 3 ? 'x' : 0xC1);
      if (!with_text_end && c == '\x1A') c = 'y';
    }
    all.push_back(text);
  }
  for (const LineEnds ends : {LineEnds::document, LineEnds::table}) {
    for (const std::string& input : all) {
      ByteAtATimeSource bytes(input);
      const std::vector<Step> expected = steps_of(bytes, ends);
      // A fill of 1 offers single bytes, small fills split line ends and characters between
      // buffers, 1497 and 1498 refill right at the line limit, and 1 << 20 holds any of these
      // inputs whole.
      for (const size_t fill : {1u, 2u, 3u, 7u, 512u, 1497u, 1498u, 1u << 20}) {
        RefilledSource refilled(input, fill);
        // Ends the test at the first difference, so one fault doesn't repeat itself over hundreds
        // of inputs; the message gives the fill and the input size instead of the bytes.
        ASSERT_EQ(steps_of(refilled, ends), expected)
            << "refilled every " << fill << " bytes, input of " << input.size() << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace qivo::detail
