// The file the build writes: what a user must find in it, damaged copies
// refused with a reason, and its readings and components read back against
// the npm data it is built from.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "charmaker/hz_data_file.h"
#include "charmaker/tests/hz_fixture.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace charmaker_test {
namespace {

using charmaker::CandidateList;
using charmaker::HzData;

// A file that cannot be opened gives an empty string, not an error, so callers see it only through
// the size or a failed open. Binary mode keeps the bytes unchanged.
std::string built_file() {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/QIVOHZ.DAT", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string gb(const char* utf8) {
  return pc::gb(utf8);
}

TEST(BuiltHzDataTest, CharactersOfASyllable) {
  const std::string file = built_file();
  // Checked first so that an absent or stunted file is reported as a build problem, not as a row
  // of missing characters.
  ASSERT_GT(file.size(), 30000u) << "the build writes build/dos/QIVOHZ.DAT";
  with_hz_data(file, [&](HzData& hz) {
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("zhang")), gb("张")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("xing")), gb("行")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("hang")), gb("行")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("lv")), gb("绿")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("ju")), gb("句")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("jue")), gb("觉")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("xuan")), gb("选")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("qun")), gb("群")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("yue")), gb("月")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("yu")), gb("鱼")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("lue")), gb("略")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("er")), gb("二")));
    EXPECT_TRUE(holds(hz.codes_to_chars(hz.pinyin_to_codes("ou")), gb("欧")));
    // The syllable with ü is typed with v, as in lv above, so 女 must not turn up under nu.
    EXPECT_FALSE(holds(hz.codes_to_chars(hz.pinyin_to_codes("nu")), gb("女"))) << "nv is not nu";
    // An initial without a final is not a syllable and gives no characters.
    EXPECT_EQ(hz.codes_to_chars(hz.pinyin_to_codes("zh")), "");
  });
}

TEST(BuiltHzDataTest, ReadingsShowEveryPronunciation) {
  with_hz_data(built_file(), [&](HzData& hz) {
    const std::string xing = hz.char_readings(gb("行"));
    // A slash separates the readings of a character with several; the order of xing and hang is
    // left open.
    EXPECT_NE(xing.find('/'), std::string::npos) << xing;
    EXPECT_NE(xing.find("xing"), std::string::npos) << xing;
    EXPECT_NE(xing.find("hang"), std::string::npos) << xing;
    EXPECT_EQ(hz.char_readings(gb("张")), "zhang");
    // Only the start is compared, so further readings may follow without breaking the test.
    EXPECT_EQ(hz.char_readings(gb("绿")).substr(0, 2), "lv");
    EXPECT_EQ(hz.char_readings(gb("句")).substr(0, 2), "ju");
    EXPECT_EQ(hz.char_readings(gb("觉")).find("jue") != std::string::npos, true);
    // 0xD7FA is unassigned in GB2312, so it has no reading.
    EXPECT_EQ(hz.char_readings("\xD7\xFA"), "");
    EXPECT_EQ(hz.char_readings(gb("啊")), "a");
  });
}

TEST(BuiltHzDataTest, ShapeSearchOfWaterCharacters) {
  with_hz_data(built_file(), [&](HzData& hz) {
    for (const char* start : {"江", "氵"}) {
      // The budget is in bytes: 1480 leaves room for 740 codes.
      CandidateList list{"", 1480};
      const auto record = hz.read_record(charmaker::char_index(gb(start)));
      ASSERT_TRUE(record);
      hz.leaf_components(list, 0, *record);
      hz.shape_search(list, 0, gb(start));
      // 河 and the others contain 氵, not 江, so from 江 the search must be repeated with its first
      // component. Each call adds to the same list.
      if (std::string(start) == "江") hz.shape_search(list, 0, record->first);
      for (const char* expected : {"河", "海", "湖"}) {
        EXPECT_TRUE(holds(list.codes, gb(expected))) << start << " " << expected;
      }
    }
    const auto river = hz.read_record(charmaker::char_index(gb("江")));
    EXPECT_EQ(river->first, gb("氵"));
    EXPECT_EQ(river->second, gb("工"));
    EXPECT_EQ(hz.variant_of(gb("氵")), gb("水"));
  });
}

TEST(BuiltHzDataTest, CombinationOfTwoComponents) {
  with_hz_data(built_file(), [&](HzData& hz) {
    const std::string found = hz.combine_search(gb("氵"), gb("工"));
    EXPECT_TRUE(holds(found, gb("江"))) << describe(found);
    // As the picker's "shui+gong" asks: 水 stands for 氵 through its pair.
    const std::string typed = hz.combine_search(hz.codes_to_chars(hz.pinyin_to_codes("shui")),
                                                hz.codes_to_chars(hz.pinyin_to_codes("gong")));
    EXPECT_TRUE(holds(typed, gb("江"))) << describe(typed);
    EXPECT_LE(typed.size(), 1202u);
    // The whole search within its budget, which the real data never reach.
    EXPECT_FALSE(hz.last_search_cut());
    EXPECT_LT(dynamic_cast<charmaker::HzDataFile&>(hz).combine_reads(),
              charmaker::COMBINE_READ_LIMIT * 3 / 4);
  });
}

// Damaged copies of the built file, each refused with its reason.
TEST(BuiltHzDataTest, DamagedFilesAreRefused) {
  const std::string good = built_file();
  // The undamaged file must open, or the refusals below would prove nothing about the damage.
  ASSERT_EQ(open_error(good), "");
  // Overwrites one 16-bit header word, low byte first; word 3 is bytes 6 and 7.
  auto with_word = [&](int word, int value) {
    std::string bytes = good;
    bytes[static_cast<size_t>(word) * 2] = static_cast<char>(value & 0xFF);
    bytes[static_cast<size_t>(word) * 2 + 1] = static_cast<char>(value >> 8 & 0xFF);
    return bytes;
  };
  // Without the casts a byte of 0x80 or more would be sign-extended where char is signed, and the
  // combined value would be wrong.
  auto word = [&](int w) {
    return static_cast<uint8_t>(good[w * 2]) | static_cast<uint8_t>(good[w * 2 + 1]) << 8;
  };
  // Each case breaks one rule and names a fragment of the expected message, so a refusal for
  // another reason fails too. Losing a single byte must be enough, which shows that the sections
  // reach to the very end of the file.
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "too short"},
      {"header cut", good.substr(0, 31), "too short"},
      {"cut in the records", good.substr(0, good.size() / 2), "beyond the end"},
      {"cut at the last byte", good.substr(0, good.size() - 1), "beyond the end"},
      {"text inside the header", with_word(formats::HEADER_SYLLABLE_TEXT, 4), "out of order"},
      {"readings before the syllable table",
       with_word(formats::HEADER_READINGS, word(formats::HEADER_SYLLABLE_TABLE)), "out of order"},
      {"reading table too small",
       with_word(formats::HEADER_POLYPHONES, word(formats::HEADER_READINGS) + 7000),
       "reading table"},
      {"records end before the variants",
       with_word(formats::HEADER_VARIANTS, word(formats::HEADER_RECORDS) + 100), "fewer"},
      {"variants end past the file", with_word(formats::HEADER_VARIANTS_END, 0xFFFF),
       "beyond the end"},
  };
  for (const auto& c : cases) {
    const std::string error = open_error(c.bytes);
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("QIVOHZ.DAT"), std::string::npos) << c.what;
  }
}

// The data file takes the program's directory, whatever its depth. A bare program name or an empty
// one has no directory, and the path falls back to C:\QIVO.
TEST(BuiltHzDataTest, TheFileLiesBesideTheProgram) {
  const struct {
    const char* program;
    const char* path;
  } cases[] = {
      {"Q:\\QIVOZZ.EXE", "Q:\\QIVOHZ.DAT"},
      {"C:\\TOOLS\\QIVO\\QIVOZZ.EXE", "C:\\TOOLS\\QIVO\\QIVOHZ.DAT"},
      {"QIVOZZ.EXE", "C:\\QIVO\\QIVOHZ.DAT"},
      {"", "C:\\QIVO\\QIVOHZ.DAT"},
  };
  for (const auto& c : cases) EXPECT_EQ(charmaker::hz_data_path(c.program), c.path) << c.program;
}

TEST(BuiltHzDataTest, AMissingFileSaysSo) {
  qivo_test::TestMachine tm;
  // Shows that the lambda ran; if the machine never called it, the expectations inside would be
  // skipped and the test would pass.
  bool ran = false;
  tm.run([&](pc::Process& p) {
    std::string error;
    EXPECT_FALSE(HzData::open(p.machine().dos(), "C:\\QIVOHZ.DAT", error));
    EXPECT_EQ(error, "C:\\QIVOHZ.DAT not exist");
    ran = true;
    return 0;
  });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace charmaker_test
