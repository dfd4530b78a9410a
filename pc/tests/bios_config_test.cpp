/*
 * Checks how environment settings become a machine configuration, and how console input passes
 * from the host to the emulated keyboard. MachineConfig::from_environment gets a map of variables;
 * what it refuses goes to the caller's error list, while remarks on values it accepts go to
 * config.notes. The last two tests need a machine: one reads what a new Machine writes to a memory
 * host's error stream, the other runs a program body and then looks at the screen.
 */
#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine/config.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

// The config itself is dropped, so a value accepted with a note looks the same here as one
// accepted silently.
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
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the variable's name.
    EXPECT_EQ(errors[0].rfind(c.name, 0), 0u) << errors[0];
  }
  EXPECT_TRUE(errors_of({{"QIVO_KEYS", "ab{Enter}"},
                         {"QIVO_DISPLAY", "none"},
                         {"QIVO_CLOCK", "virtual"},
                         {"QIVO_XMS", "16M"},
                         {"QIVO_LPT1_STATUS", "busy@10x2"}})
                  .empty());
}

// What the machine says about the date and sizes: the reason, not just the
// form, and a note (not an error) for what it takes otherwise than written.
TEST(MachineSettings, DatesAndCappedSizesSayWhy) {
  const struct {
    const char* name;
    const char* value;
    const char* error;  // "" for none
    const char* note;   // "" for none
  } cases[] = {
      {"QIVO_DATE", "2099-12-31", "", ""},
      {"QIVO_DATE", "2200-01-01", "QIVO_DATE: DOS holds the years 1980 to 2099, got '2200-01-01'",
       ""},
      {"QIVO_DATE", "1.2.1995", "QIVO_DATE: expected YYYY-MM-DD, got '1.2.1995'", ""},
      {"QIVO_DATE", "1995-02-29", "QIVO_DATE: no such day, got '1995-02-29'", ""},
      {"QIVO_DATE", "1979-12-31", "", "QIVO_DATE: 1979-12-31 lies before the years DOS holds"},
      {"QIVO_EXTENDED", "15M", "", ""},
      {"QIVO_EXTENDED", "16000M", "", "QIVO_EXTENDED: 16000M is more than 24-bit addresses reach"},
  };
  // 24 address bits reach 16 MB, so 15M on top of the first megabyte just fits, while 16000M is
  // accepted with a note.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    std::vector<std::string> errors;
    const pc::MachineConfig config =
        pc::MachineConfig::from_environment({{c.name, c.value}}, "/", "", errors);
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], c.error);
    } else {
      EXPECT_TRUE(errors.empty());
    }
    if (*c.note) {
      ASSERT_EQ(config.notes.size(), 1u);
      EXPECT_EQ(config.notes[0].rfind(c.note, 0), 0u) << config.notes[0];
    } else {
      EXPECT_TRUE(config.notes.empty());
    }
  }
}

TEST(MachineSettings, ACurrentDirectoryOnNoDriveIsSaid) {
  Options o;
  TestMachine tm(o);
  pc::MachineConfig config = tm.machine().config();
  config.host_current_directory = "/nowhere-mapped";
  // Replaces whatever notes the first machine's config had, so the text looked for below is known.
  config.notes = {"a note"};
  auto io = std::make_shared<pc::MemoryHostIo>("");
  pc::Machine machine(config, io);
  EXPECT_NE(io->err.find("qivo: a note\n"), std::string::npos) << io->err;
  EXPECT_NE(io->err.find("the current directory /nowhere-mapped lies on no drive"),
            std::string::npos)
      << io->err;
}

TEST(ConsoleInput, ALineIsReadFromTheKeyboardWithEchoOnceTheScreenIsTaken) {
  Options o;
  // The first Backspace removes the x; the second removes both GB2312 bytes of the second Chinese
  // character, leaving dir and D6 D0.
  o.keys = "dirx{Backspace}\xE4\xB8\xAD\xE4\xB8\xAD{Backspace}{Enter}";
  o.input = "from the host\r\n";
  TestMachine tm(o);
  std::string first, second;
  tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    uint8_t buffer[64];
    auto n = dos.read(0, buffer);  // the host's input, before the screen is taken
    first.assign(reinterpret_cast<char*>(buffer), n.value);
    // Setting a mode takes the screen, and from here handle 0 reads typed keys instead of host
    // input.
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
