// Tool 7: texts to key recordings, recordings to their text form and back,
// with the key names of the QIVO60.DAT the build ships.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/qivo60.h"
#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "toolbox/demo_keys.h"
#include "toolbox/tests/qivolt_fixture.h"

namespace toolbox_test {
namespace {

using Words = std::vector<uint16_t>;

// Packs each word low byte first, the order a recording has in its file: 0x1E61 becomes the bytes
// 61 1E.
std::string bytes_of(const Words& words) {
  std::string out;
  for (const uint16_t w : words) {
    out.push_back(static_cast<char>(w & 0xFF));
    out.push_back(static_cast<char>(w >> 8));
  }
  return out;
}

Words words_of(const std::string& bytes) {
  Words out;
  // A lone last byte is dropped, since a word needs both halves.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the uint8_t casts a low byte of 0x80 or more would be a negative char, and its sign
    // bits would fill the high half of the word.
    out.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                        static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
  return out;
}

class QivoltDemoTest : public ::testing::Test {
 protected:
  void SetUp() override { q_.write("QIVO60.DAT", shipped_qivo60(), 'Q'); }
  Qivolt q_;
};

TEST_F(QivoltDemoTest, TextToKeys) {
  q_.write("IN.TXT", "a b\r\nA!\r\n");
  ASSERT_EQ(q_.run("7 IN.TXT OUT.DEM Y 1"), 0) << q_.out();
  // The low byte of a word is the character, the high byte its scan code. The blank becomes cursor
  // right (0x4D00) rather than a typed space, each CR LF becomes one Enter, and Ctrl+Q and Y are
  // added at the end.
  EXPECT_EQ(words_of(q_.read("OUT.DEM")),
            (Words{0x1E61, 0x4D00, 0x3062, 0x1C0D, 0x1E41, 0x0221, 0x1C0D, 0x0011, 0x1559}));
}

// Three equal Enter words fold into one name with a count, and neighbouring character keys share
// one quoted run, blank included. Mode 3 must then give back the same ten words, so the text form
// may not lose a key.
TEST_F(QivoltDemoTest, KeysToTextAndBack) {
  const Words recording = {0x1C0D, 0x1C0D, 0x1C0D, 0x2368, 0x1769,
                           0x3920, 0x011B, 0x4800, 0x0011, 0x1559};
  q_.write("REC.DEM", bytes_of(recording));
  ASSERT_EQ(q_.run("7 REC.DEM REC.TXT Y 2"), 0) << q_.out();
  EXPECT_EQ(q_.read("REC.TXT"), "<Enter>3\r\n'hi '\r\n<Esc>\r\n<Up>\r\n<Ctrl+Q>\r\n'Y'\r\n\x1A");
  ASSERT_EQ(q_.run("7 REC.TXT BACK.DEM Y 3"), 0) << q_.out();
  EXPECT_EQ(words_of(q_.read("BACK.DEM")), recording);
}

TEST_F(QivoltDemoTest, TheTextForm) {
  q_.write("IN.TXT",
           "<Wait>\r\n"
           "  'hello'\r\n"
           "<enter>2 'a b' <ESC>0\r\n"
           "<Nope> 'lost'\r\n"
           "'it''s' x 'gone'\r\n");
  ASSERT_EQ(q_.run("7 IN.TXT OUT.DEM Y 3"), 0) << q_.out();
  const Words hello = {0x2368, 0x1265, 0x266C, 0x266C, 0x186F};
  Words expected = {0x312F};  // the last name, "Wait": the last special key
  expected.insert(expected.end(), hello.begin(), hello.end());
  // A count of 0 still gives one Esc. The unknown name drops the rest of its line, so lost is not
  // typed, and line ends add no Enter.
  expected.insert(expected.end(), {0x1C0D, 0x1C0D, 0x1E61, 0x3920, 0x3062, 0x011B});
  // Up to the line's last quote: the inner quotes are typed too.
  expected.insert(expected.end(), {0x1769, 0x1474, 0x2827, 0x2827, 0x1F73, 0x2827, 0x3920, 0x2D78,
                                   0x3920, 0x2827, 0x2267, 0x186F, 0x316E, 0x1265});
  EXPECT_EQ(words_of(q_.read("OUT.DEM")), expected);
}

TEST(QivoltDemoNamesTest, WhereTheNamesComeFrom) {
  Qivolt q;
  q.write("IN.TXT", "<Foo>\r\n");
  // Neither directory holds the file yet, so the run fails before OUT.DEM is made.
  EXPECT_EQ(q.run("7 IN.TXT OUT.DEM Y 3"), 7);
  EXPECT_NE(q.out().find("QIVO60.DAT 不存在\r\n"), std::string::npos);
  EXPECT_EQ(q.out().find("程序结束"), std::string::npos);
  EXPECT_FALSE(q.machine().exists("OUT.DEM"));

  // The current directory's file comes before the program directory's.
  std::string dat(3040, '\0');
  // The names start after the first 3040 bytes, here zeros. Foo is the first name, so it has index
  // 1, which is the key 0x0E00.
  const std::vector<uint8_t> list = formats::encode_key_names({"Foo", "Bar"});
  dat.append(list.begin(), list.end());
  q.write("QIVO60.DAT", dat);
  q.write("QIVO60.DAT", shipped_qivo60(), 'Q');
  ASSERT_EQ(q.run("7 IN.TXT OUT.DEM Y 3"), 0) << q.out();
  EXPECT_EQ(words_of(q.read("OUT.DEM")), (Words{0x0E00}));
}

TEST(DemoKeysTest, IndexesAndKeysAreInverse) {
  for (int index = 1; index <= toolbox::KEY_INDEX_MAX; ++index) {
    uint16_t word = 0;
    ASSERT_TRUE(toolbox::index_to_key(index, word)) << index;
    EXPECT_EQ(toolbox::key_index(word), index) << std::hex << word;
  }
  uint16_t word = 0;
  // Indexes run from 1, which leaves 0 free to mean that a word is no special key.
  EXPECT_FALSE(toolbox::index_to_key(199, word));
  EXPECT_EQ(toolbox::key_index(0x1E61), 0) << "a character key";
  EXPECT_EQ(toolbox::key_index(0xF800), 0) << "a scan code beyond the extended keys";
}

TEST(DemoKeysTest, ShippedNames) {
  Qivolt q;
  q.write("QIVO60.DAT", shipped_qivo60());
  q.machine().run([](pc::Process& process) {
    auto file = pc::Stream::open(process.machine().dos(), "QIVO60.DAT", "rb");
    const auto names = formats::read_key_names(*file);
    EXPECT_TRUE(names.has_value());
    // ASSERT_TRUE cannot be used in a lambda that returns int, so an empty result is left by hand
    // before it is dereferenced.
    if (!names) return 1;
    EXPECT_EQ(names->size(), static_cast<size_t>(toolbox::KEY_INDEX_MAX));
    EXPECT_EQ((*names)[182], "Enter") << "index 183, the key 0x1C0D";
    EXPECT_EQ(names->back(), "Wait");
    // Scan code 0x48 is 72; less 13 gives index 59, which is position 58 in the list counted from
    // 0.
    EXPECT_EQ((*names)[0x48 - 13 - 1], "Up");
    return 0;
  });
}

}  // namespace
}  // namespace toolbox_test
