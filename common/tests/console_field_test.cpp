// The field editor driven by keys in the BIOS key buffer: typing (GB2312
// bytes included), moving, deleting, cutting at the field end, the digit
// field, the pre-loaded first key and the results.
#include <cstring>
#include <string>
#include <vector>

#include "common/tests/console_fixture.h"

namespace console_test {
namespace {

using namespace qivo;
using qivo_test::gb;

// A key word per byte of a GB2312 text, as a Chinese input system types it.
std::vector<uint16_t> typed(const std::string& bytes) {
  std::vector<uint16_t> keys;
  // The cast to uint8_t comes first because char may be signed: a lead byte of 0xD6 would
  // otherwise widen to 0xFFD6 instead of the key word 0x00D6.
  for (char c : bytes) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

// Takes `a` by value, so the table rows and case keys passed in stay unchanged and the joined copy
// is returned.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs one edit per call in a program and console of its own. The machine lives as long as the
// test, so screen cells and unread keys carry over from one edit to the next; a key list must
// therefore end its edit and leave nothing behind.
class ConsoleFieldTest : public ConsoleTest {
 protected:
  struct Result {
    // edit_field's result: 1 for a changed text, 0 for an unchanged one, and -1 for an unchanged
    // one when the shape was negative.
    int code;
    std::string text;
    uint16_t last_key;
  };

  // Edits `initial` at (x, y) with the keys waiting in the buffer.
  Result edit(const std::string& initial, int shape, const std::vector<uint16_t>& keys, int x = 5,
              int y = 5, uint16_t preloaded = 0) {
    // The zero fill supplies the terminator, since the copy below takes only the bytes of
    // `initial`. The text and the field width must both stay within 64.
    std::vector<char> buf(64, '\0');
    std::memcpy(buf.data(), initial.data(), initial.size());
    Result r{};
    with_console([&](Console& con) {
      // push_keys does not check for a full ring, so the list has to be shorter than the BIOS
      // buffer; a tail that caught up with the head would read as empty.
      for (uint16_t k : keys) push_keys({k});
      // A negative shape makes edit_field take this word as its first key, so it has to be set
      // before the call.
      con.last_key = preloaded;
      con.cursor_to(x, y);
      r.code = con.edit_field(buf.data(), shape);
      // Copied inside the body because the console is gone once with_console returns; `buf`
      // outlives it and can be read afterwards.
      r.last_key = con.last_key;
    });
    r.text = buf.data();
    return r;
  }
};

TEST_F(ConsoleFieldTest, TypedTextIsShownInTheField) {
  // Shape 10 leaves room for 9 bytes of text. The four typed bytes fill columns 5 to 8, and blanks
  // follow up to column 13.
  Result r = edit("", 10, typed("ab" + gb("中")) + std::vector<uint16_t>{KEY_ENTER}, 5, 5);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.text, "ab" + gb("中"));
  EXPECT_EQ(r.last_key, KEY_ENTER);
  // The field shows the text and blanks up to its visible width of 9.
  EXPECT_EQ(text_at(5, 5, 9), "ab" + gb("中") + "     ");
}

TEST_F(ConsoleFieldTest, EditingKeys) {
  // A field of width w holds w - 1 bytes, and the cursor stops at the last of them. With width 4,
  // "abcd" puts c at offset 2 and d replaces it, giving "abd". With width 6, End on the full
  // "abc中" would land on the trail byte at offset 4, so it settles at 3; x then pushes 中 to
  // offsets 4 and 5, only its lead byte would fit, and the result is "abcx".
  struct Case {
    const char* name;
    std::string initial;
    int shape;
    std::vector<uint16_t> keys;  // Enter is added
    std::string want;
  } cases[] = {
      {"right steps over a character",
       gb("中文") + "ab",
       20,
       {KEY_RIGHT, KEY_RIGHT, KEY_DEL},
       gb("中文") + "b"},
      {"left steps back over a character",
       gb("中文") + "ab",
       20,
       {KEY_END, KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_DEL},
       gb("中") + "ab"},
      {"del removes a whole character", gb("中文"), 20, {KEY_DEL}, gb("文")},
      {"backspace after a character removes both bytes",
       "a" + gb("中") + "b",
       20,
       {KEY_END, KEY_BACKSPACE, KEY_BACKSPACE},
       "a"},
      {"backspace at the start deletes as del does", "ab", 20, {KEY_BACKSPACE}, "b"},
      {"typing inserts", "ac", 20, std::vector<uint16_t>{KEY_RIGHT} + typed("b"), "abc"},
      {"left stops at the start", "ab", 20, std::vector<uint16_t>{KEY_LEFT} + typed("x"), "xab"},
      {"f9 cuts at the cursor", "abcdef", 20, {KEY_RIGHT, KEY_RIGHT, KEY_F9}, "ab"},
      {"typing past the end fills with blanks", "ab", 10,
       std::vector<uint16_t>{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT} + typed("x"), "ab  x"},
      {"past the end the cursor moves a column at a time", "ab", 10,
       std::vector<uint16_t>{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT} + typed("x"), "abx"},
      {"right stops before the field end", "", 4,
       std::vector<uint16_t>{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT} + typed("x"), "  x"},
      {"the last position is overwritten", "", 4, typed("abcd"), "abd"},
      {"right does not step into a character at the field end", "ab" + gb("中"), 5,
       std::vector<uint16_t>{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT} + typed("x"), "abx"},
      {"del of a lead byte alone at the end removes one byte", "a" + gb("中").substr(0, 1), 10,
       std::vector<uint16_t>{KEY_RIGHT, KEY_DEL} + typed("b"), "ab"},
      {"home goes to the start", "ab", 10, std::vector<uint16_t>{KEY_END, KEY_HOME} + typed("x"),
       "xab"},
      {"end of a full field stays on a character start", "abc" + gb("中"), 6,
       std::vector<uint16_t>{KEY_END} + typed("x"), "abcx"},
      {"other keys are ignored", "ab", 10, {KEY_TAB, KEY_CTRL_H, KEY_BREAK, KEY_INS, 0x007F}, "ab"},
      {"the digit field ignores letters", "", EDIT_DIGITS | 10, typed("a1-x.5Z"), "1-.5"},
      {"the buffered field takes any character", "", EDIT_DIGITS | EDIT_BUFFERED | 10, typed("a1"),
       "a1"},
  };
  for (const Case& c : cases) {
    Result r = edit(c.initial, c.shape, c.keys + std::vector<uint16_t>{KEY_ENTER});
    EXPECT_EQ(r.text, c.want) << c.name;
    EXPECT_EQ(r.last_key, KEY_ENTER) << c.name;
  }
}

TEST_F(ConsoleFieldTest, NoHalfCharacterIsLeftAtTheFieldEnd) {
  // Width 18: the text holds 17 bytes; this one has 16 and ends in a hanzi.
  const std::string text = "abcdefghijklmn" + gb("中");
  // Typing X makes exactly 17 bytes, so the hanzi survives. XY would make 18: the cut at 17 splits
  // the hanzi, its lead byte is dropped as well, and 16 bytes remain. 文 typed at the end needs
  // bytes 17 and 18, so neither is kept.
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::string want;
  } cases[] = {
      {"a new character at the end does not fit", std::vector<uint16_t>{KEY_END} + typed(gb("文")),
       text},
      {"a shifted character that completes stays", std::vector<uint16_t>{KEY_HOME} + typed("X"),
       "X" + text},
      {"a shifted character cut in half goes", std::vector<uint16_t>{KEY_HOME} + typed("XY"),
       "XYabcdefghijklmn"},
      {"an ASCII byte fits as the 17th", std::vector<uint16_t>{KEY_END} + typed("z"), text + "z"},
  };
  for (const Case& c : cases) {
    Result r = edit(text, 18, c.keys + std::vector<uint16_t>{KEY_ENTER});
    EXPECT_EQ(r.text, c.want) << c.name;
  }
}

TEST_F(ConsoleFieldTest, ExitKeysEndTheEdit) {
  const uint16_t exits[] = {KEY_UP,        KEY_PGUP,      KEY_DOWN,     KEY_PGDN,     KEY_F10,
                            KEY_ENTER,     KEY_PAD_ENTER, KEY_F1,       KEY_CTRL_Q,   KEY_ESC,
                            KEY_CTRL_PGUP, KEY_CTRL_HOME, KEY_CTRL_END, KEY_CTRL_PGDN};
  for (uint16_t key : exits) {
    // The buffered flag makes the edit read the key buffer directly instead of calling INT 16h.
    // The code says only that nothing changed; which key ended the edit has to be read from
    // last_key.
    Result r = edit("abc", EDIT_BUFFERED | 10, {key});
    EXPECT_EQ(r.code, 0) << std::hex << key;
    EXPECT_EQ(r.last_key, key) << std::hex << key;
    EXPECT_EQ(r.text, "abc");
  }
}

TEST_F(ConsoleFieldTest, ResultsWithAndWithoutAPreloadedKey) {
  // The minus sign covers the whole shape, flags included, so the flags are joined to the width
  // before negating. A preloaded key that the field ignores, such as q in a digit field, does not
  // end the edit: Enter is then read from the buffer, and the unchanged result is still -1.
  struct Case {
    const char* name;
    int shape;
    uint16_t preloaded;
    std::vector<uint16_t> keys;
    int want_code;
    std::string want_text;
  } cases[] = {
      {"changed", 10, 0, {'x', KEY_ENTER}, 1, "xab"},
      {"unchanged", 10, 0, {KEY_ESC}, 0, "ab"},
      {"preloaded exit key, unchanged", -10, KEY_ESC, {}, -1, "ab"},
      {"preloaded key is typed", -10, 'y', {KEY_ENTER}, 1, "yab"},
      {"preloaded key with a flag", -(EDIT_DIGITS | 10), '7', {KEY_ENTER}, 1, "7ab"},
      {"preloaded key ignored, unchanged", -(EDIT_DIGITS | 10), 'q', {KEY_ENTER}, -1, "ab"},
  };
  for (const Case& c : cases) {
    Result r = edit("ab", c.shape, c.keys, 5, 5, c.preloaded);
    EXPECT_EQ(r.code, c.want_code) << c.name;
    EXPECT_EQ(r.text, c.want_text) << c.name;
  }
}

TEST_F(ConsoleFieldTest, PreloadedKeyReadsNothingMore) {
  with_console([&](Console& con) {
    // Left in the buffer as a marker: the preloaded Enter should end the edit before any key is
    // fetched, and the read_key(0) at the end must still find it.
    push_keys({'z'});
    char buf[16] = "ab";
    con.last_key = KEY_ENTER;
    con.cursor_to(1, 1);
    EXPECT_EQ(con.edit_field(buf, -10), -1);
    EXPECT_EQ(con.read_key(0), 'z');
  });
}

TEST_F(ConsoleFieldTest, KeysComeFromTheBiosWithoutAFlag) {
  int bios_calls = 0;
  pc::Machine& m = machine();
  // Replaces the keyboard service for the rest of the test. It answers Esc to whatever function is
  // asked, so the count shows whether an edit went through INT 16h.
  m.hook_interrupt(0x16, [&](pc::Regs& r, const pc::InterruptChain&) {
    ++bios_calls;
    r.ax = KEY_ESC;
    return pc::HookResult::handled;
  });
  with_console([&](Console& con) {
    char buf[16] = "";
    con.cursor_to(1, 1);
    EXPECT_EQ(con.edit_field(buf, 10), 0);
    EXPECT_EQ(bios_calls, 1);

    // With a flag the key buffer is read directly: the enhanced Up arrives
    // as the plain Up word.
    push_keys({0x48E0});
    // The hook is still in place, so a count that stays at 1 proves this edit did not use the BIOS
    // call.
    EXPECT_EQ(con.edit_field(buf, EDIT_BUFFERED | 10), 0);
    EXPECT_EQ(con.last_key, KEY_UP);
    EXPECT_EQ(bios_calls, 1);
  });
}

class ConsoleFieldScriptTest : public ConsoleTest {
 protected:
  // Static because it runs in the constructor's initialiser list, before the base class and its
  // machine exist.
  static qivo_test::Options with_keys() {
    qivo_test::Options options;
    // Typed through the BIOS, then straight from the key buffer.
    options.keys =
        "ab中{Left}{Backspace}文{Enter}"
        "12{Home}x.{End}3{Esc}";
    return options;
  }
  ConsoleFieldScriptTest() : ConsoleTest(with_keys()) {}
};

// In the name, Left steps back over 中, Backspace removes b, and 文 goes in between: "a文中". In the
// number, Home and the ignored x leave the cursor at the start, the point goes before 12, and End
// puts 3 last: ".123".
TEST_F(ConsoleFieldScriptTest, KeyScriptTypesChineseIntoTheField) {
  char name[20] = "";
  char number[8] = "";
  with_console([&](Console& con) {
    con.cursor_to(3, 2);
    EXPECT_EQ(con.edit_field(name, 20), 1);
    EXPECT_EQ(con.last_key, KEY_ENTER);
    con.cursor_to(3, 4);
    // Esc does not undo the typing: the edit reports a change, and the buffer keeps the new text.
    EXPECT_EQ(con.edit_field(number, EDIT_DIGITS | 8), 1);
    EXPECT_EQ(con.last_key, KEY_ESC);
  });
  EXPECT_EQ(std::string(name), "a" + gb("文中"));
  EXPECT_EQ(std::string(number), ".123");
  EXPECT_EQ(text_at(3, 2, 6), "a" + gb("文中") + " ");
  EXPECT_EQ(text_at(3, 4, 5), ".123 ");
}

TEST_F(ConsoleFieldTest, TheVisiblePartStopsBeforeColumn80) {
  // Dots in columns 70 to 80 show which cells the field touches. Starting at column 75, it may
  // draw only 75 to 79, five characters of the twelve, and the dots at 74 and 80 must survive.
  with_console([&](Console& con) {
    con.cursor_to(70, 3);
    con.put_chars('.', 11);
  });
  Result r = edit("abcdefghijkl", 20, {KEY_ENTER}, 75, 3);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(text_at(74, 3, 7), ".abcde.");
}

}  // namespace
}  // namespace console_test
