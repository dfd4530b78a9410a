// The program drive of an installed suite: the user's directory over the
// shipped files. The shipped directory is read-only on the host side of
// every test here (FaultyFiles refuses any change under it), so a write
// that reached it would fail the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "pc/dos/dos.h"
#include "pc/machine/config.h"
#include "tests/harness/harness.h"

namespace {

using pc::OpenMode;
using pc::SeekFrom;
using qivo_test::TestMachine;
namespace err = pc::dos_error;
namespace fs = std::filesystem;

std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class ProgramDriveLayers : public ::testing::Test {
 protected:
  ProgramDriveLayers() : tm_(layered()) {
    tm_.write_file("A.TXT", "shipped A", 'Q');
    tm_.write_file("C.TXT", "shipped C", 'Q');
    tm_.write_file("DEMO/D.TXT", "shipped D", 'Q');
    tm_.machine();
    tm_.host_faults().read_only(tm_.host_dir('Q'));
  }
  static qivo_test::Options layered() {
    qivo_test::Options o;
    o.user_layer = true;
    return o;
  }

  pc::Dos& dos() { return tm_.machine().dos(); }
  std::string read(std::string_view path) {
    auto h = dos().open(path, OpenMode::read);
    if (!h.ok()) return "<error " + std::to_string(h.error) + ">";
    uint8_t buffer[256];
    auto got = dos().read(h.value, buffer);
    dos().close(h.value);
    return std::string(reinterpret_cast<char*>(buffer), got.value);
  }
  uint16_t write(std::string_view path, std::string_view text) {
    auto h = dos().create(path);
    if (!h.ok()) return h.error;
    dos().write(h.value, bytes(text));
    return dos().close(h.value);
  }
  // Every name of a directory with its size, as find first/next give them.
  std::vector<std::string> listing(std::string_view pattern) {
    std::vector<std::string> out;
    pc::FindData f;
    for (uint16_t e = dos().find_first(pattern, pc::attr::DIRECTORY, f); e == 0;
         e = dos().find_next(f))
      out.push_back(f.name + " " + std::to_string(f.size));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string user_file(const std::string& name) const { return tm_.user_dir() + "/" + name; }
  std::string user_text(const std::string& name) const {
    std::string text;
    pc::read_host_file(*pc::posix_files(), user_file(name), 1024, text);
    return text;
  }
  // The shipped files as the test wrote them.
  void expect_shipped_unchanged() {
    EXPECT_EQ(tm_.read_file("A.TXT", 'Q'), "shipped A");
    EXPECT_EQ(tm_.read_file("C.TXT", 'Q'), "shipped C");
    EXPECT_EQ(tm_.read_file("DEMO/D.TXT", 'Q'), "shipped D");
  }

  TestMachine tm_;
};

TEST_F(ProgramDriveLayers, ReadsGetTheUsersCopyAndWritesGoOnlyIntoTheUsersDirectory) {
  EXPECT_FALSE(fs::exists(tm_.user_dir())) << "made before anything was written";
  EXPECT_EQ(read("Q:\\A.TXT"), "shipped A");

  // Opened for writing, the shipped file is copied up whole first.
  auto h = dos().open("Q:\\A.TXT", OpenMode::read_write);
  ASSERT_TRUE(h.ok()) << h.error;
  dos().seek(h.value, 0, SeekFrom::end);
  EXPECT_EQ(dos().write(h.value, bytes(" + mine")).value, 7);
  EXPECT_EQ(dos().close(h.value), 0);
  EXPECT_EQ(read("Q:\\A.TXT"), "shipped A + mine");
  EXPECT_EQ(user_text("A.TXT"), "shipped A + mine");

  EXPECT_EQ(write("Q:\\NEW.TXT", "new"), 0);
  EXPECT_EQ(user_text("NEW.TXT"), "new");
  // In a shipped directory the user's directory of that name is made.
  EXPECT_EQ(write("Q:\\DEMO\\E.TXT", "mine E"), 0);
  EXPECT_EQ(user_text("DEMO/E.TXT"), "mine E");
  EXPECT_EQ(dos().make_directory("Q:\\MINE"), 0);
  EXPECT_TRUE(fs::is_directory(user_file("MINE")));

  // The union, the user's copy winning.
  const std::vector<std::string> root = listing("Q:\\*.TXT");
  EXPECT_EQ(root, (std::vector<std::string>{"A.TXT 16", "C.TXT 9", "NEW.TXT 3"}));
  const std::vector<std::string> demo = listing("Q:\\DEMO\\*.*");
  EXPECT_EQ(demo, (std::vector<std::string>{". 0", ".. 0", "D.TXT 9", "E.TXT 6"}));
  expect_shipped_unchanged();
}

TEST_F(ProgramDriveLayers, DeletingTheUsersCopyUncoversTheShippedFile) {
  ASSERT_EQ(write("Q:\\A.TXT", "mine"), 0);
  EXPECT_EQ(read("Q:\\A.TXT"), "mine");
  EXPECT_EQ(dos().remove("Q:\\A.TXT"), 0);
  EXPECT_EQ(read("Q:\\A.TXT"), "shipped A");

  // A shipped file the user has no copy of goes from the user's view ...
  EXPECT_EQ(dos().remove("Q:\\C.TXT"), 0);
  EXPECT_EQ(dos().open("Q:\\C.TXT", OpenMode::read).error, err::FILE_NOT_FOUND);
  EXPECT_EQ(listing("Q:\\C.*"), std::vector<std::string>{});
  EXPECT_EQ(dos().remove("Q:\\C.TXT"), err::FILE_NOT_FOUND);
  // ... until a file of that name is made.
  ASSERT_EQ(write("Q:\\C.TXT", "new C"), 0);
  EXPECT_EQ(read("Q:\\C.TXT"), "new C");
  EXPECT_EQ(listing("Q:\\C.*"), std::vector<std::string>{"C.TXT 5"});
  expect_shipped_unchanged();
}

TEST_F(ProgramDriveLayers, RenamesAndTheCommitsOfProgramsWork) {
  // A shipped file renamed: the user has it under the new name only.
  EXPECT_EQ(dos().rename("Q:\\C.TXT", "Q:\\C.BAK"), 0);
  EXPECT_EQ(read("Q:\\C.BAK"), "shipped C");
  EXPECT_EQ(dos().open("Q:\\C.TXT", OpenMode::read).error, err::FILE_NOT_FOUND);

  // Write beside, delete the old file, rename: twice, as the programs save
  // a file of the program drive (the second time the delete uncovers the
  // shipped file, which the renamed one covers again).
  for (const char* text : {"first", "second"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(write("Q:\\A.$$$", text), 0);
    EXPECT_EQ(dos().remove("Q:\\A.TXT"), 0);
    EXPECT_EQ(dos().rename("Q:\\A.$$$", "Q:\\A.TXT"), 0);
    EXPECT_EQ(read("Q:\\A.TXT"), text);
  }
  // A name that only the user has still refuses a rename onto it.
  ASSERT_EQ(write("Q:\\X.TXT", "x"), 0);
  EXPECT_EQ(dos().rename("Q:\\X.TXT", "Q:\\A.TXT"), err::ACCESS_DENIED);
  // Nor does a file cover a shipped directory.
  EXPECT_EQ(dos().rename("Q:\\X.TXT", "Q:\\DEMO"), err::ACCESS_DENIED);
  // Shipped directories stay where they are.
  EXPECT_EQ(dos().rename("Q:\\DEMO", "Q:\\DEMO2"), err::ACCESS_DENIED);
  EXPECT_EQ(dos().remove_directory("Q:\\DEMO"), err::ACCESS_DENIED);
  expect_shipped_unchanged();
}

TEST_F(ProgramDriveLayers, ShippedFilesReadOnlyOnTheHostAreTheUsersToChange) {
  ASSERT_EQ(::chmod((tm_.host_dir('Q') + "/A.TXT").c_str(), 0444), 0);
  auto attributes = dos().get_attributes("Q:\\A.TXT");
  ASSERT_TRUE(attributes.ok());
  EXPECT_EQ(attributes.value & pc::attr::READ_ONLY, 0);
  EXPECT_EQ(write("Q:\\A.TXT", "mine"), 0);
  EXPECT_EQ(read("Q:\\A.TXT"), "mine");
  // Made read-only by the user: the user's copy is.
  EXPECT_EQ(dos().set_attributes("Q:\\C.TXT", pc::attr::READ_ONLY), 0);
  EXPECT_EQ(dos().open("Q:\\C.TXT", OpenMode::write).error, err::ACCESS_DENIED);
  EXPECT_EQ(user_text("C.TXT"), "shipped C");
  expect_shipped_unchanged();
}

TEST(ProgramDriveLayerSetting, TheUsersDirectoryComesFromTheSettingsOrTheHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string user_dir;
    bool error;
  };
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/qivo", false},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann"}}, "/data/ann/qivo", false},
      // The XDG rule: a relative XDG_DATA_HOME is ignored.
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}}, "/home/ann/.local/share/qivo", false},
      {{{"HOME", "/home/ann"}, {"QIVO_USER_DIR", "/srv/qivo-ann"}}, "/srv/qivo-ann", false},
      {{{"HOME", "/home/ann"}, {"QIVO_USER_DIR", "qivo"}}, "", true},
      {{}, "", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const pc::MachineConfig config =
        pc::MachineConfig::from_environment(c.environment, "/", "/opt/qivo/share/qivo", errors);
    EXPECT_EQ(config.program_user_dir, c.user_dir);
    EXPECT_EQ(!errors.empty(), c.error) << (errors.empty() ? "" : errors.front());
  }
}

TEST(ProgramDriveLayerSetting, RefusedUserDirectoriesAndTheProgramDirectoryAsOneLayer) {
  TestMachine tm;
  tm.write_file("FILE", "x");
  pc::MachineConfig config;
  config.program_host_dir = tm.host_dir('Q');
  std::vector<std::string> errors;
  config.program_user_dir = tm.host_dir('C') + "/FILE";
  pc::settle_user_layer(config, *pc::posix_files(), errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("QIVO_USER_DIR"), std::string::npos);

  errors.clear();
  config.program_user_dir = tm.host_dir('Q') + "/MINE";
  pc::settle_user_layer(config, *pc::posix_files(), errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("inside the program directory"), std::string::npos) << errors[0];

  errors.clear();
  config.program_user_dir = tm.host_dir('Q') + "/";
  pc::settle_user_layer(config, *pc::posix_files(), errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(config.program_user_dir, "");
}

}  // namespace
