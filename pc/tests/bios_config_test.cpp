#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine/config.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

std::vector<std::string> errors_of(const std::map<std::string, std::string>& env) {
  std::vector<std::string> errors;
  pc::MachineConfig::from_environment(env, "/", "", errors);
  return errors;
}

TEST(DeviceSettings, BadValuesAreReportedByName) {
  struct Case {
    const char* name;
    const char* value;
  };
  for (const Case& c :
       {Case{"QIVO_KEYS", "{Nokey}"}, Case{"QIVO_DISPLAY", "window"}, Case{"QIVO_CLOCK", "fast"},
        Case{"QIVO_XMS", "lots"}, Case{"QIVO_EMS", "4G4"}, Case{"QIVO_EXTENDED", "-1"},
        Case{"QIVO_LPT1_STATUS", "jammed@3"}}) {
    std::vector<std::string> errors = errors_of({{c.name, c.value}});
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0].rfind(c.name, 0), 0u) << errors[0];
  }
  EXPECT_TRUE(errors_of({{"QIVO_KEYS", "ab{Enter}"},
                         {"QIVO_DISPLAY", "none"},
                         {"QIVO_CLOCK", "virtual"},
                         {"QIVO_XMS", "16M"},
                         {"QIVO_LPT1_STATUS", "busy@10x2"}})
                  .empty());
}

TEST(ConsoleInput, ALineIsReadFromTheKeyboardWithEchoOnceTheScreenIsTaken) {
  Options o;
  o.keys = "dirx{Backspace}\xE4\xB8\xAD\xE4\xB8\xAD{Backspace}{Enter}";
  o.input = "from the host\r\n";
  TestMachine tm(o);
  std::string first, second;
  tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    uint8_t buffer[64];
    auto n = dos.read(0, buffer);  // the host's input, before the screen is taken
    first.assign(reinterpret_cast<char*>(buffer), n.value);
    p.machine().bios().set_video_mode(3);
    n = dos.read(0, buffer);
    second.assign(reinterpret_cast<char*>(buffer), n.value);
    return 0;
  });
  EXPECT_EQ(first, "from the host\r\n");
  EXPECT_EQ(second, "dir\xD6\xD0\r\n");
  EXPECT_EQ(tm.row_text(0).substr(0, 6), "dir\xD6\xD0 ");
  EXPECT_EQ(tm.cursor().y, 1);
}

}  // namespace
