// The picker on the QIVOHZ.DAT the build makes: what users look for first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "charmaker/hz_data.h"
#include "charmaker/tests/picker_fixture.h"

namespace charmaker_test {
namespace {

using qivo_test::TestMachine;

std::filesystem::path built_data_file() {
  return std::filesystem::path(QIVO_BINARY_DIR) / "dos" / charmaker::HZ_DATA_FILE_NAME;
}

std::string read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the picker on the built data in the machine; the build always
// writes the data, so data that is not there, or cannot be read, fails.
class RealDataPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(built_data_file())) {
      FAIL() << built_data_file() << " is not built";
    }
  }

  // The list the picker shows for `text` after `keys`, all eight lines.
  std::string shown_list(const std::string& text, const std::string& keys) {
    TestMachine tm(with_keys(keys));
    tm.write_file(charmaker::HZ_DATA_FILE_NAME, read_host_file(built_data_file()), 'Q');
    tm.write_file("QIVOZZ.HZK", "");
    std::string error;
    PickerRun run;
    const int status = tm.run([&](pc::Process& p) {
      std::unique_ptr<charmaker::HzData> data =
          charmaker::HzData::open(p.machine().dos(), "Q:\\QIVOHZ.DAT", error);
      if (!data) return 2;
      return open_picker_in(p, *data, text, false, 1, run) ? 0 : 3;
    });
    if (status == 2) {
      unread_ = "QIVOHZ.DAT could not be read: " + error;
      return {};
    }
    EXPECT_EQ(status, 124);  // waiting in the list
    std::string list;
    for (int row = 0; row < 8; ++row) list += box_text(tm, FIRST_LIST_ROW + row, 1, 40);
    return list;
  }

  std::string unread_;
};

bool shows(const std::string& list, const std::string& code) {
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    if (list.compare(i, 2, code) == 0) return true;
  }
  return false;
}

TEST_F(RealDataPicker, ZhangListsZhang) {
  const std::string list = shown_list("", "zhang{Enter}");
  if (!unread_.empty()) FAIL() << unread_;
  EXPECT_TRUE(shows(list, gb("张")));
  EXPECT_TRUE(shows(list, gb("章")));
}

TEST_F(RealDataPicker, XingIsUnderXingAndHang) {
  for (const char* pinyin : {"xing", "hang"}) {
    const std::string list = shown_list("", std::string(pinyin) + "{Enter}");
    if (!unread_.empty()) FAIL() << unread_;
    EXPECT_TRUE(shows(list, gb("行"))) << pinyin;
  }
}

TEST_F(RealDataPicker, TheShapeOfJiangOffersCharactersWithTheWaterRadical) {
  const std::string list = shown_list(gb("江"), "");
  if (!unread_.empty()) FAIL() << unread_;
  EXPECT_TRUE(shows(list, gb("氵")));
  int with_water = 0;
  for (const char* character : {"澳", "滨", "泊", "波", "沧", "测", "潮", "沉", "池", "河"}) {
    if (shows(list, gb(character))) ++with_water;
  }
  EXPECT_GE(with_water, 1);
}

}  // namespace
}  // namespace charmaker_test
