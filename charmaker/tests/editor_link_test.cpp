// The editor link: the argument forms, what the editor's line offers, and
// the bytes Ins and Ctrl+Ins hand back.
#include "charmaker/editor_link.h"

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace charmaker {
namespace {

using qivo_test::gb;

TEST(LinkArgument, TakesOnlyTwoNonZeroHexParts) {
  struct Case {
    const char* argument;
    bool linked;
    uint16_t segment, offset;
  };
  // Hex digits of either case are taken. 12345 and 10000 do not fit 16 bits, a zero part is
  // refused on either side, and so is anything after the offset.
  const Case cases[] = {
      {"1234:abc", true, 0x1234, 0x0ABC},
      {"FfFf:1", true, 0xFFFF, 0x0001},
      {"9:9", true, 9, 9},
      {"12345:0010", false, 0, 0},
      {"1234:10000", false, 0, 0},
      {"12G4:0010", false, 0, 0},
      {"0:0010", false, 0, 0},
      {"1234:0000", false, 0, 0},
      {"1234", false, 0, 0},
      {":0010", false, 0, 0},
      {"1234:", false, 0, 0},
      {"1234:0010x", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<FarAddress> a = parse_link_argument(c.argument);
    ASSERT_EQ(a.has_value(), c.linked) << c.argument;
    if (!a) continue;
    EXPECT_EQ(a->segment, c.segment) << c.argument;
    EXPECT_EQ(a->offset, c.offset) << c.argument;
  }
}

// Pads with a visible character, not a blank: if the reader ran past the line end, both lengths
// would change and the test would notice.
std::string buffer_of(const std::string& line) {
  std::string bytes = line;
  bytes.resize(LINK_COPY_SIZE, 'x');  // whatever follows the line end
  return bytes;
}

// Checks that the line length runs up to the line end, that the text length leaves out trailing
// blanks, and that a recipe is offered only behind the marker and when it is usable.
TEST(EditorLine, TellsLengthsAndTheOffer) {
  const std::string recipe = "\xD7\xFA:" + gb("口") + "u40" + gb("木") + "D50";
  struct Case {
    const char* name;
    std::string line;
    bool linked;
    int l, t;
    bool offer;
  };
  // In the reference line the marker and two blanks make 6 bytes, the recipe 3 + 2 + 3 + 2 + 3 =
  // 13 and the trailing blanks 5: 24 for the line, 19 for the text. A line of other text, or one
  // of 4 + 283 = 287 bytes, gives no link at all.
  const Case cases[] = {
      {"a blank line", std::string(40, ' ') + "\r\n", true, 40, 0, false},
      {"a reference", "^@Zz  " + recipe + "     \r\n", true, 6 + 13 + 5, 6 + 13, true},
      {"the marker alone", "^@Zz\n", true, 4, 4, false},
      {"other text", "hello\r\n", false, 0, 0, false},
      {"an unusable recipe", "^@Zz" + std::string("\xD7\xFA:") + gb("木") + "\r\n", true, 9, 9,
       false},
      {"text too long", "^@Zz" + std::string(283, 'a') + "\r\n", false, 0, 0, false},
      {"ended by NUL", std::string("^@Zz") + '\0' + "more", true, 4, 4, false},
  };
  for (const Case& c : cases) {
    std::optional<EditorLink> link = read_editor_link({0x1234, 0x10}, buffer_of(c.line));
    ASSERT_EQ(link.has_value(), c.linked) << c.name;
    if (!link) continue;
    EXPECT_EQ(link->line_length, c.l) << c.name;
    EXPECT_EQ(link->text_length, c.t) << c.name;
    EXPECT_EQ(link->offered_recipe.has_value(), c.offer) << c.name;
    if (c.offer) {
      // The line has a lower-case u40; the offer carries the normalized U40.
      EXPECT_EQ(*link->offered_recipe, "\xD7\xFA:" + gb("口") + "U40" + gb("木") + "D50");
      EXPECT_EQ(link->offered_code, 0xD7FA);
    }
  }
  // A line without any line end is taken up to byte 1499.
  std::optional<EditorLink> endless = read_editor_link({1, 1}, std::string(LINK_COPY_SIZE, ' '));
  // ASSERT, because the next lines dereference the link.
  ASSERT_TRUE(endless);
  EXPECT_EQ(endless->line_length, LINK_COPY_SIZE - 1);
  EXPECT_EQ(endless->text_length, 0);
}

TEST(EditorReply, WritesWhatFitsTheLine) {
  const std::string list = gb("口") + "U40" + gb("木") + "D50";  // 12 bytes
  const std::string made = "\xD7\xFA:" + list;
  const std::string code_only = "\xD7\xFA:";
  const std::string fresh = "\xD7\xFE:";
  EditorLink blank40;
  blank40.line_length = 40;
  EditorLink offered = blank40;
  offered.text_length = 20;
  offered.offered_recipe = "\xD7\xFE:" + list;
  offered.offered_code = 0xD7FE;
  EditorLink short_line = blank40;
  short_line.line_length = 8;
  struct Case {
    const char* name;
    // A reference may bind the temporary in the table below: brace-initializing an aggregate
    // extends its life to that of the array.
    const EditorLink& link;
    std::string recipe;
    bool ctrl;
    bool writes;
    int blanks;
    std::string bytes;
  };
  // The full reference is 4 + 13 = 17 bytes, which the 12-byte line cuts short. The code reference
  // is 4 + 3 + 2 = 9, one more than the short line holds, while the bare code needs 2. With an
  // offer of the same list, the offered code replaces the recipe's own, and 20 blanks cover the
  // old text.
  const Case cases[] = {
      {"Ins: the reference", blank40, made, false, true, 0, "^@Zz" + made},
      {"Ins: the offered code", offered, made, false, true, 20, "^@Zz\xD7\xFE:" + list},
      {"Ins: cut to the line", EditorLink{{}, 12, 0, {}, 0}, made, false, true, 0,
       ("^@Zz" + made).substr(0, 12)},
      {"Ins: the code alone", blank40, code_only, false, true, 0, "\xD7\xFA"},
      {"Ctrl+Ins: code reference", blank40, code_only, true, true, 0, "^@Zz\xD7\xFA:\xD7\xFA"},
      {"Ctrl+Ins on a recipe", blank40, made, true, true, 0, "^@Zz\xD7\xFA:\xD7\xFA"},
      {"a new code is never sent", blank40, fresh, false, false, 0, ""},
      {"Ctrl+Ins needs 9 bytes", short_line, code_only, true, false, 0, ""},
      {"Ins keeps a short line's text", short_line, made, false, true, 0, "\xD7\xFA"},
      {"nothing over the editor's text", offered, code_only, false, false, 0, ""},
  };
  for (const Case& c : cases) {
    std::optional<EditorReply> reply = editor_reply(c.link, c.recipe, c.ctrl);
    // Stops at the first mismatch, so the reply is read only where one was expected and given.
    ASSERT_EQ(reply.has_value(), c.writes) << c.name;
    if (!reply) continue;
    EXPECT_EQ(reply->blanks, c.blanks) << c.name;
    EXPECT_EQ(reply->bytes, c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace charmaker
