// QIVOZZ in a machine with the font service and the built fonts: start-up
// and its failures, record navigation and the rewrites it causes, the keys
// of the editing screen, the work glyph in the VGA planes, and the link to
// a stand-in editor that starts QIVOZZ on its own line buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "charmaker/hz_data.h"
#include "charmaker/qivozz.h"
#include "font/qivofont.h"
#include "formats/font_config_rows.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace charmaker {
namespace {

using qivo_test::gb;

const std::string D7FE = "\xD7\xFE";
const std::string END = "\x1A";

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lookups without a data file: every character reads "kou", nothing is
// found by shape.
class StandInHzData : public HzData {
 public:
  std::string code_to_pinyin(std::string_view) override { return "kou"; }
  std::string char_readings(std::string_view code) override {
    return char_index(code) >= 0 ? "kou" : "";
  }
  std::string pinyin_to_codes(std::string_view) override { return ""; }
  std::string codes_to_chars(std::string_view) override { return ""; }
  std::optional<DecompositionRecord> read_record(int) override { return std::nullopt; }
  std::optional<std::string> variant_of(std::string_view) override { return std::nullopt; }
  void leaf_components(CandidateList&, size_t, const DecompositionRecord&) override {}
  void shape_search(CandidateList&, size_t, std::string_view) override {}
  std::string combine_search(std::string_view, std::string_view) override { return ""; }
};

std::unique_ptr<HzData> open_stand_in(pc::Dos&, std::string_view, std::string&) {
  return std::make_unique<StandInHzData>();
}

std::string lines(const std::vector<std::string>& records, bool rewritten = true) {
  std::string text;
  for (const std::string& r : records) text += r + "\r\n";
  return rewritten ? text + END : text;
}

// The screen rows of the main box's lines (0-based): header, then the
// components.
constexpr int HEADER_ROW = 8;
constexpr int LINE_COLUMN = 6;

// QIVOFONT.CFG naming the 16-dot library and the UCDOS-style ones on Q:,
// every other row at its default.
std::string font_config() {
  std::string text;
  for (int i = 0; i < formats::CONFIG_ROW_COUNT; ++i) {
    std::string value(formats::CONFIG_ROWS[static_cast<std::size_t>(i)].field);
    if (i == 11) value = "Q:\\HZK16";
    if (i == 13) value = "Q:\\HZK";
    value.resize(std::max<std::size_t>(value.size(), 34), ' ');
    char row[3] = {static_cast<char>('0' + (i + 1) / 10), static_cast<char>('0' + (i + 1) % 10), 0};
    text += gb(value) + gb("│第") + row + gb("行│") +
            gb(formats::CONFIG_ROWS[static_cast<std::size_t>(i)].description) + "\r\n";
  }
  return text + END;
}

class Qivozz : public ::testing::Test {
 protected:
  void SetUp() override {
    if (built("HZK16").empty()) FAIL() << "the font libraries are not built";
  }

  // A machine with QIVOZZ, the font service and its fonts on Q:.
  std::unique_ptr<qivo_test::TestMachine> machine(const std::string& keys, bool with_font = true) {
    qivo_test::Options o;
    o.keys = keys;
    auto tm = std::make_unique<qivo_test::TestMachine>(o);
    tm->add_programs([&](pc::ProgramRegistry& r) {
      if (with_font) font::register_qivofont(r);
      register_qivozz(r, open_stand_in);
    });
    for (const char* n : {"HZK16", "QIVOFONT.DAT", "HZK24S", "HZK48S"})
      tm->write_file(n, built(n), 'Q');
    tm->write_file("QIVOFONT.CFG", font_config(), 'Q');
    // String mode composes in the service's cache memory.
    tm->set_variable("QIVO_XMS", "16M");
    return tm;
  }

  std::string made_file(qivo_test::TestMachine& tm) { return tm.read_file("QIVOZZ.HZK", 'Q'); }
};

TEST_F(Qivozz, EndsWhenItsDataOrTheFontServiceIsMissing) {
  {
    qivo_test::TestMachine tm;
    tm.add_programs([](pc::ProgramRegistry& r) { register_qivozz(r); });
    EXPECT_EQ(tm.run_program("QIVOZZ.EXE"), 2);
    EXPECT_NE(tm.out().find("Q:\\QIVOHZ.DAT not exist"), std::string::npos) << tm.out();
  }
  {
    auto tm = machine("", false);
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), 0);
    EXPECT_NE(tm->out().find("Fail to read Chinese Fonts!"), std::string::npos) << tm->out();
  }
  {
    auto tm = machine("");
    tm->host_faults().read_only();
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), 0);
    EXPECT_NE(tm->out().find("Error on creating following file\r\nQIVOZZ.HZK"), std::string::npos)
        << tm->out();
  }
}

TEST_F(Qivozz, StartsAnEmptyFileWithANewRecord) {
  auto tm = machine("");
  // The keys run out while the first record is shown.
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  qivo_test::ScreenText header = tm->row_text(HEADER_ROW);
  EXPECT_NE(header.find(gb(" 替代字 ") + "D7FE"), std::string::npos) << header;
  EXPECT_NE(header.find("5594"), std::string::npos) << header;
  EXPECT_NE(tm->row_text(21).find("Q:\\QIVOZZ.HZK"), std::string::npos) << tm->row_text(21);
  EXPECT_EQ(tm->row_text(21).substr(61, 2), qivo_test::ScreenText("1 "));
  EXPECT_EQ(tm->row_attributes(HEADER_ROW).substr(2 * LINE_COLUMN, 2), "4E");
  EXPECT_TRUE(tm->exists("QIVOZZ.HZK", 'Q'));
  EXPECT_EQ(made_file(*tm), "");
}

TEST_F(Qivozz, LeavesAnUnchangedFileAsItWas) {
  auto tm = machine("{Esc}{pgdn}{pgdn}{Esc}");
  std::string seeded = lines({D7FE + ":" + gb("口") + "u40", D7FE + ":" + gb("木林")}, false);
  tm->write_file("QIVOZZ.HZK", seeded, 'Q');
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), 0);
  EXPECT_EQ(made_file(*tm), seeded);
  EXPECT_FALSE(tm->exists("QIVOZZ.BAK", 'Q'));
}

// Five records; the list (shown at start) picks one, the keys edit it, the
// last key leaves or moves on.
struct EditCase {
  const char* name;
  std::string keys;
  std::vector<std::string> expected;  // empty: the file stays as it was
};

std::string rec(const char* utf8_list, const std::string& code = "\xD7\xFE") {
  return code + ":" + gb(utf8_list);
}

TEST_F(Qivozz, RewritesTheFileWhenAChangedRecordIsLeft) {
  const std::vector<std::string> five = {rec("口U40"), rec("木D50"), rec("林W40"),
                                         rec("大"
                                             "人"),
                                         rec("日月人")};
  const EditCase cases[] = {
      {"record 3 narrower, then PgDn",
       "{Down}{Down}{Enter}{Down}{ctrl+w}{pgdn}{Esc}",
       {five[0], five[1], rec("林W39"), five[3], five[4]}},
      {"PgDn on an unchanged record", "{Down}{Down}{Enter}{pgdn}{Esc}", {}},
      {"record 2 emptied is dropped",
       "{Down}{Enter}{Down}{F10}{pgup}{Esc}",
       {five[0], five[2], five[3], five[4]}},
      {"W twice widens by 2 and moves left by 1",
       "{Down}{Down}{Enter}{Down}WW{Esc}",
       {five[0], five[1], rec("林X-1W42"), five[3], five[4]}},
      {"W then H moves nothing",
       "{Down}{Down}{Enter}{Down}WH{Esc}",
       {five[0], five[1], rec("林W41"), five[3], five[4]}},
      {"part, joining switch, size and offsets",
       "{Enter}{Down}d{space}++{ctrl+left}{ctrl+down}{ctrl+down}{Esc}",
       {rec("口D-42X-1Y2"), five[1], five[2], five[3], five[4]}},
      {"a component deleted, the rest kept",
       "{ctrl+pgdn}{Enter}{Down}{F10}{Esc}",
       {five[0], five[1], five[2], five[3], rec("月人")}},
      {"Left on the header",
       "{Enter}{Left}{Esc}",
       {rec("口U40", "\xD7\xFD"), five[1], five[2], five[3], five[4]}},
      {"F10 on the header brings back D7FE", "{Enter}{Right}{F10}{Esc}", {}},
  };
  for (const EditCase& c : cases) {
    auto tm = machine(c.keys);
    std::string seeded = lines(five, false);
    tm->write_file("QIVOZZ.HZK", seeded, 'Q');
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), 0) << c.name;
    EXPECT_EQ(qivo_test::ScreenText(made_file(*tm)),
              qivo_test::ScreenText(c.expected.empty() ? seeded : lines(c.expected)))
        << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(tm->read_file("QIVOZZ.BAK", 'Q'), seeded) << c.name;
    }
  }
}

// Types one key at each wait, and with it its repeats waiting behind it in
// the buffer, as a held key's are.
class HeldKeySource : public pc::KeySource {
 public:
  struct Held {
    uint16_t word;
    int times;
  };
  HeldKeySource(pc::Keyboard& keyboard, std::vector<Held> keys)
      : keyboard_(keyboard), keys_(std::move(keys)) {}
  std::optional<uint16_t> next_key(uint64_t) override {
    if (used_up()) return std::nullopt;
    const Held& held = keys_[next_++];
    for (int k = 1; k < held.times; ++k) keyboard_.push(held.word);
    return held.word;
  }
  bool used_up() const override { return next_ >= keys_.size(); }

 private:
  pc::Keyboard& keyboard_;
  std::vector<Held> keys_;
  size_t next_ = 0;
};

// + and - with their keys waiting move the part size's magnitude by the
// count, within 5 to 57; the sign (stroke joining) stays.
TEST_F(Qivozz, PlusAndMinusKeepTheStrokeJoiningSign) {
  const struct {
    const char* before;
    const char* keys;
    const char* after;
  } cases[] = {
      {"口U-5", "------", "口U-5"}, {"口U-20", "---", "口U-17"}, {"口U-55", "+++++", "口U-57"},
      {"口U8", "------", "口U5"},   {"口U20", "+++", "口U23"},
  };
  constexpr uint16_t ENTER = 0x1C0D, DOWN = 0x5000, ESC = 0x011B, PLUS = 0x0D2B, MINUS = 0x0C2D;
  for (const auto& c : cases) {
    auto tm = machine("");
    const std::string seeded = lines({rec(c.before)}, false);
    tm->write_file("QIVOZZ.HZK", seeded, 'Q');
    const int times = static_cast<int>(std::string(c.keys).size());
    const uint16_t sign = c.keys[0] == '+' ? PLUS : MINUS;
    pc::Keyboard& keyboard = tm->machine().bios().keyboard();
    keyboard.set_source(std::make_unique<HeldKeySource>(
        keyboard,
        std::vector<HeldKeySource::Held>{{ENTER, 1}, {DOWN, 1}, {sign, times}, {ESC, 1}}));
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), 0) << c.before << " " << c.keys;
    // An unchanged record leaves the file as it was.
    const std::string expected = std::string(c.before) == c.after ? seeded : lines({rec(c.after)});
    EXPECT_EQ(qivo_test::ScreenText(made_file(*tm)), qivo_test::ScreenText(expected))
        << c.before << " " << c.keys;
  }
}

TEST_F(Qivozz, KeepsTheRecordShownWhenTheDriveIsFull) {
  // W63 widened, PgDn cannot save: the record stays with the change and a
  // warning; the old file stays whole and in use.
  auto tm = machine("{Enter}{Down}W{pgdn}");
  std::string seeded = lines({rec("口W40"), rec("木D50")}, false);
  tm->write_file("QIVOZZ.HZK", seeded, 'Q');
  tm->host_faults().disk_full_after(8, tm->host_dir('Q'));
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_NE(tm->row_text(21).find(gb("写不成 QIVOZZ.HZK")), std::string::npos) << tm->row_text(21);
  std::string line = gb(" 第 1部件取自") + gb("口") + "W41";
  EXPECT_EQ(tm->row_text(HEADER_ROW + 1).substr(6, line.size()), qivo_test::ScreenText(line));
  EXPECT_EQ(made_file(*tm), seeded);
  EXPECT_FALSE(tm->exists("QIVOZZ.HZB", 'Q'));
}

TEST_F(Qivozz, MadeCodesStayWithinTheirRange) {
  struct Case {
    std::string code, keys, expected;
  };
  const Case cases[] = {
      {"\xB0\xA1", "{Left}", "\xAF\xFE"},
      {"\xA1\xA1", "{Left}{Down}W{Up}", "\xA1\xA1"},  // a change below, the code as it was
      {"\xFE\xFE", "{Right}{Down}W{Up}", "\xFE\xFE"},
  };
  for (const Case& c : cases) {
    auto tm = machine("{Enter}" + c.keys + "{Esc}");
    tm->write_file("QIVOZZ.HZK", lines({c.code + ":" + gb("口") + "W40"}, false), 'Q');
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), 0);
    EXPECT_EQ(made_file(*tm).substr(0, 2), c.expected);
  }
}

TEST_F(Qivozz, DownStopsOnTheLineAfterTheLastComponent) {
  auto tm = machine("{Enter}{Down}{Down}{Down}{Down}");
  tm->write_file("QIVOZZ.HZK", lines({rec("口木")}, false), 'Q');
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  for (int line = 0; line <= 4; ++line)
    EXPECT_EQ(tm->row_attributes(HEADER_ROW + line).substr(2 * LINE_COLUMN, 2),
              line == 3 ? "4E" : "3F")
        << line;
  std::string first = gb(" 第 1部件取自") + gb("口");
  EXPECT_EQ(tm->row_text(HEADER_ROW + 1).substr(6, first.size()), qivo_test::ScreenText(first));
}

TEST_F(Qivozz, TheListShowsEveryRecordAndItsCount) {
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back(rec("口") + "U" + std::to_string(10 + i));
  auto tm = machine("{ctrl+pgdn}");
  tm->write_file("QIVOZZ.HZK", lines(many, false), 'Q');
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  // The view ends on the last record, highlighted, and the count is known.
  EXPECT_EQ(tm->row_text(HEADER_ROW + 12).substr(6, 9), qivo_test::ScreenText(rec("口") + "U29 "));
  EXPECT_EQ(tm->row_attributes(HEADER_ROW + 12).substr(2 * LINE_COLUMN, 2), "4E");
  EXPECT_EQ(tm->row_text(21).substr(61, 5), qivo_test::ScreenText("20/20"));
  EXPECT_EQ(tm->row_text(HEADER_ROW).substr(6, 9), qivo_test::ScreenText(rec("口") + "U17 "));
}

TEST_F(Qivozz, TheListsKeysChooseTheRecordToOpen) {
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back(rec("口") + "U" + std::to_string(10 + i));
  struct Case {
    const char* keys;
    const char* opened;  // the record number in the bottom frame
  };
  const Case cases[] = {
      {"{Enter}", "1 "},
      {"{Down}{Enter}", "2 "},
      {"{Up}{Enter}", "1 "},
      {"{pgdn}{Enter}", "13"},
      {"{pgdn}{pgdn}{Enter}", "20"},
      {"{pgdn}{pgup}{Enter}", "1 "},
      {"{Down 30}{Enter}", "20"},
      {"{ctrl+pgdn}{Up}{Enter}", "19"},
      {"{ctrl+pgdn}{ctrl+pgup}{Enter}", "1 "},
      {"{Down}{Esc}", "21"},  // nothing chosen: the new record stays
  };
  for (const Case& c : cases) {
    auto tm = machine(c.keys);
    tm->write_file("QIVOZZ.HZK", lines(many, false), 'Q');
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE) << c.keys;
    EXPECT_EQ(tm->row_text(21).substr(61, 2), qivo_test::ScreenText(c.opened)) << c.keys;
  }
}

// The work glyph of 木D50 口U40 with the second component current: 口's
// upper part in red over its green outline, 木's lower part in black.
TEST_F(Qivozz, DrawsTheWorkGlyphInItsColours) {
  auto tm = machine("{Enter}{Down}{Down}");
  tm->write_file("QIVOZZ.HZK", lines({rec("木D50口U40")}, false), 'Q');
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  std::string area = tm->pixels(448, 146, 128, 128);
  std::map<char, int> seen;
  int first_red_row = 128, last_red_row = -1, last_green_row = -1, first_black_row = 128;
  int row = 0;
  for (std::size_t i = 0; i < area.size(); ++i) {
    char c = area[i];
    if (c == '\n') {
      ++row;
      continue;
    }
    ++seen[c];
    if (c == '4') first_red_row = std::min(first_red_row, row), last_red_row = row;
    if (c == '2') last_green_row = row;
    if (c == '.') first_black_row = std::min(first_black_row, row);
  }
  for (char c : std::string(".247")) EXPECT_GT(seen[c], 0) << "colour " << c;
  for (const auto& [c, n] : seen)
    EXPECT_TRUE(c == '.' || c == '2' || c == '4' || c == '7') << "colour " << c << " " << n;
  // The upper part, 40 of 64, ends about 80 rows down, the outline
  // reaches below it, 木 starts below the top.
  EXPECT_LE(last_red_row, 84);
  EXPECT_GT(last_green_row, last_red_row);
  EXPECT_GT(first_black_row, 16);
  // The bevel frame around the area.
  EXPECT_EQ(tm->pixel(447, 145), 8);
  EXPECT_EQ(tm->pixel(576, 274), 15);
}

// A record whose components are all deleted shows, on the header, the
// glyph its made code already has (B0A1 is 啊), black on grey.
TEST_F(Qivozz, DrawsTheMadeCodesOwnGlyphWhenTheListIsEmpty) {
  auto tm = machine("{Enter}{Down}{F10}{F10}{Up}");
  tm->write_file("QIVOZZ.HZK", lines({rec("口木", "\xB0\xA1")}, false), 'Q');
  EXPECT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  std::string area = tm->pixels(448, 146, 128, 128);
  EXPECT_GT(std::count(area.begin(), area.end(), '.'), 500);
  EXPECT_EQ(area.find_first_not_of(".7\n"), std::string::npos);
  EXPECT_NE(tm->row_text(HEADER_ROW).find("B0A1"), std::string::npos);
}

// --- the stand-in editor ---------------------------------------------------

struct EditorRun {
  int editor_code = -1;
  int qivozz_code = -1;
  std::string line;  // the editor's buffer afterwards
};

// A program that puts `line` into a far buffer of its own, starts QIVOZZ
// with the buffer's address and reads the buffer back.
EditorRun run_editor(qivo_test::TestMachine& tm, const std::string& line, int buffer_size = 200) {
  EditorRun result;
  tm.add_program("EDITOR.EXE", [&](pc::Process& p) {
    pc::Machine& m = p.machine();
    pc::FarPtr buffer{m.dos().allocate(static_cast<uint16_t>((buffer_size + 15) / 16 + 1)).segment,
                      0x0008};
    m.memory().fill(buffer, 0, static_cast<std::size_t>(buffer_size));
    m.memory().write_string(buffer, line, false);
    char tail[16];
    std::snprintf(tail, sizeof tail, "%X:%x", buffer.segment, buffer.offset);
    pc::ExecResult r = m.exec("Q:\\QIVOZZ.EXE", tail);
    result.qivozz_code = r.error ? -1 : r.exit_code;
    std::vector<uint8_t> back(static_cast<std::size_t>(buffer_size));
    m.memory().read(buffer, back);
    result.line.assign(back.begin(), back.end());
    return 0;
  });
  result.editor_code = tm.run_program("EDITOR.EXE");
  return result;
}

TEST_F(Qivozz, OpensTheRecordTheEditorOffers) {
  std::vector<std::string> eight;
  for (int i = 1; i <= 8; ++i)
    eight.push_back("\xD7" + std::string(1, static_cast<char>(0xF0 + i)) + ":" + gb("口") + "U" +
                    std::to_string(10 + i));
  auto tm = machine("");
  tm->write_file("QIVOZZ.HZK", lines(eight, false), 'Q');
  std::string offer = "^@Zz " + D7FE + ":" + gb("口") + "u17\r\n";
  EditorRun r = run_editor(*tm, offer);
  // The keys run out while record 7 is shown.
  EXPECT_EQ(r.editor_code, pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_EQ(tm->row_text(21).substr(61, 2), qivo_test::ScreenText("7 "));
  EXPECT_NE(tm->row_text(HEADER_ROW).find("D7F7"), std::string::npos) << tm->row_text(HEADER_ROW);
}

TEST_F(Qivozz, HandsAMadeCodeToABlankEditorLine) {
  struct Case {
    const char* key;
    std::string written;
  };
  const Case cases[] = {{"{Ins}", "\xD7\xFA"},
                        {"{ctrl+ins}", "^@Zz\xD7\xFA:\xD7\xFA"},
                        {"{Esc}", ""}};  // leaving without sending leaves the line alone
  for (const Case& c : cases) {
    // A new record, its code moved to D7FA, then sent.
    auto tm = machine(std::string("{Left}{Left}{Left}{Left}") + c.key);
    std::string blank(40, ' ');
    EditorRun r = run_editor(*tm, blank + "\r\n");
    EXPECT_EQ(r.qivozz_code, 0) << c.key;
    std::string expected = c.written + blank.substr(c.written.size()) + "\r\n";
    EXPECT_EQ(r.line.substr(0, 42), expected) << c.key;
  }
}

TEST_F(Qivozz, ArgumentsThatAreNoAddressStartWithoutALink) {
  for (const char* tail : {"12345:0010", "12G4:0010", "0:0010", "1234:0"}) {
    auto tm = machine("{Ins}{Esc}{Ins}{Esc}");
    tm->write_file("QIVOZZ.HZK", lines({rec("口U40")}, false), 'Q');
    EXPECT_EQ(tm->run_program("QIVOZZ.EXE", tail), 0) << tail;
    // Without a link the list comes first (Ins is none of its keys, Esc
    // leaves it), and Ins sends nothing: the second Esc ends the program.
    EXPECT_EQ(made_file(*tm), lines({rec("口U40")}, false)) << tail;
  }
}

// A recipe composed on the editor's offer is saved, drawn by the font
// service and handed back through the line buffer.
TEST_F(Qivozz, ComposesSavesAndHandsBackARecipe) {
  auto tm = machine("{Left}{Left}{Left}{Left}{Down}{Down}{Ins}");
  std::string offer = "^@Zz" + D7FE + ":" + gb("口") + "U40" + gb("木") + "D60";
  EditorRun r = run_editor(*tm, offer + std::string(20, ' ') + "\r\n");
  ASSERT_EQ(r.editor_code, 0);
  ASSERT_EQ(r.qivozz_code, 0);
  // A part keeps to 57 of 64.
  std::string recipe_tail = ":" + gb("口") + "U40" + gb("木") + "D57";
  EXPECT_EQ(made_file(*tm), lines({"\xD7\xFA" + recipe_tail}));
  std::string sent = "^@Zz" + D7FE + recipe_tail;
  std::string expected = sent + std::string(offer.size() + 20 - sent.size(), ' ') + "\r\n";
  EXPECT_EQ(qivo_test::ScreenText(r.line.substr(0, expected.size())),
            qivo_test::ScreenText(expected));
}

}  // namespace
}  // namespace charmaker
