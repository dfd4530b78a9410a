// CONDEMO.EXE end to end on a headless machine: what it shows while it waits
// for Esc, and the screen it gives back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/demo/condemo.h"
#include "tests/harness/harness.h"

namespace {

std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ConsoleDemoTest, ShowsTheBoxUntilEscAndRestoresTheScreen) {
  qivo_test::Options options;
  options.keys = "x{Esc}";
  options.screen_dumps = true;
  qivo_test::TestMachine tm(options);
  tm.add_programs(qivo::register_condemo);
  const std::string before = tm.screen_text();

  EXPECT_EQ(tm.run_program("CONDEMO.EXE"), 0);

  const auto dumps = tm.screen_dumps();
  ASSERT_FALSE(dumps.empty());
  const std::string shown = read_host_file(dumps.front());
  EXPECT_NE(shown.find("中文表格"), std::string::npos);
  EXPECT_NE(shown.find("  O QIVO QIVO"), std::string::npos);
  EXPECT_EQ(tm.screen_text(), before);
}

}  // namespace
