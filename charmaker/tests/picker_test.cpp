// The character picker over a table of lookups: the lists it builds from
// pinyin, shape, combinations and made codes, how they are shown, and its
// keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "charmaker/made_file.h"
#include "charmaker/tests/picker_fixture.h"
#include "pc/dos/stream.h"

namespace charmaker_test {
namespace {

using qivo_test::TestMachine;

uint16_t word_of(const std::string& code) {
  return static_cast<uint16_t>(static_cast<uint8_t>(code[0]) << 8 | static_cast<uint8_t>(code[1]));
}

std::string code_of_index(int index) {
  return {static_cast<char>(0xB0 + index / 94), static_cast<char>(0xA1 + index % 94)};
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A few characters with their sounds and shapes: 江 河 湖 涨 hold 氵, 江 红
// 功 hold 工, 涨 holds 张, which holds 长.
TableHzData sample_data() {
  TableHzData data;
  data.add_record(gb("张"), gb("弓"), gb("长"));
  data.add_record(gb("江"), gb("氵"), gb("工"));
  data.add_record(gb("河"), gb("氵"), gb("可"));
  data.add_record(gb("湖"), gb("氵"), gb("胡"));
  data.add_record(gb("涨"), gb("氵"), gb("张"));
  data.add_record(gb("红"), gb("纟"), gb("工"));
  data.add_record(gb("功"), gb("工"), gb("力"));
  data.syllables = {{"zhang", "va"}, {"jiang", "jw"}, {"he", "he"}, {"hu", "hu"},
                    {"chang", "ig"}, {"gong", "gs"},  {"pp", "pp"}, {"shui", "uv"}};
  data.syllable_chars = {{"va", gb("张涨长")}, {"jw", gb("江")}, {"he", gb("河")},
                         {"hu", gb("湖")},     {"ig", gb("长")}, {"gs", gb("工功红")},
                         {"pp", gb("啊阿埃")}, {"uv", gb("氵")}};
  data.readings = {{gb("张"), "zhang"},     {gb("涨"), "zhang"}, {gb("长"), "chang/zhang"},
                   {gb("江"), "jiang"},     {gb("河"), "he"},    {gb("湖"), "hu"},
                   {gb("红"), "hong/gong"}, {gb("工"), "gong"},  {gb("功"), "gong"},
                   {gb("氵"), "shui"}};
  return data;
}

// The codes of the first list line, as text.
qivo_test::ScreenText first_line(TestMachine& tm, int codes) {
  return box_text(tm, FIRST_LIST_ROW, 1, 2 * codes);
}

TEST(CharPicker, TypedPinyinShowsItsCharactersReadingsAndHelp) {
  TestMachine tm(with_keys("zhang{Enter}"));
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, "").exit_code, 124);  // waiting in the list
  EXPECT_EQ(first_line(tm, 4), gb("张涨长") + "  ");
  // The whole list is part 2 (white on blue), the first code highlighted on
  // red, a place beyond the list grey on blue.
  EXPECT_EQ(box_attributes(tm, FIRST_LIST_ROW, 1, 8), "4F4F1F1F1F1F1717");
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 1, 7), "[zhang]");
  EXPECT_EQ(box_attributes(tm, TOP_FRAME_ROW, 1, 7),
            "2B"
            "2020202020"
            "2B");
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 15, 13), gb("张") + " zhang 5337");
  EXPECT_EQ(box_attributes(tm, TOP_FRAME_ROW, 15, 13),
            "2E2E"
            "2F2F2F2F2F2F2F"
            "21212121");
  EXPECT_EQ(box_text(tm, BOTTOM_FRAME_ROW, 1, 40), gb("空格:音形变换 字母键:拼音输入 Tab键:区位"));
  // Keys 0x2F and texts 0x2E, their colons and blanks in other colours.
  EXPECT_EQ(box_attributes(tm, BOTTOM_FRAME_ROW, 1, 14),
            "2F2F2F2F20"
            "2E2E2E2E2E2E2E2E21");
  EXPECT_EQ(box_attributes(tm, BOTTOM_FRAME_ROW, 31, 6), "2F2F2F2F2F20");
}

TEST(CharPicker, EmptyInputOpensThePinyinPrompt) {
  TestMachine tm;
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, "").exit_code, 124);  // waiting in the field
  const std::string prompt = gb("请输入相关汉字的全拼音: ");
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 1, static_cast<int>(prompt.size())), prompt);
  EXPECT_EQ(box_attributes(tm, TOP_FRAME_ROW, 1, 2), "2E2E");
  EXPECT_EQ(box_text(tm, BOTTOM_FRAME_ROW, 0, 42), std::string(42, ' '));
}

TEST(CharPicker, ALetterOpensThePromptWithTheLetterTyped) {
  TestMachine tm(with_keys("zhang{Enter}H"));
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, "").exit_code, 124);
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 25, 2), "h ");
}

TEST(CharPicker, EnterPicksAndLeavingGivesTheMainBoxBack) {
  TestMachine tm(with_keys("zhang{Enter}{Right}{Enter}"));
  TableHzData data = sample_data();
  PickerRun run = run_picker(tm, data, "");
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.picked, word_of(gb("涨")));
  EXPECT_EQ(run.text_attr, 0x1F);
  EXPECT_EQ(run.current_box, 0u);
  // The main box's interior is clear where the picker stood.
  for (int row : {TOP_FRAME_ROW, FIRST_LIST_ROW, BOTTOM_FRAME_ROW}) {
    EXPECT_EQ(box_text(tm, row, 0, 43), std::string(43, ' ')) << row;
    EXPECT_EQ(box_attributes(tm, row, 0, 43), repeated("3F", 43)) << row;
  }
}

TEST(CharPicker, EscLeavesWithNothing) {
  TestMachine tm(with_keys("zhang{Enter}{Esc}"));
  TableHzData data = sample_data();
  PickerRun run = run_picker(tm, data, "");
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.picked, 0);
}

// A list of 200 characters: ten lines of twenty.
TableHzData long_list_data() {
  TableHzData data;
  data.syllables = {{"pp", "pp"}};
  std::string chars;
  for (int i = 0; i < 200; ++i) chars += code_of_index(i);
  data.syllable_chars = {{"pp", chars}};
  return data;
}

struct MoveCase {
  const char* keys;
  int picked_index;
};

TEST(CharPicker, MovingKeysStayInsideTheList) {
  const MoveCase cases[] = {
      {"", 0},
      {"{Right}", 1},
      {"{Left}", 0},
      {"{Right}{Right}{Left}", 1},
      {"{Up}", 0},
      {"{Down}", 20},
      {"{Down}{Up}", 0},
      {"{PgDn}", 160},
      {"{PgDn}{PgDn}", 199},
      {"{Down 12}", 199},
      {"{PgDn}{PgUp}", 0},
      {"{Right}{PgUp}", 0},
      {"{Home}{F1}", 0},
  };
  for (const MoveCase& c : cases) {
    TestMachine tm(with_keys(std::string("pp{Enter}") + c.keys + "{Enter}"));
    TableHzData data = long_list_data();
    PickerRun run = run_picker(tm, data, "");
    ASSERT_EQ(run.exit_code, 0) << c.keys;
    EXPECT_EQ(run.picked, word_of(code_of_index(c.picked_index))) << c.keys;
  }
}

struct ViewCase {
  const char* keys;
  int first_shown;  // index of the code at the view's top left
  int highlighted;
};

TEST(CharPicker, TheViewFollowsTheHighlight) {
  const ViewCase cases[] = {
      {"{Down 7}", 0, 140},   // the eighth line still in view
      {"{Down 8}", 20, 160},  // the ninth scrolls by one
      {"{PgDn}", 20, 160},
      {"{PgDn}{PgDn}", 40, 199},       // the last code's line is the eighth
      {"{PgDn}{PgDn}{PgUp}", 20, 39},  // back up: its line is the first
      {"{PgDn}{PgDn}{PgUp}{Up}", 0, 19},
  };
  for (const ViewCase& c : cases) {
    TestMachine tm(with_keys(std::string("pp{Enter}") + c.keys));
    TableHzData data = long_list_data();
    ASSERT_EQ(run_picker(tm, data, "").exit_code, 124) << c.keys;
    EXPECT_EQ(box_text(tm, FIRST_LIST_ROW, 1, 2), code_of_index(c.first_shown)) << c.keys;
    const int row = FIRST_LIST_ROW + (c.highlighted - c.first_shown) / 20;
    const int column = 1 + 2 * (c.highlighted % 20);
    EXPECT_EQ(box_text(tm, row, column, 2), code_of_index(c.highlighted)) << c.keys;
    EXPECT_EQ(box_attributes(tm, row, column, 2), "4F4F") << c.keys;
  }
}

TEST(CharPicker, SpaceTurnsSoundIntoShapeAndShapeIntoSound) {
  TestMachine tm(with_keys("jiang{Enter} "));
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, "").exit_code, 124);
  // 江's components, itself and what holds it (part 1, yellow); what holds
  // 氵 (part 2, white); what holds 工 (part 3, light cyan). 江 is
  // highlighted.
  EXPECT_EQ(first_line(tm, 9), gb("氵工江河湖涨红功") + "  ");
  EXPECT_EQ(box_attributes(tm, FIRST_LIST_ROW, 1, 18),
            "1E1E1E1E4E4E"
            "1F1F1F1F1F1F"
            "1B1B1B1B"
            "1717");
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 1, 4), "[" + gb("江") + "]");

  // Space on 河 in shape mode: the homophones of its reading, with 河 as
  // the input.
  TestMachine again(with_keys("jiang{Enter} {Right} "));
  TableHzData data2 = sample_data();
  ASSERT_EQ(run_picker(again, data2, "").exit_code, 124);
  EXPECT_EQ(data2.pinyin_asked.back(), "he");
  EXPECT_EQ(first_line(again, 2), gb("河") + "  ");
  EXPECT_EQ(box_attributes(again, FIRST_LIST_ROW, 1, 2), "4F4F");
  EXPECT_EQ(box_text(again, TOP_FRAME_ROW, 1, 4), "[" + gb("河") + "]");
}

struct ReadingCase {
  const char* reading;
  const char* looked_up;
};

TEST(CharPicker, SpaceInShapeModeLooksUpTheFirstReadingCutToSixBytes) {
  const ReadingCase cases[] = {
      {"chang/zhang", "chang"},
      {"zhuangx/zhang", "zhuang"},
      {"", "pp"},
  };
  for (const ReadingCase& c : cases) {
    TestMachine tm(with_keys(" "));
    TableHzData data = sample_data();
    data.readings[gb("长")] = c.reading;
    ASSERT_EQ(run_picker(tm, data, gb("长")).exit_code, 124) << c.reading;
    EXPECT_THAT(data.pinyin_asked, ::testing::Contains(c.looked_up)) << c.reading;
  }
}

TEST(CharPicker, EveryReadingOfTheHighlightIsShown) {
  TestMachine tm;
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, gb("长")).exit_code, 124);
  // 长 and what holds it, 长 highlighted.
  EXPECT_EQ(first_line(tm, 2), gb("长张"));
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 15, 19), gb("长") + " chang/zhang 1904");
}

TEST(CharPicker, PlusThenAPinyinCombinesWithTheRememberedCharacter) {
  // On 江's shape list, 氵 is remembered; "+zhang" lists what holds 氵
  // and a character of zhang.
  TestMachine tm(with_keys("jiang{Enter} {Left}{Left}+zhang{Enter}"));
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, "").exit_code, 124);
  EXPECT_EQ(first_line(tm, 2), gb("涨") + "  ");
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 1, 8), "[+zhang]");
}

// A combination search that stopped at its budget (a damaged file) says so
// where the help line stands; the next list brings the help back.
class CutCombinationData : public TableHzData {
 public:
  bool last_search_cut() const override { return true; }
};

TEST(CharPicker, ACombinationCutShortSaysSo) {
  const struct {
    const char* keys;
    const char* bottom;
  } cases[] = {
      {"jiang{Enter} {Left}{Left}+zhang{Enter}", "组合查找超出限度而中断，所列不全"},
      {"jiang{Enter} {Left}{Left}+zhang{Enter}zhang{Enter}", "空格:音形变换 字母键:拼音输入"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TestMachine tm(with_keys(c.keys));
    CutCombinationData data;
    static_cast<TableHzData&>(data) = sample_data();
    ASSERT_EQ(run_picker(tm, data, "").exit_code, 124);
    const std::string bottom = gb(c.bottom);
    EXPECT_EQ(box_text(tm, BOTTOM_FRAME_ROW, 1, static_cast<int>(bottom.size())), bottom);
  }
}

TEST(CharPicker, TheRememberedCharacterOutlivesAnOpening) {
  TestMachine tm(
      with_keys("jiang{Enter} {Left}{Left}+{Esc}{Esc}"
                "+zhang{Enter}{Enter}"));
  TableHzData data = sample_data();
  PickerRun run = run_picker(tm, data, "", false, 2);
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.picked, word_of(gb("涨")));
}

struct CombinationCase {
  const char* typed;
  const char* first_codes;  // UTF-8
  const char* shown_input;
};

TEST(CharPicker, AHalfOfACombinationWithoutCharactersLeavesTheOther) {
  const CombinationCase cases[] = {
      {"+zhang", "张涨长", "[zhang]"},   // nothing remembered yet
      {"zhang+", "张涨长", "[zhang+]"},  // nothing after '+'
      {"zhang+xyz", "张涨长", "[zhang+xyz]"}, {"xyz+hu", "湖", "[hu]"},
      {"shui + gong", "江", "[shui + gong]"},  // 江 holds 氵 and 工
  };
  for (const CombinationCase& c : cases) {
    TestMachine tm(with_keys(std::string(c.typed) + "{Enter}"));
    TableHzData data = sample_data();
    ASSERT_EQ(run_picker(tm, data, "").exit_code, 124) << c.typed;
    const std::string codes = gb(c.first_codes);
    EXPECT_EQ(box_text(tm, FIRST_LIST_ROW, 1, static_cast<int>(codes.size())), codes) << c.typed;
    const std::string shown = c.shown_input;
    EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 1, static_cast<int>(shown.size())), shown) << c.typed;
  }
}

TEST(CharPicker, WhatFindsNothingFallsBackToTheSyllablePp) {
  // A pinyin without characters: the characters of pp, input "pp".
  TestMachine typed(with_keys("xyz{Enter}"));
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(typed, data, "").exit_code, 124);
  EXPECT_EQ(first_line(typed, 3), gb("啊阿埃"));
  EXPECT_EQ(box_text(typed, TOP_FRAME_ROW, 1, 4), "[pp]");

  // A character without components and without characters holding it.
  TestMachine shape;
  TableHzData data2 = sample_data();
  ASSERT_EQ(run_picker(shape, data2, gb("行")).exit_code, 124);
  EXPECT_EQ(first_line(shape, 3), gb("啊阿埃"));
  EXPECT_EQ(box_text(shape, TOP_FRAME_ROW, 1, 4), "[" + gb("行") + "]");
}

TEST(CharPicker, ASymbolIsPickedByRowAndPosition) {
  // （ is row 3, position 8: the grid opens on it.
  TestMachine tm(with_keys("{Right}{Enter}"));
  TableHzData data = sample_data();
  PickerRun run = run_picker(tm, data, gb("（"));
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.picked, 0xA3A9);

  // Esc there goes on as a pinyin, which finds nothing.
  TestMachine esc(with_keys("{Esc}"));
  TableHzData data2 = sample_data();
  ASSERT_EQ(run_picker(esc, data2, gb("（")).exit_code, 124);
  EXPECT_EQ(first_line(esc, 3), gb("啊阿埃"));
}

TEST(CharPicker, TabOpensTheRowListAndComesBack) {
  TestMachine picked(with_keys("zhang{Enter}{Tab}{Down}{Enter}{Enter}"));
  TableHzData data = sample_data();
  PickerRun run = run_picker(picked, data, "");
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.picked, 0xA2A1);

  TestMachine back(with_keys("zhang{Enter}{Right}{Tab}{Esc}"));
  TableHzData data2 = sample_data();
  ASSERT_EQ(run_picker(back, data2, "").exit_code, 124);
  EXPECT_EQ(first_line(back, 3), gb("张涨长"));
  EXPECT_EQ(box_text(back, TOP_FRAME_ROW, 1, 7), "[zhang]");
  EXPECT_EQ(box_text(back, BOTTOM_FRAME_ROW, 1, 5), gb("空格:"));
}

// Leaf components that begin with a shape of no character of its own.
class PseudoLeafData : public TableHzData {
 public:
  void leaf_components(charmaker::CandidateList& list, size_t base,
                       const charmaker::DecompositionRecord& record) override {
    list.codes += "0A";
    list.budget -= 2;
    TableHzData::leaf_components(list, base, record);
  }
};

TEST(CharPicker, AShapeWithoutACharacterIsShownButNotPicked) {
  TestMachine waiting(with_keys("{Left 3}"));
  PseudoLeafData data;
  static_cast<TableHzData&>(data) = sample_data();
  ASSERT_EQ(run_picker(waiting, data, gb("江")).exit_code, 124);
  EXPECT_EQ(first_line(waiting, 4), "0A" + gb("氵工江"));
  EXPECT_EQ(box_text(waiting, TOP_FRAME_ROW, 15, 8), "0A      ");

  TestMachine tm(with_keys("{Left 3}{Enter}{Right}{Enter}"));
  PickerRun run = run_picker(tm, data, gb("江"));
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.picked, word_of(gb("氵")));
}

TEST(CharPicker, MadeCodesComeFirstWhenAsked) {
  const std::string recipe = gb(":口U40木D60");
  const std::string made_file =
      gb("啊") + recipe + "\r\n" + "\xD7\xFA" + recipe + "\r\n" + gb("阿") + recipe + "\r\n";
  {
    TestMachine probe;
    probe.write_file("QIVOZZ.HZK", made_file);
    std::string codes;
    ASSERT_EQ(probe.run([&](pc::Process& p) {
      auto file = pc::Stream::open(p.machine().dos(), "C:\\QIVOZZ.HZK", "rb");
      if (file) codes = charmaker::collect_made_codes(*file);
      return 0;
    }),
              0);
    ASSERT_FALSE(codes.empty()) << "the made-character file was not read";
  }
  // A new made character: the last made code is highlighted.
  TestMachine tm;
  TableHzData data = sample_data();
  ASSERT_EQ(run_picker(tm, data, "\xD7\xFE", true, 1, made_file).exit_code, 124);
  EXPECT_EQ(first_line(tm, 3), gb("啊") + "\xD7\xFA" + gb("阿"));
  EXPECT_EQ(box_attributes(tm, FIRST_LIST_ROW, 5, 2), "4F4F");

  // Space on a made code shows its shape relatives.
  TestMachine space(with_keys("{Left}{Left} "));
  TableHzData data2 = sample_data();
  data2.add_record(gb("啊"), gb("口"), gb("阿"));
  data2.add_record(gb("嗄"), gb("口"), gb("啊"));
  ASSERT_EQ(run_picker(space, data2, "\xD7\xFE", true, 1, made_file).exit_code, 124);
  EXPECT_EQ(box_text(space, TOP_FRAME_ROW, 1, 4), "[" + gb("啊") + "]");
}

}  // namespace
}  // namespace charmaker_test
