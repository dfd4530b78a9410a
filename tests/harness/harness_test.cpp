// The harness itself: a test whose program never starts must not pass, and
// screen text shows as Chinese when an assertion about it fails.
#include "tests/harness/harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qivo_test {
namespace {

TEST(Harness, ABodyThatNeverRanFailsTheTest) {
  TestMachine tm;
  tm.machine();
  std::filesystem::remove(tm.host_dir('Q') + "/TESTPROG.EXE");
  bool ran = false;
  EXPECT_NONFATAL_FAILURE(tm.run([&](pc::Process&) {
    ran = true;
    return 0;
  }),
                          "never ran");
  EXPECT_FALSE(ran);
}

TEST(Harness, ABodyThatRanGivesItsExitCode) {
  TestMachine tm;
  EXPECT_EQ(tm.run([](pc::Process&) { return 7; }), 7);
}

TEST(Harness, ScreenTextPrintsAsUtf8BesideItsBytes) {
  std::ostringstream out;
  PrintTo(ScreenText(gb("中文 ok")), &out);
  EXPECT_NE(out.str().find("中文 ok"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\\xD6\\xD0"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace qivo_test
