// Host faults as DOS and its programs see them, through the fault-injecting
// file system every test machine runs on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/host/faulty_files.h"
#include "tests/harness/harness.h"

namespace {

using pc::OpenMode;
using qivo_test::TestMachine;
namespace err = pc::dos_error;

// A view without a copy: the text must live until the call returns.
std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(HostFaults, AFullDiskIsAShortWriteThenNothing) {
  TestMachine tm;
  // The limit covers what is written below this directory. Of the 6 + 8 bytes offered, 6 + 4 fit.
  tm.host_faults().disk_full_after(10, tm.host_dir('C'));
  auto& dos = tm.machine().dos();
  auto h = dos.create("C:\\OUT.TXT");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.write(h.value, bytes("123456")).value, 6);
  EXPECT_EQ(dos.write(h.value, bytes("7890abcd")).value, 4);  // the disk is full at byte 10
  auto more = dos.write(h.value, bytes("x"));
  // A full disk is no error to DOS: the call succeeds with a count below the one asked for, here
  // 0. A program that looks only at the error code misses it.
  EXPECT_TRUE(more.ok());
  EXPECT_EQ(more.value, 0);
  EXPECT_EQ(dos.close(h.value), 0);
  EXPECT_EQ(tm.read_file("OUT.TXT"), "1234567890");
  EXPECT_EQ(tm.host_faults().bytes_written(), 10u);

  // Another drive is not that disk.
  auto other = dos.create("Q:\\OTHER.TXT");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(dos.write(other.value, bytes("fine")).value, 4);
  dos.close(other.value);

  auto free = dos.disk_free(3);
  ASSERT_TRUE(free.ok());
  // The free space follows the injected limit too, so a program that asks first gets the same
  // answer as one that writes.
  EXPECT_EQ(free.value.free_bytes, 0u);
}

// A full disk still lets a program rewrite what a file holds (a count in a
// header): only growing a file needs room.
TEST(HostFaults, AFullDiskLetsAFileBeRewrittenInPlace) {
  TestMachine tm;
  tm.host_faults().disk_full_after(6, tm.host_dir('C'));
  auto& dos = tm.machine().dos();
  auto h = dos.create("C:\\OUT.TXT");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos.write(h.value, bytes("1234567")).value, 6);
  ASSERT_TRUE(dos.seek(h.value, 2, pc::SeekFrom::start).ok());
  // The file ends at 6 and the position is 2, so four of the six bytes overwrite old ones; "ef"
  // would make the file grow.
  EXPECT_EQ(dos.write(h.value, bytes("abcdef")).value, 4) << "in place up to the end, no more";
  EXPECT_EQ(dos.close(h.value), 0);
  EXPECT_EQ(tm.read_file("OUT.TXT"), "12abcd");
  // The four rewritten bytes take no new room, so the count stays at 6.
  EXPECT_EQ(tm.host_faults().bytes_written(), 6u);
}

TEST(HostFaults, AReadOnlyDiskRefusesEveryChange) {
  TestMachine tm;
  tm.write_file("KEEP.TXT", "kept");
  tm.make_dir("SUB");
  tm.host_faults().read_only(tm.host_dir('C'));
  auto& dos = tm.machine().dos();
  EXPECT_EQ(dos.create("C:\\NEW.TXT").error, err::ACCESS_DENIED);
  EXPECT_EQ(dos.open("C:\\KEEP.TXT", OpenMode::write).error, err::ACCESS_DENIED);
  EXPECT_EQ(dos.remove("C:\\KEEP.TXT"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.rename("C:\\KEEP.TXT", "C:\\GONE.TXT"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.make_directory("C:\\NEWDIR"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.remove_directory("C:\\SUB"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.set_attributes("C:\\KEEP.TXT", pc::attr::READ_ONLY), err::ACCESS_DENIED);
  // Reading needs no change to the disk, so the same file that refused to open for writing opens
  // here.
  auto r = dos.open("C:\\KEEP.TXT", OpenMode::read);
  ASSERT_TRUE(r.ok());
  uint8_t buffer[8];
  EXPECT_EQ(dos.read(r.value, buffer).value, 4);
  dos.close(r.value);
  EXPECT_EQ(tm.read_file("KEEP.TXT"), "kept");
  EXPECT_FALSE(tm.exists("NEW.TXT"));

  tm.host_faults().clear();
  // The create that was refused above now succeeds on the same machine, so the refusal came from
  // the fault and not from the name.
  EXPECT_TRUE(dos.create("C:\\NEW.TXT").ok());
}

TEST(HostFaults, ShortReadsReachTheProgram) {
  TestMachine tm;
  tm.write_file("DATA.TXT", "abcdefghij");
  tm.host_faults().short_reads(3, tm.host_dir('C') + "/DATA.TXT");
  auto& dos = tm.machine().dos();
  auto h = dos.open("C:\\DATA.TXT", OpenMode::read);
  ASSERT_TRUE(h.ok());
  uint8_t buffer[16];
  // The buffer asks for 16 bytes and gets 3. After two such reads four of the ten bytes are still
  // unread, so a short count does not mean the end of the file.
  EXPECT_EQ(dos.read(h.value, buffer).value, 3);
  EXPECT_EQ(dos.read(h.value, buffer).value, 3);
  dos.close(h.value);
}

TEST(HostFaults, IoErrorsFromAnOffset) {
  TestMachine tm;
  tm.write_file("DATA.TXT", "abcdefghij");
  tm.host_faults().read_errors_from(4, tm.host_dir('C') + "/DATA.TXT");
  // Faults go by host path, so one can wait for a file that is yet to be created, and both can
  // stand at once.
  tm.host_faults().write_errors_from(5, tm.host_dir('C') + "/OUT.TXT");
  auto& dos = tm.machine().dos();

  auto in = dos.open("C:\\DATA.TXT", OpenMode::read);
  ASSERT_TRUE(in.ok());
  uint8_t buffer[16];
  EXPECT_EQ(dos.read(in.value, buffer).value, 4);  // the bytes before the fault
  // The first read stopped short at offset 4 without an error; only a call that starts at the
  // fault reports it. The writes to OUT.TXT follow the same pattern at offset 5.
  EXPECT_EQ(dos.read(in.value, buffer).error, err::ACCESS_DENIED);
  dos.close(in.value);

  auto out = dos.create("C:\\OUT.TXT");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(dos.write(out.value, bytes("1234567")).value, 5);
  EXPECT_EQ(dos.write(out.value, bytes("8")).error, err::ACCESS_DENIED);
  dos.close(out.value);
  EXPECT_EQ(tm.read_file("OUT.TXT"), "12345");
}

TEST(HostFaults, FailedOpensAndClosesAreReported) {
  TestMachine tm;
  tm.write_file("DATA.TXT", "x");
  auto& dos = tm.machine().dos();
  tm.host_faults().open_fails(std::errc::too_many_files_open, tm.host_dir('C') + "/DATA.TXT");
  // The program holds no other file here: the host's own shortage is passed on as the matching DOS
  // code.
  EXPECT_EQ(dos.open("C:\\DATA.TXT", OpenMode::read).error, err::TOO_MANY_OPEN_FILES);
  tm.host_faults().clear();

  tm.host_faults().close_fails(tm.host_dir('C'));
  auto h = dos.create("C:\\OUT.TXT");
  ASSERT_TRUE(h.ok());
  // Creating the file worked, so the result of close is the only sign of this failure.
  EXPECT_EQ(dos.close(h.value), err::ACCESS_DENIED);
}

TEST(HostFaults, TheStreamLibrarySeesAFullDiskAsAFailedWrite) {
  TestMachine tm;
  tm.host_faults().disk_full_after(3, tm.host_dir('C'));
  // The exit codes tell the outcomes apart: 1 if the file did not open, 2 if close claimed
  // success, 0 if it reported the failure. The result of write is not looked at, so close has to
  // remember it.
  ASSERT_EQ(tm.run([](pc::Process& p) {
    auto s = pc::Stream::open(p.machine().dos(), "C:\\OUT.TXT", "wb");
    if (!s) return 1;
    s->write("abcdef", 6);
    return s->close() == pc::Stream::END_OF_FILE ? 0 : 2;
  }),
            0);
  EXPECT_EQ(tm.read_file("OUT.TXT"), "abc");
}

TEST(HostFaults, CopyOntoAFullDiskSaysSoAndLeavesNoPart) {
  TestMachine tm;
  tm.write_file("BIG.TXT", std::string(10000, 'x'));
  // Less than half of the 10000 bytes fit, so COPY fails after it has begun writing; the part
  // already written has to be removed and the source left alone.
  tm.host_faults().disk_full_after(4096, tm.host_dir('C'));
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", " /c COPY BIG.TXT OUT.TXT"), 1);
  EXPECT_NE(tm.out().find("Insufficient disk space"), std::string::npos) << tm.out();
  EXPECT_FALSE(tm.exists("OUT.TXT"));
  EXPECT_EQ(tm.read_file("BIG.TXT").size(), 10000u);
}

TEST(HostFaults, TypeOfAnUnreadableFileStopsWhereTheDiskFailed) {
  TestMachine tm;
  tm.write_file("BAD.TXT", "readable part|lost part");
  // "readable part" is 13 characters long, so the fault begins at the bar. The text before it must
  // still be shown, with the message on a line of its own.
  tm.host_faults().read_errors_from(13, tm.host_dir('C') + "/BAD.TXT");
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", " /c TYPE BAD.TXT"), 1);
  EXPECT_EQ(tm.out(), "readable part\r\nRead fault error reading drive C\r\n");
}

TEST(HostFaults, CopyOfAnUnreadableFileIsAReadFaultNotAFullDisk) {
  TestMachine tm;
  tm.write_file("BAD.TXT", std::string(9000, 'x'));
  tm.host_faults().read_errors_from(5000, tm.host_dir('C') + "/BAD.TXT");
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", " /c COPY BAD.TXT OUT.TXT"), 1);
  EXPECT_NE(tm.out().find("Read fault error reading drive C"), std::string::npos) << tm.out();
  // A failed read also leaves the target shorter than the source. COPY must not take that for lack
  // of room and blame the wrong cause.
  EXPECT_EQ(tm.out().find("Insufficient disk space"), std::string::npos) << tm.out();
  EXPECT_FALSE(tm.exists("OUT.TXT"));
}

TEST(HostFaults, CopyThatCannotWriteOrCloseSaysSo) {
  TestMachine tm;
  tm.write_file("A.TXT", "alpha");
  // Offset 0 makes the very first byte fail, though the target itself can be created.
  tm.host_faults().write_errors_from(0, tm.host_dir('C') + "/OUT.TXT");
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", " /c COPY A.TXT OUT.TXT"), 1);
  EXPECT_NE(tm.out().find("Write fault error writing drive C"), std::string::npos) << tm.out();
  EXPECT_FALSE(tm.exists("OUT.TXT"));

  tm.host_faults().clear();
  // Without this the message from the first COPY would still be in the output and satisfy the
  // check on the second.
  tm.clear_output();
  // Now the writes go through and only the close fails; COPY must treat that as a write fault as
  // well and remove the target.
  tm.host_faults().close_fails(tm.host_dir('C') + "/OUT.TXT");
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", " /c COPY A.TXT OUT.TXT"), 1);
  EXPECT_NE(tm.out().find("Write fault error writing drive C"), std::string::npos) << tm.out();
  EXPECT_FALSE(tm.exists("OUT.TXT"));
}

// The host copy moves the rest of a file from its position and leaves both
// positions after the bytes copied; the fault-injecting file system hands it
// below only while no fault applies, else leaves it to reads and writes.
TEST(HostFaults, AHostCopyGoesBelowOnlyWithoutFaults) {
  TestMachine tm;
  const std::string dir = tm.host_dir('C');
  // The odd 17 bytes leave a partial block at the end, whatever power of two a copy works in.
  std::string data(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, which divides no power of two, so a block that is lost,
  // doubled or misplaced shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
  tm.write_file("SRC.BIN", data);
  pc::FaultyFiles& files = tm.host_faults();
  // Opens through the fault-injecting layer directly, without DOS. A target is truncated, so each
  // case starts with an empty one. The check is an EXPECT because an ASSERT cannot be used where a
  // value is returned.
  const auto open = [&](const std::string& name, bool write) {
    std::unique_ptr<pc::HostFile> file;
    pc::HostOpenMode mode;
    if (write) {
      mode.access = pc::HostAccess::read_write;
      mode.create = true;
      mode.truncate = true;
    }
    EXPECT_EQ(files.open(dir + "/" + name, mode, file), pc::HOST_OK) << name;
    return file;
  };
  struct Case {
    const char* name;
    std::function<void()> fault;
    // Whether the copy is expected to be handed below; false means the caller has to do it with
    // reads and writes.
    bool done;
  };
  const std::vector<Case> cases = {
      {"no fault", [] {}, true},
      {"a full disk", [&] { files.disk_full_after(1000, dir); }, false},
      {"short reads of the source", [&] { files.short_reads(10, dir + "/SRC.BIN"); }, false},
      {"a failing close of the target", [&] { files.close_fails(dir + "/DST.BIN"); }, false},
      {"a fault elsewhere", [&] { files.read_only(dir + "/OTHER"); }, true},
  };
  for (const Case& c : cases) {
    // Faults of the previous case must go before the files are opened, and the new one is set only
    // after the seek, so that it meets the copy alone.
    files.clear();
    auto source = open("SRC.BIN", false);
    auto target = open("DST.BIN", true);
    uint64_t at = 0;
    // Starting at 5 shows that the copy begins at the source's position and not at the start of
    // the file.
    ASSERT_EQ(source->seek(5, pc::HostSeek::start, at), pc::HOST_OK);
    c.fault();
    const uint64_t written_before = files.bytes_written();
    const pc::HostCopy copy = files.copy_data(*source, *target);
    EXPECT_EQ(copy.done, c.done) << c.name;
    if (!copy.done) {
      // A copy that is declined has moved nothing, so the caller can start its own loop without
      // skipping or repeating bytes.
      EXPECT_EQ(copy.copied, 0u) << c.name;
      continue;
    }
    EXPECT_EQ(copy.copied, data.size() - 5) << c.name;
    // Compared as a difference, so whatever earlier cases left in the counter does not matter.
    EXPECT_EQ(files.bytes_written(), written_before + copy.copied) << "the copy takes room";
    EXPECT_EQ(copy.read_error, pc::HOST_OK) << c.name;
    EXPECT_EQ(copy.write_error, pc::HOST_OK) << c.name;
    // Had the position stayed at 0, the mark would overwrite the first copied byte instead of
    // following the last, and the comparison below would fail.
    ASSERT_EQ(target->write("!", 1).count, 1u) << "the target's position is after the copy";
    char byte = 0;
    EXPECT_EQ(source->read(&byte, 1).count, 0u) << "the source's position is at its end";
    ASSERT_EQ(target->close(), pc::HOST_OK);
    EXPECT_EQ(tm.read_file("DST.BIN"), data.substr(5) + "!") << c.name;
  }
}

}  // namespace

namespace {

// A program that writes a file beside, renames it over another and removes
// a third: six calls that change the disk (create, two writes, close,
// rename, remove).
int six_changes(pc::Process& p) {
  pc::Dos& dos = p.machine().dos();
  auto h = dos.create("C:\\NEW.$$$");
  if (!h.ok()) return 1;
  dos.write(h.value, bytes("new "));
  dos.write(h.value, bytes("text"));
  if (dos.close(h.value) != 0) return 2;
  if (dos.rename_over("C:\\NEW.$$$", "C:\\A.TXT") != 0) return 3;
  if (dos.remove("C:\\OLD.TXT") != 0) return 4;
  return 0;
}

}  // namespace

// Stopped dead at a change, the disk takes nothing more: that change does
// not happen, nor does any the program tries after it, and the program
// meets the failures. Counting without a stop tells the stop points of a
// run.
TEST(HostFaults, AStopAtTheNthChangeEndsTheMachineThere) {
  const struct {
    uint64_t stop_at;
    const char* a_txt;  // A.TXT afterwards
    bool new_left;      // NEW.$$$ afterwards
    bool old_left;
    const char* new_bytes;
  } cases[] = {
      {1, "old", false, true, ""},        {2, "old", true, true, ""},
      {3, "old", true, true, "new "},     {4, "old", true, true, "new text"},
      {5, "old", true, true, "new text"}, {6, "new text", false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop_at);
    TestMachine tm;
    tm.write_file("A.TXT", "old");
    tm.write_file("OLD.TXT", "x");
    tm.host_faults().stop_at_change(c.stop_at);
    EXPECT_NE(tm.run(six_changes), 0);
    EXPECT_TRUE(tm.host_faults().stopped());
    EXPECT_EQ(tm.host_faults().changes(), c.stop_at);
    tm.host_faults().clear();
    EXPECT_EQ(tm.read_file("A.TXT"), c.a_txt);
    EXPECT_EQ(tm.exists("NEW.$$$"), c.new_left);
    if (c.new_left) {
      EXPECT_EQ(tm.read_file("NEW.$$$"), c.new_bytes);
    }
    EXPECT_EQ(tm.exists("OLD.TXT"), c.old_left);
    tm.reboot();
    EXPECT_EQ(tm.run(six_changes), 0) << "the machine after it works as before";
  }

  TestMachine counted;
  counted.write_file("A.TXT", "old");
  counted.write_file("OLD.TXT", "x");
  counted.host_faults().stop_at_change(0);
  EXPECT_EQ(counted.run(six_changes), 0);
  EXPECT_EQ(counted.host_faults().changes(), 6u);
  EXPECT_FALSE(counted.host_faults().stopped());
}

// Renaming over a name replaces the file there in one step, read-only or
// not; a directory there, or a missing source, is refused; a free name is
// a plain rename.
TEST(HostFaults, RenameOverReplacesAFileInOneStep) {
  TestMachine tm;
  tm.write_file("NEW.TXT", "new");
  tm.write_file("OLD.TXT", "old");
  tm.write_file("LOCKED.TXT", "locked");
  tm.make_dir("SUB");
  auto& dos = tm.machine().dos();
  ASSERT_EQ(dos.set_attributes("LOCKED.TXT", pc::attr::READ_ONLY), 0);
  EXPECT_EQ(dos.rename("NEW.TXT", "OLD.TXT"), err::ACCESS_DENIED) << "a plain rename does not";
  EXPECT_EQ(dos.rename_over("NEW.TXT", "OLD.TXT"), 0);
  EXPECT_EQ(tm.read_file("OLD.TXT"), "new");
  EXPECT_FALSE(tm.exists("NEW.TXT"));
  EXPECT_EQ(dos.rename_over("OLD.TXT", "LOCKED.TXT"), 0);
  EXPECT_EQ(tm.read_file("LOCKED.TXT"), "new");
  EXPECT_EQ(dos.rename_over("LOCKED.TXT", "SUB"), err::ACCESS_DENIED);
  EXPECT_EQ(dos.rename_over("NONE.TXT", "OTHER.TXT"), err::FILE_NOT_FOUND);
  EXPECT_EQ(dos.rename_over("LOCKED.TXT", "FREE.TXT"), 0);
  EXPECT_EQ(tm.read_file("FREE.TXT"), "new");
  EXPECT_EQ(dos.rename_over("FREE.TXT", "Q:\\FREE.TXT"), err::NOT_SAME_DEVICE);
}
