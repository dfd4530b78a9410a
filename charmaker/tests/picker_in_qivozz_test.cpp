// The picker inside QIVOZZ, on the built QIVOHZ.DAT and fonts: a component
// picked by its pinyin, a made code picked among the made characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "charmaker/qivozz.h"
#include "font/qivofont.h"
#include "pc/machine/program.h"
#include "tests/harness/harness.h"

namespace charmaker_test {
namespace {

using qivo_test::gb;

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What QIVOZZ and its font service read, as the build makes them.
constexpr const char* DATA_FILES[] = {"QIVOHZ.DAT", "HZK16", "QIVOFONT.DAT", "QIVOFONT.CFG"};

// Screen rows (0-based) of the main box's header and first component line.
constexpr int HEADER_ROW = 8;
constexpr int FIRST_COMPONENT_ROW = 9;

class PickerInQivozz : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : DATA_FILES) {
      if (built(name).empty()) FAIL() << name << " is not built";
    }
  }

  // QIVOZZ with the font service and the built data.
  std::unique_ptr<qivo_test::TestMachine> machine(const std::string& keys) {
    qivo_test::Options options;
    options.keys = keys;
    auto tm = std::make_unique<qivo_test::TestMachine>(options);
    tm->add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      charmaker::register_qivozz(r);
    });
    for (const char* name : DATA_FILES) tm->write_file(name, built(name), 'Q');
    tm->set_variable("QIVO_XMS", "16M");
    return tm;
  }
};

TEST_F(PickerInQivozz, APickedCharacterBecomesTheNewComponent) {
  // Down to the empty line after the last component, Enter opens the
  // picker; zhang, Right and Enter pick its second character.
  auto tm = machine("{Down}{Enter}zhang{Enter}{Right}{Enter}");
  ASSERT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  const qivo_test::ScreenText line = tm->row_text(FIRST_COMPONENT_ROW);
  EXPECT_NE(line.find(gb("部件取自")), std::string::npos) << line;
  EXPECT_NE(line.find(gb("章")), std::string::npos) << line;
  // The picker is gone: its frame lines are cleared.
  EXPECT_EQ(tm->row_text(18).find(gb("音形变换")), std::string::npos);
}

TEST_F(PickerInQivozz, SpaceOnTheHeaderPicksAmongTheMadeCodes) {
  const std::string recipe = gb(":口U40木D60");
  // The list of records comes first: Enter takes the first (啊).
  auto tm = machine("{Enter}{Space}{Right}{Enter}");
  tm->write_file("QIVOZZ.HZK", gb("啊") + recipe + "\r\n" + gb("阿") + recipe + "\r\n", 'Q');
  ASSERT_EQ(tm->run_program("QIVOZZ.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  // The made codes offered, 啊 highlighted; Right and Enter take 阿, row 16
  // position 2.
  const qivo_test::ScreenText header = tm->row_text(HEADER_ROW);
  EXPECT_NE(header.find("B0A2"), std::string::npos) << header;
  EXPECT_NE(header.find("1602"), std::string::npos) << header;
}

}  // namespace
}  // namespace charmaker_test
