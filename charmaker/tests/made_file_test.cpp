// QIVOZZ.HZK as a file: damaged lines, the rewrite with one record
// replaced, dropped or appended, failed writes that leave the old file
// whole, and the made codes the picker offers.
#include "charmaker/made_file.h"

#include <gtest/gtest.h>

#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace charmaker {
namespace {

using qivo_test::gb;

// The code most records here carry. The reader also gives it to a line whose own code is unusable,
// as the "AB:" line below shows.
const std::string D7FE = "\xD7\xFE";

// Runs `body` on C:\QIVOZZ.HZK holding `content`.
void with_file(qivo_test::TestMachine& tm, const std::string& content,
               const std::function<void(MadeFile&)>& body) {
  tm.write_file("QIVOZZ.HZK", content);
  int code = tm.run([&](pc::Process& p) {
    std::unique_ptr<MadeFile> file = MadeFile::open(p.machine().dos(), "C:\\QIVOZZ.HZK");
    if (!file) return 1;
    body(*file);
    return 0;
  });
  // Exit code 1 means the file did not open. A failed assertion within `body` leaves the code at 0
  // but is still recorded as a failure.
  ASSERT_EQ(code, 0);
}

TEST(MadeFile, ReadsWhatADamagedFileStillHolds) {
  qivo_test::TestMachine tm;
  // Too long for the reader, which cuts the line before the final "40". The U is left without a
  // number and comes back as U5.
  std::string overlong = D7FE + ":" + gb("口") + std::string(300, 'U') + "40";
  std::string content = D7FE + ":" + gb("口") + "u40\r\n" +            // lower case
                        std::string("\x01\x02\xFF\x00junk\r\n", 11) +  // binary
                        overlong + "\r\n" +                            // cut: still 口U0 -> U5
                        "AB:" + gb("木") + "D50\r\n" +                 // bad code: D7FE
                        "\r\n" +                                       // empty
                        D7FE + ":" + gb("木林");                       // no line end
  with_file(tm, content, [&](MadeFile& file) {
    std::vector<std::string> records = read_all_records(file.stream());
    // Six lines give four records: the binary and the empty one are dropped, and the lower case u
    // is read as U.
    std::vector<std::string> expected = {D7FE + ":" + gb("口") + "U40",
                                         D7FE + ":" + gb("口") + "U5",
                                         D7FE + ":" + gb("木") + "D50", D7FE + ":" + gb("木林")};
    EXPECT_EQ(records, expected);
    EXPECT_EQ(file.count(), 4);
    std::string record;
    // Records count from 1. A record that exists gives -1; asking for the fifth of four gives 4,
    // the number of records there are.
    EXPECT_EQ(file.load(4, record), -1);
    EXPECT_EQ(record, expected[3]);
    EXPECT_EQ(file.load(5, record), 4);
    EXPECT_EQ(collect_made_codes(file.stream()), D7FE);
  });
}

TEST(MadeFile, CollectsEachMadeCodeOnceInFileOrder) {
  qivo_test::TestMachine tm;
  // D7FA is on the first and third lines. It must come out once, at the place of its first line
  // and so ahead of D7FE.
  std::string content = "\xD7\xFA:" + gb("口木") + "\r\n" + D7FE + ":" + gb("林人") + "\r\n" +
                        "\xD7\xFA:" + gb("大人") + "\r\n" + "\xD7\xFB:" + gb("木") + "\r\n";
  with_file(tm, content, [&](MadeFile& file) {
    // The last line is no usable recipe: its code is not offered.
    EXPECT_EQ(collect_made_codes(file.stream()), std::string("\xD7\xFA\xD7\xFE"));
  });
}

TEST(MadeFile, FindsTheRecordAnOfferMatches) {
  qivo_test::TestMachine tm;
  std::string content;
  // Writes D7F1 to D7F8 with the recipes U11 to U18, so that each record differs from the others
  // in both code and number.
  for (int i = 1; i <= 8; ++i)
    content += "\xD7" + std::string(1, static_cast<char>(0xF0 + i)) + ":" + gb("口") + "U" +
               std::to_string(10 + i) + "\r\n";
  with_file(tm, content, [&](MadeFile& file) {
    std::string found;
    // The offer carries D7FE but the match is the seventh record, D7F7: only the recipe after the
    // colon is compared. `found` receives the stored record with its own code, and 0 means that no
    // record matches.
    EXPECT_EQ(file.find_matching(D7FE + ":" + gb("口") + "U17", found), 7);
    EXPECT_EQ(found, "\xD7\xF7:" + gb("口") + "U17");
    EXPECT_EQ(file.find_matching(D7FE + ":" + gb("口") + "U19", found), 0);
  });
}

// One call of save: `k` is the record number from 1, and a number past the last record appends. An
// `edited` with nothing after its colon removes record k, or adds nothing when k is past the end.
struct RewriteCase {
  const char* name;
  int k;
  std::string edited;
  std::vector<std::string> expected;
};

TEST(MadeFile, RewritesWithOneRecordChanged) {
  const std::string a = D7FE + ":" + gb("口") + "U40", b = D7FE + ":" + gb("木") + "D50",
                    c = D7FE + ":" + gb("林人");
  const std::string edited = "\xD7\xFA:" + gb("口") + "X3";
  const RewriteCase cases[] = {
      {"replaced", 2, edited, {a, edited, c}},
      {"dropped when emptied", 2, D7FE + ":", {a, c}},
      {"appended beyond the last", 4, edited, {a, b, c, edited}},
      {"not appended when unusable", 4, D7FE + ":", {a, b, c}},
  };
  for (const RewriteCase& rc : cases) {
    // A new machine for each case, because a save leaves both a changed QIVOZZ.HZK and a
    // QIVOZZ.BAK on the drive.
    qivo_test::TestMachine tm;
    // The old file: lower case, a line the rewrite drops, no final line end.
    std::string old = D7FE + ":" + gb("口") + "u40\r\n" + b + "\r\nnot a recipe\r\n" + c;
    with_file(tm, old, [&](MadeFile& file) { ASSERT_EQ(file.save(rc.k, rc.edited), 0); });
    std::string expected;
    for (const std::string& r : rc.expected) expected += r + "\r\n";
    // The rewritten file closes with the DOS end-of-file byte 1A after the last line end, even
    // though the old file had neither.
    expected += '\x1A';
    EXPECT_EQ(tm.read_file("QIVOZZ.HZK"), expected) << rc.name;
    // The backup must equal the old bytes, with the lower case u and the unusable line that the
    // rewrite itself corrects or drops.
    EXPECT_EQ(tm.read_file("QIVOZZ.BAK"), old) << rc.name << ": the old file is kept whole";
    EXPECT_FALSE(tm.exists("QIVOZZ.HZB")) << rc.name;
  }
}

TEST(MadeFile, AFailedRewriteLeavesTheOldFileInUse) {
  // Two records, so save(3, ...) below is an append, and a failed one must leave both of them
  // readable.
  const std::string old = D7FE + ":" + gb("口") + "U40\r\n" + D7FE + ":" + gb("木") + "D50\r\n";
  const std::string edited = D7FE + ":" + gb("林人");
  struct Fault {
    const char* name;
    std::function<void(qivo_test::TestMachine&)> set;
  };
  const Fault faults[] = {
      {"disk full", [](qivo_test::TestMachine& tm) { tm.host_faults().disk_full_after(10); }},
      {"read-only", [](qivo_test::TestMachine& tm) { tm.host_faults().read_only(); }},
      {"write errors", [](qivo_test::TestMachine& tm) { tm.host_faults().write_errors_from(5); }},
      {"close fails", [](qivo_test::TestMachine& tm) { tm.host_faults().close_fails(); }},
  };
  for (const Fault& f : faults) {
    qivo_test::TestMachine tm;
    tm.write_file("QIVOZZ.HZK", old);
    int code = tm.run([&](pc::Process& p) {
      std::unique_ptr<MadeFile> file = MadeFile::open(p.machine().dos(), "C:\\QIVOZZ.HZK");
      if (!file) return 1;
      // Set only after the open, so that the file opens normally and the save is the first to meet
      // the fault.
      f.set(tm);
      // The exit codes tell the steps apart: 1 for no open file, 2 for a save that reported
      // success in spite of the fault, 3 for an old record that no longer reads.
      if (file->save(3, edited) == 0) return 2;
      // The file is still open and reads as before.
      std::string record;
      if (file->load(2, record) != -1 || record != D7FE + ":" + gb("木") + "D50") return 3;
      return 0;
    });
    EXPECT_EQ(code, 0) << f.name;
    tm.host_faults().clear();
    EXPECT_EQ(tm.read_file("QIVOZZ.HZK"), old) << f.name;
    EXPECT_FALSE(tm.exists("QIVOZZ.HZB")) << f.name;
  }
}

TEST(MadeFile, IsCreatedWhenMissingButNeverOverAnExistingOne) {
  qivo_test::TestMachine tm;
  int code = tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    // Nothing was written to the drive beforehand, so the open itself has to create the file. It
    // stays at zero bytes: the 1A end mark comes only with a save.
    std::unique_ptr<MadeFile> file = MadeFile::open(dos, "C:\\QIVOZZ.HZK");
    if (!file || file->count() != 0) return 1;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(tm.exists("QIVOZZ.HZK"));
  EXPECT_EQ(tm.read_file("QIVOZZ.HZK"), "");
}

}  // namespace
}  // namespace charmaker
