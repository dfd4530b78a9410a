#include <gtest/gtest.h>

#include <algorithm>

#include "pc/dos/dos.h"
#include "tests/harness/harness.h"

namespace {

using pc::OpenMode;
using pc::SeekFrom;
using qivo_test::TestMachine;
namespace err = pc::dos_error;

// The span only views the characters, so the text must outlive the call it is passed to; string
// literals do. No closing zero is included.
std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// FindData carries the search from find_first to find_next, so one object must serve the whole
// loop. Any nonzero code ends it: a bad path gives the same empty list as no match, which is why
// error codes are tested with find_first directly. Sorting frees callers from the order of the
// search.
std::vector<std::string> find_all(pc::Dos& dos, std::string_view pattern, uint8_t attributes = 0) {
  std::vector<std::string> names;
  pc::FindData f;
  for (uint16_t e = dos.find_first(pattern, attributes, f); e == 0; e = dos.find_next(f))
    names.push_back(f.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Patterns compare as DOS compares them: base and extension each to its
// fixed width, `*` filling with `?`, the pattern's letters in any case.
TEST(DosFiles, WildcardsMatchTheFixedWidthForm) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "A.TXT", true},
      {"*.*", "NOEXT", true},
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"A?.T*", "AB.TXT", true},
      {"A?.T*", "A.TXT", true},
      {"*", "A.TXT", false},
      {"*", "NOEXT", true},
      {"*.", "NOEXT", true},
      {"A*.*", "B.TXT", false},
      {"readme.txt", "README.TXT", true},
      {"LONGNAMES.TXT", "LONGNAME.TXT", true},
      {"*.BAK", "KEE~NMNY.BA~", false},
      {"?????????.???", "ABCDEFGH.XYZ", true},
      {"AB*CD.TXT", "ABXYZ.TXT", true},
      {"A.B.C", "A.B", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::dos_wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DosFiles, CreateWriteSeekReadTruncate) {
  TestMachine tm;
  auto& dos = tm.machine().dos();
  auto h = dos.create("C:\\NEW.TXT");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.write(h.value, bytes("hello world")).value, 11);
  EXPECT_EQ(dos.seek(h.value, 6, SeekFrom::start).value, 6u);
  EXPECT_EQ(dos.write(h.value, {}).value, 0);  // writing nothing cuts the file here
  // The cut at 6 left "hello ", so two back from the end is 6 - 2 = 4; an uncut file of 11 bytes
  // would give 9.
  EXPECT_EQ(dos.seek(h.value, -2, SeekFrom::end).value, 4u);
  uint8_t buf[8] = {};
  // The buffer has room for 8 bytes, but only offsets 4 and 5 are left before the end.
  EXPECT_EQ(dos.read(h.value, buf).value, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "o ");
  EXPECT_EQ(dos.close(h.value), 0);
  EXPECT_EQ(dos.close(h.value), err::INVALID_HANDLE);
  EXPECT_EQ(tm.read_file("NEW.TXT"), "hello ");
}

TEST(DosFiles, OpenModesAndErrors) {
  TestMachine tm;
  tm.write_file("DATA.BIN", "abc");
  auto& dos = tm.machine().dos();
  auto r = dos.open("DATA.BIN", OpenMode::read);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(dos.write(r.value, bytes("x")).error, err::ACCESS_DENIED);
  EXPECT_EQ(dos.open("MISSING.TXT", OpenMode::read).error, err::FILE_NOT_FOUND);
  // A missing directory on the way has its own code, apart from a missing file in a directory that
  // exists.
  EXPECT_EQ(dos.open("NODIR\\X.TXT", OpenMode::read).error, err::PATH_NOT_FOUND);
  EXPECT_EQ(dos.open("Z:\\X.TXT", OpenMode::read).error, err::INVALID_DRIVE);
  EXPECT_EQ(dos.create_new("DATA.BIN").error, err::FILE_EXISTS);
  // The empty buffer leaves nothing to read, yet the unopened handle must still be reported.
  EXPECT_EQ(dos.read(77, {}).error, err::INVALID_HANDLE);
}

TEST(DosFiles, TwentyHandlesAtMost) {
  TestMachine tm;
  tm.write_file("A.TXT", "a");
  auto& dos = tm.machine().dos();
  int opened = 0;
  uint16_t last_error = 0;
  // The handles are left open on purpose so that they pile up; 30 tries lie beyond the limit, and
  // the first refusal ends the loop.
  for (int i = 0; i < 30; ++i) {
    auto r = dos.open("A.TXT", OpenMode::read);
    if (!r.ok()) {
      last_error = r.error;
      break;
    }
    ++opened;
  }
  EXPECT_EQ(opened, 15);  // five are the standard handles
  EXPECT_EQ(last_error, err::TOO_MANY_OPEN_FILES);
}

TEST(DosFiles, AttributesRenameDelete) {
  TestMachine tm;
  tm.write_file("A.TXT", "a");
  auto& dos = tm.machine().dos();
  EXPECT_EQ(dos.set_attributes("A.TXT", pc::attr::READ_ONLY), 0);
  EXPECT_TRUE(dos.get_attributes("A.TXT").value & pc::attr::READ_ONLY);
  EXPECT_EQ(dos.remove("A.TXT"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.create("A.TXT").error, err::ACCESS_DENIED);
  // The new attributes replace the old ones, so read-only goes; the final delete would otherwise
  // be refused as above.
  EXPECT_EQ(dos.set_attributes("A.TXT", pc::attr::ARCHIVE), 0);
  EXPECT_EQ(dos.rename("A.TXT", "B.TXT"), 0);
  // A rename cannot move a file to another drive. B.TXT stays where it was, which the delete that
  // follows relies on.
  EXPECT_EQ(dos.rename("B.TXT", "Q:\\B.TXT"), err::NOT_SAME_DEVICE);
  EXPECT_EQ(dos.remove("B.TXT"), 0);
  EXPECT_EQ(dos.remove("B.TXT"), err::FILE_NOT_FOUND);
  EXPECT_FALSE(tm.exists("B.TXT"));
}

TEST(DosFiles, AnOpenFileIsNotDeleted) {
  TestMachine tm;
  tm.write_file("A.TXT", "a");
  auto& dos = tm.machine().dos();
  const auto h = dos.open("A.TXT", pc::OpenMode::read);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.remove("A.TXT"), err::ACCESS_DENIED);
  EXPECT_TRUE(tm.exists("A.TXT"));
  // Closing the only handle lifts the refusal: the same delete now succeeds.
  dos.close(h.value);
  EXPECT_EQ(dos.remove("A.TXT"), 0);
  EXPECT_FALSE(tm.exists("A.TXT"));
}

TEST(DosFiles, FindFirstNextWildcards) {
  TestMachine tm;
  for (const char* n : {"README", "MAKEFILE", "A.TXT", "AB.TXT", "ABC.DOC", "X.T"})
    tm.write_file(n, "x");
  tm.make_dir("SUB");
  auto& dos = tm.machine().dos();
  using V = std::vector<std::string>;
  // A pattern that ends in a dot takes only names without an extension. SUB has none either, but
  // attribute 0 leaves directories out.
  EXPECT_EQ(find_all(dos, "*."), (V{"MAKEFILE", "README"}));
  EXPECT_EQ(find_all(dos, "*.*").size(), 6u);
  EXPECT_EQ(find_all(dos, "?.TXT"), (V{"A.TXT"}));
  // A question mark at the end of the name part also matches nothing, so A.TXT fits as well as
  // AB.TXT; ABC.DOC is one letter too long.
  EXPECT_EQ(find_all(dos, "A?.*"), (V{"A.TXT", "AB.TXT"}));
  EXPECT_EQ(find_all(dos, "*.T*"), (V{"A.TXT", "AB.TXT", "X.T"}));
  // The directory attribute adds directories to the plain files instead of selecting them alone. A
  // bare star works like "*." and skips names with an extension.
  EXPECT_EQ(find_all(dos, "*", pc::attr::DIRECTORY), (V{"MAKEFILE", "README", "SUB"}));
  EXPECT_EQ(find_all(dos, "C:\\SUB\\*.*", pc::attr::DIRECTORY), (V{".", ".."}));
  pc::FindData f;
  EXPECT_EQ(dos.find_first("*.XYZ", 0, f), err::FILE_NOT_FOUND);
  EXPECT_EQ(dos.find_first("NODIR\\*.*", 0, f), err::PATH_NOT_FOUND);
}

TEST(DosFiles, ListingsFollowChangesFromDosAndFromTheHost) {
  TestMachine tm;
  tm.write_file("a long name.txt", "1");
  auto& dos = tm.machine().dos();
  using V = std::vector<std::string>;
  EXPECT_EQ(find_all(dos, "*.*"), (V{"ALO~8UH1.TXT"}));
  tm.write_file("another long name.txt", "2");  // behind the machine's back
  // The second file leaves the first one's alias unchanged, so a name a program already holds
  // stays good.
  EXPECT_EQ(find_all(dos, "*.*"), (V{"ALO~8UH1.TXT", "ANO~I7SQ.TXT"}));
  ASSERT_TRUE(dos.create("NEW.TXT").ok());
  EXPECT_EQ(dos.rename("ANO~I7SQ.TXT", "B.TXT"), 0);
  EXPECT_EQ(find_all(dos, "*.*"), (V{"ALO~8UH1.TXT", "B.TXT", "NEW.TXT"}));
  EXPECT_EQ(tm.read_file("B.TXT"), "2");
}

TEST(DosFiles, FindReportsSizeAndDate) {
  TestMachine tm;
  tm.write_file("F.TXT", "12345");
  auto& dos = tm.machine().dos();
  pc::FindData f;
  ASSERT_EQ(dos.find_first("F.TXT", 0, f), 0);
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(f.attributes & pc::attr::ARCHIVE, pc::attr::ARCHIVE);
  // The year is kept from bit 9 up as an offset from 1980, so 2020 is stored as 40.
  EXPECT_GE((f.date >> 9) + 1980, 2020);
}

TEST(DosFiles, DirectoriesAndCurrentDirectory) {
  TestMachine tm;
  auto& dos = tm.machine().dos();
  EXPECT_EQ(dos.make_directory("WORK"), 0);
  EXPECT_EQ(dos.make_directory("WORK"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.change_directory("WORK"), 0);
  EXPECT_EQ(dos.current_directory(0).value, "WORK");
  // Here drives count from 1 with 0 for the current one, so C: is 3; set_current_drive below
  // counts from 0, where C: would be 2 and Q: is 16.
  EXPECT_EQ(dos.current_directory(3).value, "WORK");  // drive C
  EXPECT_EQ(dos.remove_directory("C:\\WORK"), err::REMOVE_CURRENT_DIRECTORY);
  EXPECT_EQ(dos.change_directory(".."), 0);
  EXPECT_EQ(dos.current_directory(0).value, "");
  EXPECT_EQ(dos.change_directory("NOWHERE"), err::PATH_NOT_FOUND);
  EXPECT_EQ(dos.remove_directory("WORK"), 0);
  dos.set_current_drive(16);  // Q:
  EXPECT_EQ(dos.current_drive(), 16);
  dos.set_current_drive(20);  // no such drive: stays
  EXPECT_EQ(dos.current_drive(), 16);
}

TEST(DosFiles, DriveQueries) {
  qivo_test::Options o;
  o.drives = {{'A', pc::DriveKind::removable}, {'D', pc::DriveKind::cdrom}};
  TestMachine tm(o);
  auto& dos = tm.machine().dos();
  EXPECT_TRUE(dos.is_removable(1).value);
  EXPECT_FALSE(dos.is_removable(3).value);
  EXPECT_EQ(dos.is_removable(2).error, err::INVALID_DRIVE);
  EXPECT_EQ(dos.cdrom_drives(), std::vector<char>{'D'});
  EXPECT_EQ(dos.create("D:\\X.TXT").error, err::ACCESS_DENIED);
  auto f = dos.disk_free(3);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value.bytes_per_sector, 512);
  // The CD-ROM extension answers on the multiplex interrupt.
  pc::Regs r;
  // The call answers with the number of CD-ROM drives in BX and the first of them in CX, counted
  // from A: as 0, so D: is 3.
  r.ax = 0x1500;
  tm.machine().interrupt(0x2F, r);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 3);
}

TEST(DosFiles, DateAndTimeComeFromTheConfiguration) {
  qivo_test::Options o;
  o.date = "2001-05-23";
  o.time = "08:30:00";
  TestMachine tm(o);
  auto& dos = tm.machine().dos();
  EXPECT_EQ(dos.date().year, 2001);
  EXPECT_EQ(dos.date().month, 5);
  EXPECT_EQ(dos.date().day, 23);
  EXPECT_EQ(dos.time().hour, 8);
  EXPECT_EQ(dos.weekday(), 3);  // a Wednesday
}

TEST(DosFiles, DevicesByNameInAnyDirectory) {
  TestMachine tm;
  auto& dos = tm.machine().dos();
  // The directory SOME does not exist and the name has an extension, yet NUL is still taken as the
  // device.
  auto h = dos.create("C:\\SOME\\NUL.TXT");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.write(h.value, bytes("gone")).value, 4);
  // Bit 7 of the device information marks a character device rather than a file.
  EXPECT_TRUE(dos.device_info(h.value).value & 0x80);
  auto con = dos.open("CON", OpenMode::write);
  ASSERT_TRUE(con.ok());
  dos.write(con.value, bytes("shown"));
  EXPECT_EQ(tm.out(), "shown");
}

}  // namespace
