// Booting from the host's command line: settings checked before the machine
// starts, with the setting named and qivo's own exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/host_files.h"
#include "pc/machine/boot.h"
#include "pc/machine/config.h"
#include "pc/shell/command.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

// Parsing must succeed first, so that an error returned comes from the check against the host's
// directories. A misspelt kind such as readnoly also gets through parsing and is reported only by
// that check.
std::vector<std::string> drive_errors(const std::string& drives, const std::string& home) {
  std::vector<std::string> errors;
  pc::MachineConfig c =
      pc::MachineConfig::from_environment({{"QIVO_DRIVES", drives}}, "/", home, errors);
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  pc::check_drive_roots(c, *pc::posix_files(), errors);
  return errors;
}

TEST(Boot, DriveRootsAreCheckedAtStart) {
  TestMachine tm;  // for its temporary directories
  tm.write_file("A.TXT", "a");
  tm.make_dir("DIR");
  const std::string c = tm.host_dir('C');
  const std::string home = tm.host_dir('Q');
  struct Case {
    std::string drives;
    std::string home;
    std::string message;  // empty: no error
  };
  // The Q: drive comes from the home argument rather than from QIVO_DRIVES, which is why a missing
  // home is reported under QIVO_HOME.
  for (const Case& k : std::vector<Case>{
           {"C=" + c, home, ""},
           {"C=" + c + "/DIR:cdrom;D=" + c + ":readonly", home, ""},
           {"C=" + c + "/MISSING", home, "QIVO_DRIVES: drive C: " + c + "/MISSING does not exist"},
           {"D=" + c + "/A.TXT", home, "QIVO_DRIVES: drive D: " + c + "/A.TXT is not a directory"},
           {"C=" + c + ":readnoly", home, "'readnoly' is no drive kind"},
           {"C=" + c, c + "/NOHOME", "QIVO_HOME: drive Q: " + c + "/NOHOME does not exist"},
       }) {
    std::vector<std::string> errors = drive_errors(k.drives, k.home);
    if (k.message.empty()) {
      EXPECT_TRUE(errors.empty()) << k.drives << ": " << errors.front();
    } else {
      // Stops the test here on a wrong count, since errors[0] would be out of range for an empty
      // list.
      ASSERT_EQ(errors.size(), 1u) << k.drives;
      EXPECT_NE(errors[0].find(k.message), std::string::npos) << errors[0];
    }
  }
}

// QIVO_SCREEN may name a directory still to be made, but only one level of
// it: a path mistyped higher up is refused rather than built.
TEST(Boot, TheScreenDirectoryIsCheckedAtStart) {
  TestMachine tm;
  tm.write_file("A.TXT", "a");
  tm.make_dir("DUMPS");
  const std::string c = tm.host_dir('C');
  const struct {
    std::string screen;
    std::string message;  // empty: no error
  } cases[] = {
      {c + "/DUMPS", ""},
      {c + "/NEW", ""},
      {c + "/NEW/", ""},
      {c + "/MISSING/NEW",
       "QIVO_SCREEN: " + c + "/MISSING/NEW cannot be made: " + c + "/MISSING does not exist"},
      {c + "/A.TXT", "QIVO_SCREEN: " + c + "/A.TXT is not a directory"},
  };
  // NEW is accepted with and without a trailing slash because its parent exists; for MISSING/NEW
  // the parent is absent, and the message names that parent as the reason.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.screen);
    std::vector<std::string> errors;
    pc::MachineConfig config =
        pc::MachineConfig::from_environment({{"QIVO_SCREEN", k.screen}}, "/", "/", errors);
    pc::check_screen_directory(config, *pc::posix_files(), errors);
    if (k.message.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(k.message), std::string::npos) << errors[0];
    }
  }
  EXPECT_FALSE(pc::posix_files()->status(c + "/NEW").exists()) << "a check makes nothing";
}

// The dumps themselves make no tree either, whoever set the directory.
TEST(Boot, ScreenDumpsMakeOnlyTheLastDirectory) {
  // Only lends its C: directory, and has to outlive the loop because the dumps are looked for
  // there at the end.
  TestMachine first;
  const std::string c = first.host_dir('C');
  for (const std::string& screen : {c + "/ONE", c + "/MISSING/TWO"}) {
    qivo_test::Options options;
    options.variables["QIVO_SCREEN"] = screen;
    {
      // The inner block destroys each machine before the checks below look for its files.
      TestMachine tm(options);
      // One character gives the screen something to dump. The exit code must be 0 for both
      // directories, so a dump that cannot be written does not change the program's result.
      ASSERT_EQ(tm.run([](pc::Process& p) {
        p.machine().bios().teletype('x');
        return 0;
      }),
                0);
    }
  }
  EXPECT_TRUE(pc::posix_files()->status(c + "/ONE/0001.txt").exists());
  EXPECT_FALSE(pc::posix_files()->status(c + "/MISSING").exists());
}

TEST(Boot, ABadDriveEndsTheStartWithStatus125) {
  TestMachine tm;
  // The path is never created, so the root check has to refuse drive C: before VER can run.
  const std::string missing = tm.host_dir('C') + "/MISSING";
  ::setenv("QIVO_DRIVES", ("C=" + missing).c_str(), 1);
  ::setenv("QIVO_HOME", tm.host_dir('Q').c_str(), 1);
  std::vector<std::string> words = {"command", "/c", "VER"};
  std::vector<char*> argv;
  // The pointers lead into the strings held by words, so words must not be changed or destroyed
  // before the boot call returns.
  for (auto& w : words) argv.push_back(w.data());
  const int status =
      pc::boot_from_command_line(static_cast<int>(argv.size()), argv.data(), pc::register_command);
  ::unsetenv("QIVO_DRIVES");
  ::unsetenv("QIVO_HOME");
  // The variables are already unset at this point, so a failure here leaves nothing behind in the
  // process environment for later tests.
  EXPECT_EQ(status, pc::BOOT_USAGE_ERROR);
}

// QIVO_RESIDENT: the programs named are started first and must stay
// resident; one that is missing or ends ends the start with 125.
class StaysResident : public pc::Program {
 public:
  // Static because the registry's factory makes a new object for each start; a count kept in the
  // object would be lost with it.
  static inline int started = 0;
  int run(pc::Process& process) override {
    ++started;
    process.stay_resident(0);
  }
};
// Returns in the ordinary way instead of staying resident, which must make the boot fail when it
// is listed in QIVO_RESIDENT.
class EndsAtOnce : public pc::Program {
 public:
  int run(pc::Process&) override { return 0; }
};

// Boots with VER as the command and returns the exit status. The settings go through the real
// process environment, because the boot call takes only the command line and a registration
// callback; they are unset again before returning, so calls can follow one another.
int boot_with_residents(TestMachine& tm, const std::string& residents) {
  ::setenv("QIVO_DRIVES", ("C=" + tm.host_dir('C')).c_str(), 1);
  ::setenv("QIVO_HOME", tm.host_dir('Q').c_str(), 1);
  ::setenv("QIVO_RESIDENT", residents.c_str(), 1);
  // The files' content does not matter: they put the names on Q:, while the code that runs comes
  // from the programs registered below.
  tm.write_file("COMMAND.COM", "x", 'Q');
  tm.write_file("RES.COM", "x", 'Q');
  tm.write_file("ENDS.COM", "x", 'Q');
  std::vector<std::string> words = {"command", "/c", "VER"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // The callback registers the command interpreter as well as the two test programs, since VER is
  // run through it after the residents.
  const int status = pc::boot_from_command_line(
      static_cast<int>(argv.size()), argv.data(), [](pc::ProgramRegistry& r) {
        pc::register_command(r);
        r.add(pc::ProgramInfo{"RES.COM", "stays resident",
                              [] { return std::make_unique<StaysResident>(); }});
        r.add(pc::ProgramInfo{"ENDS.COM", "ends", [] { return std::make_unique<EndsAtOnce>(); }});
      });
  ::unsetenv("QIVO_DRIVES");
  ::unsetenv("QIVO_HOME");
  ::unsetenv("QIVO_RESIDENT");
  return status;
}

// The tail a program sees of host arguments: UTF-8 converted to GB2312,
// GB2312 bytes (not UTF-8, or a GB2312 console) passed as they are.
class KeepsTail : public pc::Program {
 public:
  static inline std::string seen;
  int run(pc::Process& process) override {
    seen = process.command_tail();
    return 0;
  }
};

TEST(Boot, ArgumentsInGb2312PassAsBytes) {
  const std::string utf8_word = "命令";
  const std::string gb_word = qivo_test::gb(utf8_word);
  const struct {
    const char* console;
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {"utf-8", {utf8_word, "x"}, " " + gb_word + " x"},
      {"utf-8", {gb_word, "x"}, " " + gb_word + " x"},
      {"utf-8", {"a " + gb_word}, " \"a " + gb_word + "\""},
      {"gb2312", {gb_word}, " " + gb_word},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.console + (" " + c.tail));
    TestMachine tm;
    tm.write_file("TAILS.COM", "x", 'Q');
    ::setenv("QIVO_DRIVES", ("C=" + tm.host_dir('C')).c_str(), 1);
    ::setenv("QIVO_HOME", tm.host_dir('Q').c_str(), 1);
    ::setenv("QIVO_CONSOLE", c.console, 1);
    std::vector<std::string> words = {"qivo", "tails"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    KeepsTail::seen.clear();
    const int status = pc::boot_from_command_line(
        static_cast<int>(argv.size()), argv.data(), [](pc::ProgramRegistry& r) {
          r.add(pc::ProgramInfo{"TAILS.COM", "keeps its tail",
                                [] { return std::make_unique<KeepsTail>(); }});
        });
    ::unsetenv("QIVO_DRIVES");
    ::unsetenv("QIVO_HOME");
    ::unsetenv("QIVO_CONSOLE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(qivo_test::ScreenText(KeepsTail::seen), qivo_test::ScreenText(c.tail));
  }
}

TEST(Boot, ResidentProgramsStartFirst) {
  TestMachine tm;
  // The count is static and would otherwise carry over when the tests are repeated in one process.
  StaysResident::started = 0;
  EXPECT_EQ(boot_with_residents(tm, "RES.COM, RES.COM"), 0);
  // A name listed twice is started twice, and the blank after the comma is not part of the name.
  EXPECT_EQ(StaysResident::started, 2);
  EXPECT_EQ(boot_with_residents(tm, "MISSING.COM"), pc::BOOT_USAGE_ERROR);
  EXPECT_EQ(boot_with_residents(tm, "ENDS.COM"), pc::BOOT_USAGE_ERROR);
}

}  // namespace

namespace {

// What qivo adds for a user who set nothing: the program directory's HZK16
// for Chinese text on the graphics screen and an XMS driver for the font
// service's cache; whatever the user set, even empty, stays.
TEST(Boot, InstalledDefaultsFillOnlyWhatIsNotSet) {
  TestMachine tm;
  const std::string with_font = tm.host_dir('Q');
  const std::string without_font = tm.host_dir('C');
  // Only Q: gets the file, so the choice of home decides whether there is a font to fill in.
  tm.write_file("HZK16", std::string(32, '\0'), 'Q');
  struct Case {
    std::map<std::string, std::string> set;
    std::string home;
    std::string hzk16;  // "-": not set afterwards
    std::string xms;
  };
  // Setting QIVO_EMS or QIVO_EXTENDED alone also keeps the XMS default away: with QIVO_EMS=4M,
  // QIVO_XMS stays unset, yet the font is still filled in.
  for (const Case& k : std::vector<Case>{
           {{}, with_font, with_font + "/HZK16", pc::DEFAULT_XMS_SIZE},
           {{}, without_font, "-", pc::DEFAULT_XMS_SIZE},
           {{{"QIVO_HZK16", ""}}, with_font, "", pc::DEFAULT_XMS_SIZE},
           {{{"QIVO_HZK16", "/my/font"}, {"QIVO_XMS", "0"}}, with_font, "/my/font", "0"},
           {{{"QIVO_EMS", "4M"}}, with_font, with_font + "/HZK16", "-"},
           {{{"QIVO_EXTENDED", "15M"}}, with_font, with_font + "/HZK16", "-"},
       }) {
    // The defaults are written into the map itself, so each case works on a copy.
    std::map<std::string, std::string> env = k.set;
    pc::add_installed_defaults(env, k.home, *pc::posix_files());
    // count tells an unset variable from one set to nothing; env[name] alone would insert the name
    // and give an empty string for both.
    auto value = [&](const char* name) { return env.count(name) ? env[name] : std::string("-"); };
    EXPECT_EQ(value("QIVO_HZK16"), k.hzk16) << k.home;
    EXPECT_EQ(value("QIVO_XMS"), k.xms) << k.home;
  }
}

}  // namespace

// One rule for the console's character set, line mode and full screen
// alike: UTF-8 unless QIVO_CONSOLE says otherwise or the locale is a GB2312
// one; a locale that is neither gets a hint naming QIVO_CONSOLE.
TEST(Boot, TheConsoleIsUtf8UnlessTheLocaleOrQivoConsoleSaysGb2312) {
  const struct {
    std::map<std::string, std::string> env;
    bool utf8;
    bool hint;
  } cases[] = {
      {{{"LANG", "C.UTF-8"}}, true, false},
      {{{"LANG", "C"}}, true, true},
      {{}, true, true},
      {{{"LANG", "zh_CN.GB2312"}}, false, false},
      {{{"LANG", "zh_CN"}}, false, false},
      {{{"LC_ALL", "zh_CN.GBK"}, {"LANG", "en_US.UTF-8"}}, false, false},  // LC_ALL decides
      {{{"LC_CTYPE", "zh_CN.UTF-8"}, {"LANG", "C"}}, true, false},
      {{{"LANG", "C"}, {"QIVO_CONSOLE", "gb2312"}}, false, false},
      {{{"LANG", "C"}, {"QIVO_CONSOLE", "utf-8"}}, true, false},
      {{{"LANG", "zh_CN.GB2312"}, {"QIVO_CONSOLE", "utf-8"}}, true, false},
  };
  for (const auto& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
    SCOPED_TRACE(described);
    std::vector<std::string> errors;
    const pc::MachineConfig config = pc::MachineConfig::from_environment(c.env, "/", "/", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(config.console_utf8, c.utf8);
    EXPECT_EQ(!config.locale_hint.empty(), c.hint);
    if (c.hint) {
      EXPECT_NE(config.locale_hint.find("QIVO_CONSOLE"), std::string::npos);
    }
  }
}
