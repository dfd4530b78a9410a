// QIVOHZ.DAT's layout: the 9-bit packing, polyphone entries, the record
// mark, the syllable text regions, the header check against the length.
#include "formats/qivohz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats {
namespace {

// Each number is checked first on the raw bytes and then through the reader, so an error that
// writer and reader share would still show.
TEST(QivohzLayoutTest, SyllableNumbersPackNineBitsMostSignificantFirst) {
  std::vector<uint8_t> table(9, 0);
  // Number 0 takes the first nine bits: 0x1FF fills byte 0 and the top bit of byte 1, hence 0xFF
  // and 0x80.
  write_syllable_number(table, 0, 0x1FF);
  EXPECT_EQ(table[0], 0xFF);
  EXPECT_EQ(table[1], 0x80);
  // Number 7 starts at bit 63, so its top bit is the lowest bit of byte 7 and its other eight bits
  // are byte 8. 0x101 gives 0x01 in both.
  write_syllable_number(table, 7, 0x101);  // bits 63-71: the last byte's end
  EXPECT_EQ(table[7], 0x01);
  EXPECT_EQ(table[8], 0x01);
  // All eight are written before any is read back, so a write that spilled into a neighbour shows
  // up. The 0 between 0x1FF and 3 is the most telling place for it.
  const int numbers[] = {0x1FF, 0, 3, 407, 256, 511, 1, 0x101};
  for (int i = 0; i < 8; ++i) write_syllable_number(table, i, numbers[i]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(read_syllable_number(table, i), numbers[i]) << i;
  // Eight numbers of nine bits are 72 bits, exactly the nine bytes, so number 8 would start just
  // past the end.
  EXPECT_EQ(read_syllable_number(table, 8), -1) << "not inside the table";
  // Eight bytes still hold bit 63, the first bit of number 7, but not the other eight. A number
  // that is only partly inside counts as missing.
  EXPECT_EQ(read_syllable_number(std::span(table).first(8), 7), -1);
  EXPECT_EQ(read_syllable_number(table, -1), -1);
}

TEST(QivohzLayoutTest, PolyphoneEntriesCarryTheNinthBitInTheWord) {
  // 0x7FFF with 511 sets all 15 bits of the index and all 9 of the syllable. 255 and 256 lie on
  // either side of the ninth bit.
  const PolyphoneEntry entries[] = {{0, 0}, {6767, 407}, {0x7FFF, 511}, {1, 256}, {2, 255}};
  for (const PolyphoneEntry& e : entries) {
    const auto bytes = encode_polyphone(e);
    const PolyphoneEntry back = decode_polyphone(bytes);
    EXPECT_EQ(back.char_index, e.char_index);
    EXPECT_EQ(back.syllable, e.syllable);
    // The index leaves the top bit of its word free, and that bit lies in bytes[1] because the low
    // byte comes first. Syllable 407 = 256 + 151 sets it, 255 does not.
    EXPECT_EQ((bytes[1] & 0x80) != 0, e.syllable >= 256);
  }
}

TEST(QivohzLayoutTest, RecordsKeepTheirCodesAndMark) {
  // Double-byte codes, ASCII and blanks are tried with the mark on and off, since the mark must
  // come back without altering the four code bytes around it.
  const struct {
    std::string first;
    std::string second;
    bool marked;
  } cases[] = {
      {"\xE3\xDF", "\xB9\xA4", true},
      {"\xE3\xDF", "\xB9\xA4", false},
      {"0A", "\xB9\xA4", true},
      {"0A", "ZZ", false},
      {"  ", "  ", false},
      {"  ", "\xB9\xA4", true},
  };
  for (const auto& c : cases) {
    const auto stored = encode_record(c.first, c.second, c.marked);
    const DecodedRecord record = decode_record(stored);
    EXPECT_EQ(record.marked, c.marked) << c.first;
    // The decoded record is four bytes: two for the first code, then two for the second.
    EXPECT_EQ(std::string(record.bytes.begin(), record.bytes.begin() + 2), c.first);
    EXPECT_EQ(std::string(record.bytes.begin() + 2, record.bytes.end()), c.second);
  }
}

TEST(QivohzLayoutTest, SyllableTextRegions) {
  SyllableStrings strings;
  strings.zero_initial = {"aaa", "agang"};
  strings.initials = {"vzh", "ich", "ush"};
  strings.finals = {"rang", "1u"};
  const auto block = encode_syllable_text(strings);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->size(), static_cast<size_t>(SYLLABLE_TEXT_SIZE));
  // Strings in a region are stored one after another, each ended by its NUL, so the first initial
  // stands right at INITIAL_REGION.
  EXPECT_EQ(std::string(block->begin() + INITIAL_REGION, block->begin() + INITIAL_REGION + 4),
            std::string("vzh\0", 4));
  const SyllableStrings back = parse_syllable_text(*block);
  EXPECT_EQ(back.zero_initial[1], "agang");
  // Only two strings were given; the rest of the array stays empty and must be read back as empty.
  EXPECT_EQ(back.zero_initial[2], "");
  EXPECT_EQ(back.initials[2], "ush");
  EXPECT_EQ(back.finals[1], "1u");

  SyllableStrings too_long = strings;
  too_long.zero_initial.fill("abcd");  // 12 x 5 bytes: more than 56
  EXPECT_FALSE(encode_syllable_text(too_long));
  // A region without NULs: its strings stop at the region's end.
  std::vector<uint8_t> unended(SYLLABLE_TEXT_SIZE, 'x');
  // With no NUL anywhere, the first string of a region takes the whole region and nothing is left
  // for the second, so finals[1] is empty.
  const SyllableStrings cut = parse_syllable_text(unended);
  EXPECT_EQ(cut.zero_initial[0].size(), static_cast<size_t>(INITIAL_REGION));
  EXPECT_EQ(cut.initials[0].size(), static_cast<size_t>(FINAL_REGION - INITIAL_REGION));
  EXPECT_EQ(cut.finals[1], "");
  // A block cut to ten bytes ends its first string at the tenth byte; the parser must keep to the
  // span and not only to the region's limit.
  EXPECT_EQ(parse_syllable_text(std::span(unended).first(10)).zero_initial[0], "xxxxxxxxxx");
}

// A small content that the encoder accepts: a reading for each character and two records beyond
// the characters, which are counted as pseudo components. The refusal tests below each spoil one
// member of it.
QivohzContent small_content() {
  QivohzContent content;
  content.strings.zero_initial[0] = "aaa";
  content.syllables[0] = "pp";
  content.readings.assign(HZ_CHARACTER_COUNT, 0);
  content.records.assign(HZ_CHARACTER_COUNT + 2, {});
  // 300 is above 255, so this entry needs the ninth bit too.
  content.polyphones = {{5, 300}};
  content.variants = {{"\xE3\xDF", "\xCB\xAE"}};
  return content;
}

TEST(QivohzLayoutTest, AnEncodedFilePassesItsOwnCheck) {
  std::string error;
  const auto file = encode_qivohz(small_content(), error);
  ASSERT_TRUE(file) << error;
  // The length is passed apart from the bytes, so the check can be asked about a length that does
  // not match the header, as the last line does with one byte less.
  const auto layout = check_qivohz_header(*file, static_cast<uint32_t>(file->size()), error);
  ASSERT_TRUE(layout) << error;
  EXPECT_EQ(layout->reading_count(), HZ_CHARACTER_COUNT);
  EXPECT_EQ(layout->polyphone_count(), 1);
  EXPECT_EQ(layout->pseudo_component_count(), 2);
  EXPECT_EQ(layout->variant_pair_count(), 1);
  EXPECT_EQ(layout->variants_end, file->size());
  EXPECT_FALSE(check_qivohz_header(*file, static_cast<uint32_t>(file->size() - 1), error));
}

TEST(QivohzLayoutTest, ContentThatDoesNotFitIsRefused) {
  std::string error;
  QivohzContent wide = small_content();
  // 511 is the largest value nine bits hold; 512 would lose its top bit when packed.
  wide.readings[3] = 512;
  EXPECT_FALSE(encode_qivohz(wide, error));
  QivohzContent few = small_content();
  // 100 records do not cover the characters, which come before the pseudo components in the list.
  few.records.resize(100);
  EXPECT_FALSE(encode_qivohz(few, error));
  QivohzContent many = small_content();
  many.records.resize(HZ_CHARACTER_COUNT + PSEUDO_NAME_LIMIT + 1);
  EXPECT_FALSE(encode_qivohz(many, error)) << "names are two base-36 digits";
  QivohzContent long_list = small_content();
  long_list.polyphones.assign(10000, {1, 1});
  EXPECT_FALSE(encode_qivohz(long_list, error)) << "past 16-bit offsets";
}

TEST(QivohzLayoutTest, OnlySeventySevenVariantPairsAreRead) {
  // The count depends on just the two offsets set here, so the layout is built by hand without a
  // file.
  QivohzLayout layout;
  layout.variants = 1000;
  // There is room for 100 pairs, yet the count stops at 77.
  layout.variants_end = 1000 + 100 * VARIANT_PAIR_SIZE;
  EXPECT_EQ(layout.variant_pair_count(), 77);
  // Seven bytes hold one pair, and the bytes left over do not count as a second.
  layout.variants_end = 1000 + 7;
  EXPECT_EQ(layout.variant_pair_count(), 1) << "whole pairs only";
}

}  // namespace
}  // namespace formats
