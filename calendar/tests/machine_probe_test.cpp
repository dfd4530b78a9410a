// The probes of QIVOINFO's machine screens on their own: the processor class
// from what the flags do, the ATA texts, the ROM text runs, drive sizes.
#include "calendar/machine_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/bios/processor.h"
#include "pc/machine/charset.h"
#include "tests/harness/harness.h"

namespace calendar {
namespace {

using pc::Coprocessor;
using pc::CpuGeneration;

// The CPUID leaves keep the defaults of ProcessorModel; a test that needs their contents fills
// them in afterwards.
pc::ProcessorModel model(CpuGeneration generation, Coprocessor coprocessor, bool cpuid = false) {
  pc::ProcessorModel m;
  m.generation = generation;
  m.coprocessor = coprocessor;
  m.has_cpuid = cpuid;
  return m;
}

struct ProcessorCase {
  const char* name;
  pc::ProcessorModel model;
  CpuClass cpu_class;
  bool coprocessor;
  bool coprocessor_387;
};

// coprocessor_387 is expected just for an 80386 with an 80387. The 80486 DX row has i80387 in its
// model too, yet expects false, so the field does not simply repeat the model.
TEST(ProbeProcessor, ClassAndCoprocessorFromWhatTheFlagsDo) {
  const ProcessorCase cases[] = {
      {"8086 alone", model(CpuGeneration::i8086, Coprocessor::none), CPU_8086, false, false},
      {"8086 with 8087", model(CpuGeneration::i8086, Coprocessor::i8087), CPU_8086, true, false},
      {"80286 with 80287", model(CpuGeneration::i80286, Coprocessor::i80287), CPU_80286, true,
       false},
      {"80386 alone", model(CpuGeneration::i80386, Coprocessor::none), CPU_80386, false, false},
      {"80386 with 80287", model(CpuGeneration::i80386, Coprocessor::i80287), CPU_80386, true,
       false},
      {"80386 with 80387", model(CpuGeneration::i80386, Coprocessor::i80387), CPU_80386, true,
       true},
      {"80486 SX", model(CpuGeneration::i80486, Coprocessor::none), CPU_80486, false, false},
      {"80486 DX", model(CpuGeneration::i80486, Coprocessor::i80387), CPU_80486, true, false},
      {"80486 with CPUID", model(CpuGeneration::i80486, Coprocessor::i80387, true),
       CPU_80486 | CPU_HAS_CPUID, true, false},
      // The identification instruction means nothing on a processor whose ID
      // bit cannot change.
      {"80386 claiming CPUID", model(CpuGeneration::i80386, Coprocessor::none, true), CPU_80386,
       false, false},
  };
  for (const ProcessorCase& c : cases) {
    const ProcessorReport r = probe_processor(pc::Processor(c.model));
    EXPECT_EQ(r.cpu_class, c.cpu_class) << c.name;
    EXPECT_EQ(r.coprocessor, c.coprocessor) << c.name;
    EXPECT_EQ(r.coprocessor_387, c.coprocessor_387) << c.name;
  }
}

TEST(ProbeProcessor, VendorTextIsEbxEdxEcxOfLeafZero) {
  pc::ProcessorModel m = model(CpuGeneration::i80486, Coprocessor::i80387, true);
  // The words stand in the order EAX, EBX, ECX, EDX, and each holds its characters low byte first:
  // 0x756E6547 is "Genu". Joined as EBX, EDX, ECX they read "Genu", "ineI", "ntel". EAX of this
  // leaf is the highest leaf.
  m.cpuid[0] = {0x0D, 0x756E6547, 0x6C65746E, 0x49656E69};  // "GenuineIntel"
  // EAX of leaf 1 is expected back as the signature and EDX as the features.
  m.cpuid[1] = {0x000306A9, 0, 0, 0xBFEBFBFF};
  const ProcessorReport r = probe_processor(pc::Processor(m));
  // Built from pointer and size, so the vendor field needs no zero byte at its end.
  EXPECT_EQ(std::string(r.vendor.data(), r.vendor.size()), "GenuineIntel");
  EXPECT_EQ(r.highest_leaf, 0x0Du);
  EXPECT_EQ(r.signature, 0x000306A9u);
  EXPECT_EQ(r.features, 0xBFEBFBFFu);
}

// Identification words holding `text` from `first` on, two characters a
// word with the first in the high byte, as a drive sends them.
void put_text(AtaWords& w, int first, const std::string& text) {
  // "QI" becomes 0x5149. The last character of an odd text is left out, so callers pad to an even
  // length.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    w[first + i / 2] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) << 8 |
                                                  static_cast<std::uint8_t>(text[i + 1]));
}

TEST(AtaText, SwapsEachWordBlanksUnprintablesAndDropsLeadingBlanks) {
  AtaWords w{};
  put_text(w, 10, "    QIVO1234\x01\x7F  ");
  // Of the 16 characters the four leading blanks go, while \x01 and \x7F turn into blanks and stay
  // with the two after them. Trailing blanks are therefore part of the result.
  EXPECT_EQ(ata_text(w, 10, 8), "QIVO1234    ");
  put_text(w, 27, "ST3120026A");
  // The last argument counts words, so 5 covers ten characters.
  EXPECT_EQ(ata_text(w, 27, 5), "ST3120026A");
  // A drive that sends its model low byte first reads with every pair swapped.
  w[27] = 0x5453;  // "ST" as the drive sends it
  EXPECT_EQ(ata_text(w, 27, 1), "TS");
}

TEST(DiskIdentity, FieldsFromTheWordsAndNoNameForAnEmptyModel) {
  AtaWords w{};
  w[1] = 1024;
  w[3] = 16;
  w[6] = 63;
  w[21] = 256;
  w[22] = 4;
  put_text(w, 23, "1.0     ");
  const DiskIdentity d = disk_identity_from(w);
  // The model words are zero, which leaves nothing once blanks are dropped, and the name takes its
  // place. An empty serial number stays empty.
  EXPECT_EQ(d.model, "No name");
  EXPECT_EQ(d.firmware, "1.0     ");
  EXPECT_EQ(d.serial, "");
  // Word 21 counts sectors of 512 bytes, so 256 of them are 128 KB.
  EXPECT_EQ(d.buffer_kb, 128u);
  EXPECT_EQ(d.ecc_bytes, 4u);
  // (1024 - 1) x 16 x 63 x 8 / 15625
  EXPECT_EQ(d.capacity_mb, 527u);
  // The cylinder count is given in full; the one cylinder less applies to the capacity alone.
  EXPECT_EQ(d.cylinders, 1024u);

  w.fill(0);
  // A model made of blanks must be treated like one made of zeros.
  for (int i = 27; i <= 46; ++i) w[i] = 0x2020;
  EXPECT_EQ(disk_identity_from(w).model, "No name");
  // With 0 cylinders the "minus one" of the capacity must not wrap round to a huge number.
  EXPECT_EQ(disk_identity_from(w).capacity_mb, 0u);
}

struct RomCase {
  const char* name;
  std::string area;
  std::string text;
};

TEST(RomText, RunsOfEightPrintablesJoinedByOneBlank) {
  // A string with an explicit length, since a zero byte inside a plain literal would end it when
  // it is turned into a std::string.
  const std::string Z(1, '\0');
  // A run needs 8 characters, with two exceptions: one that starts at the first byte needs 7, and
  // one still open when the area ends is kept at any length, like the "xy" in the fifth row.
  const RomCase cases[] = {
      {"nothing printable", std::string(512, '\0'), ""},
      {"short runs dropped", Z + "abc" + Z + "1234567" + Z + "ABCDEFGH" + Z + "xy" + Z, "ABCDEFGH"},
      {"the first run counts from 7", "1234567" + Z + "ABCDEFGH" + Z, "1234567 ABCDEFGH"},
      {"the first run needs 7", "123456" + Z + "ABCDEFGH" + Z, "ABCDEFGH"},
      {"a run open at the end stays", Z + "ABCDEFGH" + Z + "xy", "ABCDEFGH xy"},
      {"leading blanks removed", Z + "   Award BIOS" + Z, "Award BIOS"},
      {"bytes above 126 end a run", Z + "ABCDEFGH\x80IJKLMNOPQ" + Z, "ABCDEFGH IJKLMNOPQ"},
  };
  for (const RomCase& c : cases) EXPECT_EQ(rom_text(c.area), c.text) << c.name;
}

TEST(RomText, LinesOf62Then66AtMostFive) {
  // An empty text still gives one line, which takes up a row on the BIOS screen.
  EXPECT_EQ(rom_text_lines(""), std::vector<std::string>{""});
  const std::string text(400, 'x');
  const std::vector<std::string> lines = rom_text_lines(text);
  // Five lines hold 62 + 4 x 66 = 326 characters, so the last 74 of the 400 are dropped.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].size(), 62u);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(lines[i].size(), 66u);
  EXPECT_EQ(rom_text_lines(std::string(63, 'y')).size(), 2u);
}

TEST(ClusterBytes, ThousandsUpTo9999ThenMillions) {
  // 64 sectors of 512 bytes a cluster: 32.768 thousands of bytes.
  EXPECT_EQ(cluster_bytes_text(0, 64), "0" + pc::gb("千"));
  // 305 x 32.768 is 9994.24, and the fraction is cut off. One cluster more gives 10027, above
  // 9999, and so reads 10 millions.
  EXPECT_EQ(cluster_bytes_text(305, 64), "9994" + pc::gb("千"));
  EXPECT_EQ(cluster_bytes_text(306, 64), "10" + pc::gb("兆"));
  EXPECT_EQ(cluster_bytes_text(65535, 64), "2147" + pc::gb("兆"));
}

// The ATA ports of a machine: a fixed drive answers identification, a port
// range nobody answers gives "no such disk" without hanging.
TEST(AtaIdentification, FixedDrivesAnswerAndAbsentOnesFloat) {
  qivo_test::TestMachine tm;
  AtaWords w{};
  // ASSERT, because without an accepted answer the checks below would read words that no drive has
  // filled.
  ASSERT_EQ(read_ata_identification(tm.machine(), 0, w), ATA_ACCEPTED);
  const DiskIdentity d = disk_identity_from(w);
  // Only the fixed start is compared, since the name goes on with the host directory, which
  // differs between machines.
  EXPECT_EQ(d.model.substr(0, 8), "QIVO C: ");
  EXPECT_EQ(d.heads, 16u);
  EXPECT_EQ(d.sectors, 63u);
  EXPECT_EQ(read_ata_identification(tm.machine(), 1, w), ATA_NO_DISK);
  EXPECT_EQ(read_ata_identification(tm.machine(), 2, w), ATA_NO_DISK);
}

TEST(AtaIdentification, AVanishedDirectoryFailsTheCommand) {
  qivo_test::TestMachine tm;
  tm.machine();
  // The directory goes after the machine has been asked for, so the drive loses it while in use.
  std::filesystem::remove_all(tm.host_dir('C'));
  AtaWords w{};
  // The drive still answers but cannot carry out the command, which is a different result from
  // ATA_NO_DISK. The BIOS side gives no geometry at all.
  EXPECT_EQ(read_ata_identification(tm.machine(), 0, w), ATA_COMMAND_FAILED);
  EXPECT_FALSE(bios_disk_geometry(tm.machine(), 0).has_value());
}

}  // namespace
}  // namespace calendar
