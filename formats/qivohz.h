// QIVOHZ.DAT, the character maker's data file: the pinyin syllables of every
// GB2312 character (a 9-bit syllable number per character, extra readings in
// a polyphone table), a two-component decomposition per character and per
// pseudo-component, and pairs of components that stand for the same shape.
//
// All numbers are little-endian; every block is found through a 16-bit
// offset in the 32-byte header, so the file is at most 64 KiB.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

inline constexpr const char* QIVOHZ_FILE_NAME = "QIVOHZ.DAT";

inline constexpr int QIVOHZ_HEADER_SIZE = 32;
inline constexpr int QIVOHZ_HEADER_WORDS = 16;
// Header words that name blocks; the others are unused (written as 0).
inline constexpr int HEADER_SYLLABLE_TEXT = 0;
inline constexpr int HEADER_UNUSED_BLOCK = 3;
inline constexpr int HEADER_UNUSED_COPY = 6;  // never read
inline constexpr int HEADER_SYLLABLE_TABLE = 9;
inline constexpr int HEADER_READINGS = 10;
inline constexpr int HEADER_POLYPHONES = 11;
inline constexpr int HEADER_RECORDS = 12;
inline constexpr int HEADER_VARIANTS = 13;
inline constexpr int HEADER_VARIANTS_END = 14;

// The syllable text block: three regions of NUL-ended strings.
inline constexpr int SYLLABLE_TEXT_SIZE = 203;
inline constexpr int ZERO_INITIAL_REGION = 0;  // 12 strings: two code letters, then pinyin
inline constexpr int INITIAL_REGION = 56;      // 3 strings: a code letter, then zh/ch/sh
inline constexpr int FINAL_REGION = 68;        // 31 strings: a code letter, then a final
inline constexpr int ZERO_INITIAL_COUNT = 12;
inline constexpr int INITIAL_COUNT = 3;
inline constexpr int FINAL_COUNT = 31;

// The block that is read and never used: 24, 3 and 31 bytes.
inline constexpr int UNUSED_BLOCK_SIZE = 58;

inline constexpr int SYLLABLE_COUNT = 408;
inline constexpr int SYLLABLE_TABLE_SIZE = SYLLABLE_COUNT * 2;
inline constexpr int SYLLABLE_NUMBER_BITS = 9;
inline constexpr int SYLLABLE_NUMBER_LIMIT = 1 << SYLLABLE_NUMBER_BITS;

inline constexpr int HZ_CHARACTER_COUNT = 6768;  // rows 0xB0 to 0xF7, 94 each
inline constexpr int POLYPHONE_ENTRY_SIZE = 3;
inline constexpr int RECORD_SIZE = 4;
inline constexpr int VARIANT_PAIR_SIZE = 4;
inline constexpr int VARIANT_READ_LIMIT = 310;  // bytes: 77 whole pairs
inline constexpr int VARIANT_PAIR_LIMIT = VARIANT_READ_LIMIT / VARIANT_PAIR_SIZE;
// Pseudo-component names are two base-36 digits.
inline constexpr int PSEUDO_NAME_LIMIT = 36 * 36;

// Where the blocks the lookups read lie, from a checked header.
struct QivohzLayout {
  uint16_t syllable_text = 0;
  uint16_t unused_block = 0;
  uint16_t syllable_table = 0;
  uint16_t readings = 0;
  uint16_t polyphones = 0;
  uint16_t records = 0;
  uint16_t variants = 0;
  uint16_t variants_end = 0;

  int reading_count() const { return (polyphones - readings) * 8 / SYLLABLE_NUMBER_BITS; }
  int polyphone_count() const { return (records - polyphones) / POLYPHONE_ENTRY_SIZE; }
  int record_count() const { return (variants - records) / RECORD_SIZE; }
  int pseudo_component_count() const { return record_count() - HZ_CHARACTER_COUNT; }
  // Pairs the program reads: whole pairs, at most VARIANT_PAIR_LIMIT.
  int variant_pair_count() const;
};

// Checks the 32 header bytes against the file's length: every block the
// lookups read lies inside the file and after the one before it, the
// reading table holds an entry for every character and there is a record
// for every character. Nothing, and `error` says why, otherwise.
std::optional<QivohzLayout> check_qivohz_header(std::span<const uint8_t> header, uint32_t file_size,
                                                std::string& error);

// The strings of the syllable text block, each as it stands (code letters,
// then pinyin text), without its NUL. A region with fewer strings than its
// count leaves the rest empty; a string running to the region's end stops
// there.
struct SyllableStrings {
  std::array<std::string, ZERO_INITIAL_COUNT> zero_initial;
  std::array<std::string, INITIAL_COUNT> initials;
  std::array<std::string, FINAL_COUNT> finals;
};
SyllableStrings parse_syllable_text(std::span<const uint8_t> block);
// The 203 bytes of the block; nothing when a region's strings do not fit.
std::optional<std::vector<uint8_t>> encode_syllable_text(const SyllableStrings& strings);

// The 9-bit number of entry `index` of a packed reading table (most
// significant bit first); -1 when the entry is not wholly inside `table`.
int read_syllable_number(std::span<const uint8_t> table, int index);
void write_syllable_number(std::span<uint8_t> table, int index, int number);

struct PolyphoneEntry {
  int char_index = 0;  // 15 bits
  int syllable = 0;    // 9 bits
};
PolyphoneEntry decode_polyphone(std::span<const uint8_t, POLYPHONE_ENTRY_SIZE> bytes);
std::array<uint8_t, POLYPHONE_ENTRY_SIZE> encode_polyphone(PolyphoneEntry entry);

// A record's two component codes as stored. A record is marked when bit 7
// of its first two bytes differ; reading a marked record inverts bit 7 of
// bytes 1 and 3.
struct DecodedRecord {
  std::array<uint8_t, RECORD_SIZE> bytes{};
  bool marked = false;
};
DecodedRecord decode_record(std::span<const uint8_t, RECORD_SIZE> stored);
// The stored form of two components; `marked` records come back marked
// (any two codes), unmarked ones only when their first code's two bytes
// agree in bit 7 (two blanks, a character, a name).
std::array<uint8_t, RECORD_SIZE> encode_record(std::string_view first, std::string_view second,
                                               bool marked);

// The whole content of a file, for the builder and for test fixtures.
struct QivohzRecord {
  std::string first = "  ";
  std::string second = "  ";
  bool marked = false;
};
struct QivohzContent {
  SyllableStrings strings;
  std::array<std::string, SYLLABLE_COUNT> syllables;  // two-letter codes; empty = zeros
  std::vector<int> readings;                          // one syllable number per character
  std::vector<PolyphoneEntry> polyphones;
  std::vector<QivohzRecord> records;  // the characters', then the pseudo-components'
  std::vector<std::pair<std::string, std::string>> variants;
};
// The file's bytes; nothing, and `error` says why, when the content does
// not fit the layout (a string region overflows, more than 64 KiB, a
// syllable number or character index out of range, fewer records than
// characters).
std::optional<std::vector<uint8_t>> encode_qivohz(const QivohzContent& content, std::string& error);

}  // namespace formats
