#include "pc/dos/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "pc/dos/dos.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

TEST(DosNames, Validity) {
  // "12345678.123" fills both limits of 8 and 3, and its neighbours pass one of them by a
  // character. Lower case is invalid because names are expected in upper case already. A lone \xD6
  // fails as a double-byte character without its second half.
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"REPORT.TXT", true},   {"A", true},
      {"12345678.123", true}, {"123456789", false},
      {"A.1234", false},      {"A.B.C", false},
      {".PROFILE", false},    {"A B", false},
      {"LOW.txt", false},     {"\xD6\xD0\xCE\xC4.TXT", true},
      {"\xD6", false},        {"A~1.$$$", true},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::is_valid_dos_name(c.name), c.valid) << c.name;
}

TEST(Drives, CanonicalizeFollowsDosRules) {
  TestMachine tm;
  tm.make_dir("WORK/SUB");
  auto& drives = tm.machine().drives();
  // The relative cases depend on this directory: "C:..\\X" starts in WORK and climbs to the root,
  // giving C:\X. Climbing further from the root has no effect, and over-long parts are cut to 8
  // and 3 characters.
  drives.set_current_directory('C', {"WORK"});
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"file.txt", "C:\\WORK\\FILE.TXT"},
      {"\\a\\b", "C:\\A\\B"},
      {"C:..\\X", "C:\\X"},
      {"C:\\..\\..\\etc", "C:\\ETC"},
      {"sub/./n", "C:\\WORK\\SUB\\N"},
      {"longfilename.text", "C:\\WORK\\LONGFILE.TEX"},
      {"Q:", "Q:\\"},
  };
  for (const auto& c : cases) {
    pc::DosPath p;
    ASSERT_EQ(drives.canonicalize(c.in, p), 0) << c.in;
    EXPECT_EQ(p.text(), c.out) << c.in;
  }
  pc::DosPath p;
  EXPECT_EQ(drives.canonicalize("Z:\\X", p), pc::dos_error::INVALID_DRIVE);
  EXPECT_EQ(drives.canonicalize("A*B", p), pc::dos_error::PATH_NOT_FOUND);
}

TEST(Drives, DotDotNeverLeavesTheDriveRoot) {
  TestMachine tm;
  tm.write_file("ETC/HOSTS", "inside");
  auto& dos = tm.machine().dos();
  EXPECT_EQ(dos.host_path("C:\\..\\..\\etc\\hosts"), tm.host_dir('C') + "/ETC/HOSTS");
  // No such file exists under C:, but the path still maps below the drive's host directory, in
  // upper case, and not to the host's own /etc.
  EXPECT_EQ(dos.host_path("/etc/passwd"), tm.host_dir('C') + "/ETC/PASSWD");
}

TEST(Drives, LinksOutOfTheRootAreRefused) {
  TestMachine tm;
  tm.write_file("secret.txt", "x", 'Q');
  ASSERT_EQ(::symlink((tm.host_dir('Q') + "/secret.txt").c_str(),
                      (tm.host_dir('C') + "/LINK.TXT").c_str()),
            0);
  ASSERT_EQ(::symlink((tm.host_dir('C')).c_str(), (tm.host_dir('C') + "/SELF").c_str()), 0);
  auto& dos = tm.machine().dos();
  EXPECT_EQ(dos.open("C:\\LINK.TXT", pc::OpenMode::read).error, pc::dos_error::ACCESS_DENIED);
  ASSERT_EQ(::symlink(tm.host_dir('Q').c_str(), (tm.host_dir('C') + "/OUT").c_str()), 0);
  pc::FindData f;
  // Searches that only want names refuse the same links as the full ones,
  // and a link to a directory outside is no way into it.
  for (auto detail : {pc::Dos::FindDetail::full, pc::Dos::FindDetail::names}) {
    EXPECT_EQ(dos.find_first("C:\\LINK.*", 0, f, detail), pc::dos_error::FILE_NOT_FOUND);
    EXPECT_EQ(dos.find_first("C:\\OUT.*", pc::attr::DIRECTORY, f, detail),
              pc::dos_error::FILE_NOT_FOUND);
    EXPECT_NE(dos.find_first("C:\\OUT\\*.*", 0, f, detail), 0);
    EXPECT_NE(dos.find_first("C:\\SELF\\OUT\\*.*", 0, f, detail), 0);
  }
  // A link that stays inside the drive works.
  tm.write_file("IN.TXT", "y");
  auto h = dos.open("C:\\SELF\\IN.TXT", pc::OpenMode::read);
  EXPECT_TRUE(h.ok());
}

TEST(Drives, HostNamesBecomeDosNamesOrAliases) {
  TestMachine tm;
  tm.write_file("readme.txt", "a");
  tm.write_file("Long File Name.text", "b");
  tm.write_file("Long File Nose.text", "c");
  tm.write_file(".hidden", "d");
  tm.write_file("\xE4\xB8\xAD\xE6\x96\x87.TXT", "e");  // 中文.TXT
  std::vector<pc::DirEntry> entries;
  // A path with a drive and no parts names the root directory.
  pc::DosPath root;
  root.drive = 'C';
  ASSERT_EQ(tm.machine().drives().list(root, entries), 0);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.dos_name);
  std::sort(names.begin(), names.end());
  // Aliases come from the names themselves (a hash in the name), and a long
  // extension keeps a '~' so that it matches no real extension's pattern.
  std::vector<std::string> expected{"LON~1R16.TE~", "LON~7KTE.TE~", "README.TXT",
                                    "\xD6\xD0\xCE\xC4.TXT"};
  // Five files were written but four are listed: .hidden is left out. The UTF-8 host name comes
  // back in the double-byte character set.
  EXPECT_EQ(names, expected);
  auto& dos = tm.machine().dos();
  auto h = dos.open("C:\\LON~1R16.TE~", pc::OpenMode::read);  // Long File Nose.text
  ASSERT_TRUE(h.ok());
  uint8_t byte = 0;
  dos.read(h.value, std::span<uint8_t>(&byte, 1));
  EXPECT_EQ(byte, 'c');
}

TEST(Drives, TwoLettersOnOneTreeShareTheTruename) {
  TestMachine tm;
  tm.make_dir("FONTS/SUB");
  auto& m = tm.machine();
  // A second drive on a directory of C:, as SUBST would make it.
  pc::MachineConfig config = m.config();
  pc::DriveMapping d;
  d.letter = 'D';
  d.host_root = tm.host_dir('C') + "/FONTS";
  config.drives.push_back(d);
  // The drives are given when a machine is built, so the extra one needs a second machine over the
  // same host directories.
  pc::Machine two(config, std::make_shared<pc::MemoryHostIo>());
  auto a = two.dos().truename("C:\\FONTS\\SUB");
  auto b = two.dos().truename("D:\\SUB");
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(a.value, "C:\\FONTS\\SUB");
  // Both letters lead to one answer, so comparing truenames shows that two paths are the same
  // directory.
  EXPECT_EQ(b.value, a.value);
}

// The host's file system, counting the listings asked of it.
class CountingFiles : public pc::HostFiles {
 public:
  int listings = 0;
  pc::HostError open(const std::string& path, pc::HostOpenMode mode,
                     std::unique_ptr<pc::HostFile>& out) override {
    return below_->open(path, mode, out);
  }
  pc::HostStatus status(const std::string& path) override { return below_->status(path); }
  pc::HostStatus link_status(const std::string& path) override { return below_->link_status(path); }
  std::string real_path(const std::string& path) override { return below_->real_path(path); }
  pc::HostError list(const std::string& directory, std::vector<std::string>& names) override {
    ++listings;
    return below_->list(directory, names);
  }
  pc::HostError open_directory(const std::string& path,
                               std::unique_ptr<pc::HostDirectory>& out) override {
    ++listings;
    return below_->open_directory(path, out);
  }
  pc::HostError remove(const std::string& p) override { return below_->remove(p); }
  pc::HostError rename(const std::string& a, const std::string& b) override {
    return below_->rename(a, b);
  }
  pc::HostError make_directory(const std::string& p) override { return below_->make_directory(p); }
  pc::HostError remove_directory(const std::string& p) override {
    return below_->remove_directory(p);
  }
  pc::HostError set_permissions(const std::string& p, uint32_t permissions) override {
    return below_->set_permissions(p, permissions);
  }
  pc::HostError space(const std::string& p, pc::HostSpace& out) override {
    return below_->space(p, out);
  }

 private:
  std::shared_ptr<pc::HostFiles> below_ = pc::posix_files();
};

TEST(Drives, ALongNamedDirectoryGetsItsAliasWithoutAListingOfItsParent) {
  const std::string name = "Long Directory Name";
  const std::string alias = pc::dos_alias(name, name, 0);
  std::string taken = pc::dos_alias(name, name, 1);
  for (auto& c : taken) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::vector<std::string> siblings;  // files beside the directory
    std::string expected;
  };
  const Case cases[] = {
      {"its hash alone", {"Long Directory Nose", "readme.txt"}, alias},
      // A sibling that is the alias itself keeps it; so does one that is the
      // next attempt in lower case.
      {"a sibling of that name", {alias}, pc::dos_alias(name, name, 2)},
  };
  for (const auto& c : cases) {
    TestMachine tm;
    tm.make_dir(name);
    for (const auto& sibling : c.siblings) tm.write_file(sibling, "x");
    tm.write_file(taken, "x");
    auto files = std::make_shared<CountingFiles>();
    pc::DriveMapping c_drive;
    c_drive.host_root = tm.host_dir('C');
    pc::Drives drives({c_drive}, files);
    std::optional<pc::DosPath> path = drives.dos_path_of_host(tm.host_dir('C') + "/" + name);
    ASSERT_TRUE(path.has_value()) << c.what;
    EXPECT_EQ(files->listings, 0) << c.what;
    ASSERT_EQ(path->parts, std::vector<std::string>{c.expected}) << c.what;
    // The listing shows the directory under the same name.
    std::vector<pc::DirEntry> entries;
    pc::DosPath root;
    root.drive = 'C';
    ASSERT_EQ(drives.list(root, entries), 0);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const pc::DirEntry& e) { return e.host_name == name; });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->dos_name, c.expected) << c.what;
  }
}

}  // namespace
