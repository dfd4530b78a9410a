/*
 * Converts between the bytes of the data file and its parts, in both directions. For reading,
 * check_qivohz_header comes first: the offsets it returns say where the blocks lie that the parse,
 * read and decode functions then take piece by piece. For writing, encode_qivohz appends the
 * blocks in file order, notes where each one starts, and fills in the header last, when all
 * offsets are known. The functions share no state between calls; failures come back as an empty
 * optional, false or -1.
 */
#include "formats/qivohz.h"

#include <algorithm>

namespace formats {
namespace {

// The last header word holds the file's full length, so the length itself must fit 16 bits: 65535
// bytes pass, 65536 do not.
constexpr uint32_t FILE_SIZE_LIMIT = 0xFFFF;

uint16_t header_word(std::span<const uint8_t> header, int word) {
  return static_cast<uint16_t>(header[word * 2] | header[word * 2 + 1] << 8);
}

// Bits above the low 16 are dropped, so the caller has to check the range first.
void put_word(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8 & 0xFF);
}

// Reads up to `count` NUL-ended strings from one region of the block.
template <size_t N>
void parse_region(std::span<const uint8_t> region, std::array<std::string, N>& out) {
  // The position carries over from string to string. Once it reaches the region's end, the
  // remaining strings are just cleared: "a", NUL, "b" read into three strings gives "a", "b" and
  // an empty one.
  size_t at = 0;
  for (std::string& text : out) {
    text.clear();
    while (at < region.size() && region[at] != 0) text.push_back(static_cast<char>(region[at++]));
    if (at < region.size()) ++at;  // the NUL
  }
}

// Packs the strings one after another, each with its NUL, and leaves the bytes behind them as they
// were. A NUL inside a string is refused because it would read back as two strings. The NUL needs
// room too: three strings of three letters take 3 x 4 = 12 bytes and just fill the 12-byte region
// of the initials. On false the region may already be partly written.
template <size_t N>
bool encode_region(const std::array<std::string, N>& strings, std::span<uint8_t> region) {
  size_t at = 0;
  for (const std::string& text : strings) {
    if (text.find('\0') != std::string::npos || at + text.size() + 1 > region.size()) return false;
    std::copy(text.begin(), text.end(), region.begin() + static_cast<ptrdiff_t>(at));
    at += text.size();
    region[at++] = 0;
  }
  return true;
}

bool fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

}  // namespace

int QivohzLayout::variant_pair_count() const {
  // The division drops a pair that is cut short: 10 bytes give 2 pairs, and 400 bytes give 100,
  // lowered to 77.
  return std::min((variants_end - variants) / VARIANT_PAIR_SIZE, VARIANT_PAIR_LIMIT);
}

std::optional<QivohzLayout> check_qivohz_header(std::span<const uint8_t> header, uint32_t file_size,
                                                std::string& error) {
  if (header.size() < QIVOHZ_HEADER_SIZE || file_size < QIVOHZ_HEADER_SIZE) {
    error = "file too short for its header";
    return std::nullopt;
  }
  QivohzLayout layout;
  layout.syllable_text = header_word(header, HEADER_SYLLABLE_TEXT);
  layout.unused_block = header_word(header, HEADER_UNUSED_BLOCK);
  layout.syllable_table = header_word(header, HEADER_SYLLABLE_TABLE);
  layout.readings = header_word(header, HEADER_READINGS);
  layout.polyphones = header_word(header, HEADER_POLYPHONES);
  layout.records = header_word(header, HEADER_RECORDS);
  layout.variants = header_word(header, HEADER_VARIANTS);
  layout.variants_end = header_word(header, HEADER_VARIANTS_END);

  // Each block starts where the one before it may end at the earliest.
  struct Step {
    uint32_t start;
    uint32_t earliest;
    const char* name;
  };
  // Blocks of fixed size must leave room for their bytes, so the lowest starts are 32, 235, 293
  // and 1109; the later ones vary in size and may be empty, so only their order counts. Gaps are
  // allowed, and encode_qivohz leaves one for the second unused block. The uint32_t in the sums
  // avoids a narrowing conversion, which the braces would reject.
  const Step steps[] = {
      {layout.syllable_text, QIVOHZ_HEADER_SIZE, "syllable text"},
      {layout.unused_block, layout.syllable_text + uint32_t{SYLLABLE_TEXT_SIZE}, "unused block"},
      {layout.syllable_table, layout.unused_block + uint32_t{UNUSED_BLOCK_SIZE}, "syllable table"},
      {layout.readings, layout.syllable_table + uint32_t{SYLLABLE_TABLE_SIZE}, "reading table"},
      {layout.polyphones, layout.readings, "polyphone table"},
      {layout.records, layout.polyphones, "decomposition records"},
      {layout.variants, layout.records, "variant pairs"},
      {layout.variants_end, layout.variants, "end of the variant pairs"},
  };
  for (const Step& step : steps) {
    if (step.start < step.earliest) {
      error = std::string(step.name) + " out of order in the header";
      return std::nullopt;
    }
  }
  // The steps above have shown that the offsets do not fall, so testing the last one covers every
  // block.
  if (layout.variants_end > file_size) {
    error = "blocks beyond the end of the file";
    return std::nullopt;
  }
  // 6768 entries of 9 bits need 7614 bytes; with 7613 the count comes to 6767 and the header is
  // refused.
  if (layout.reading_count() < HZ_CHARACTER_COUNT) {
    error = "reading table too small for 6768 characters";
    return std::nullopt;
  }
  if (layout.record_count() < HZ_CHARACTER_COUNT) {
    error = "fewer decomposition records than characters";
    return std::nullopt;
  }
  return layout;
}

SyllableStrings parse_syllable_text(std::span<const uint8_t> block) {
  SyllableStrings strings;
  const std::span<const uint8_t> whole =
      block.first(std::min<size_t>(block.size(), SYLLABLE_TEXT_SIZE));
  // Both ends are limited to the block, the start first, so that the length cannot go below zero.
  // A block of 60 bytes gives regions of 56, 4 and 0 bytes.
  auto region = [&](size_t from, size_t to) {
    from = std::min(from, whole.size());
    return whole.subspan(from, std::min(to, whole.size()) - from);
  };
  parse_region(region(ZERO_INITIAL_REGION, INITIAL_REGION), strings.zero_initial);
  parse_region(region(INITIAL_REGION, FINAL_REGION), strings.initials);
  parse_region(region(FINAL_REGION, SYLLABLE_TEXT_SIZE), strings.finals);
  return strings;
}

std::optional<std::vector<uint8_t>> encode_syllable_text(const SyllableStrings& strings) {
  std::vector<uint8_t> block(SYLLABLE_TEXT_SIZE, 0);
  const std::span<uint8_t> all(block);
  // The second argument of subspan is a length, not an end. The first region starts at 0, so its
  // end serves as its length; the others subtract their start and get 12 and 135 bytes.
  if (!encode_region(strings.zero_initial, all.subspan(ZERO_INITIAL_REGION, INITIAL_REGION)) ||
      !encode_region(strings.initials,
                     all.subspan(INITIAL_REGION, FINAL_REGION - INITIAL_REGION)) ||
      !encode_region(strings.finals,
                     all.subspan(FINAL_REGION, SYLLABLE_TEXT_SIZE - FINAL_REGION))) {
    return std::nullopt;
  }
  return block;
}

int read_syllable_number(std::span<const uint8_t> table, int index) {
  if (index < 0) return -1;
  const size_t first_bit = static_cast<size_t>(index) * SYLLABLE_NUMBER_BITS;
  // Rounds the end of the entry up to whole bytes: entry 1 covers bits 9 to 17 and so needs 3
  // bytes.
  if ((first_bit + SYLLABLE_NUMBER_BITS + 7) / 8 > table.size()) return -1;
  int number = 0;
  // Collects the bits from the highest down: entry 0 of the bytes 0x96 0x00 is 100101100 in
  // binary, which is 300.
  for (size_t bit = first_bit; bit < first_bit + SYLLABLE_NUMBER_BITS; ++bit) {
    number = number << 1 | (table[bit / 8] >> (7 - bit % 8) & 1);
  }
  return number;
}

// Sets or clears each of the nine bits by itself, so an old number is fully replaced and
// neighbours sharing a byte keep theirs. Nothing is checked here: the index must not be negative,
// the entry must lie inside the table, and bits of the number above the ninth are ignored.
void write_syllable_number(std::span<uint8_t> table, int index, int number) {
  const size_t first_bit = static_cast<size_t>(index) * SYLLABLE_NUMBER_BITS;
  for (int i = 0; i < SYLLABLE_NUMBER_BITS; ++i) {
    const size_t bit = first_bit + static_cast<size_t>(i);
    const auto mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    if (number >> (SYLLABLE_NUMBER_BITS - 1 - i) & 1) {
      table[bit / 8] |= mask;
    } else {
      table[bit / 8] &= static_cast<uint8_t>(~mask);
    }
  }
}

// The top bit of the word is the ninth bit of the syllable: 0x05 0x80 0x2C gives the word 0x8005,
// so character 5 and syllable 256 + 44 = 300.
PolyphoneEntry decode_polyphone(std::span<const uint8_t, POLYPHONE_ENTRY_SIZE> bytes) {
  const int word = bytes[0] | bytes[1] << 8;
  return {word & 0x7FFF, (word >> 15) << 8 | bytes[2]};
}

// Values too large are cut by the masks without notice, which is why encode_qivohz tests the
// ranges before calling this.
std::array<uint8_t, POLYPHONE_ENTRY_SIZE> encode_polyphone(PolyphoneEntry entry) {
  const int word = (entry.char_index & 0x7FFF) | (entry.syllable >> 8 & 1) << 15;
  return {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(entry.syllable & 0xFF)};
}

DecodedRecord decode_record(std::span<const uint8_t, RECORD_SIZE> stored) {
  DecodedRecord record;
  std::copy(stored.begin(), stored.end(), record.bytes.begin());
  // Only the first two bytes decide, though byte 3 is inverted as well. Stored 0xB0 0x21 differ in
  // bit 7, so the record is marked and byte 1 becomes 0xA1 again.
  record.marked = ((stored[0] ^ stored[1]) & 0x80) != 0;
  if (record.marked) {
    record.bytes[1] ^= 0x80;
    record.bytes[3] ^= 0x80;
  }
  return record;
}

// A code shorter than two bytes is filled up with blanks, and bytes after the second are ignored.
std::array<uint8_t, RECORD_SIZE> encode_record(std::string_view first, std::string_view second,
                                               bool marked) {
  auto byte = [](std::string_view code, size_t i) {
    return static_cast<uint8_t>(i < code.size() ? code[i] : ' ');
  };
  std::array<uint8_t, RECORD_SIZE> bytes = {byte(first, 0), byte(first, 1), byte(second, 0),
                                            byte(second, 1)};
  if (marked) {
    bytes[1] ^= 0x80;
    bytes[3] ^= 0x80;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> encode_qivohz(const QivohzContent& content,
                                                  std::string& error) {
  auto refuse = [&](std::string reason) {
    fail(error, std::move(reason));
    return std::nullopt;
  };
  const auto text = encode_syllable_text(content.strings);
  if (!text) return refuse("the syllable strings do not fit their regions");
  if (content.readings.size() < HZ_CHARACTER_COUNT) return refuse("a reading for every character");
  if (content.records.size() < HZ_CHARACTER_COUNT) return refuse("a record for every character");
  // The limit comes to 6768 + 1296 = 8064 records.
  if (content.records.size() > HZ_CHARACTER_COUNT + PSEUDO_NAME_LIMIT) {
    return refuse("more pseudo-components than two base-36 digits name");
  }

  // The header's room is taken first, so that the size of the file so far is the offset of the
  // next block. The first ones land at 32, 235, 293, 351 and 1167.
  std::vector<uint8_t> file(QIVOHZ_HEADER_SIZE, 0);
  std::array<uint32_t, QIVOHZ_HEADER_WORDS> words{};
  auto append = [&](std::span<const uint8_t> bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
  };

  words[HEADER_SYLLABLE_TEXT] = static_cast<uint32_t>(file.size());
  append(*text);
  const std::vector<uint8_t> unused(UNUSED_BLOCK_SIZE, 0);
  words[HEADER_UNUSED_BLOCK] = static_cast<uint32_t>(file.size());
  append(unused);
  words[HEADER_UNUSED_COPY] = static_cast<uint32_t>(file.size());
  append(unused);

  words[HEADER_SYLLABLE_TABLE] = static_cast<uint32_t>(file.size());
  for (const std::string& code : content.syllables) {
    if (code.size() > 2) return refuse("a syllable code longer than two letters");
    // Missing letters become zeros, so each entry keeps its two bytes and the table its 816.
    const uint8_t pair[2] = {static_cast<uint8_t>(code.size() > 0 ? code[0] : 0),
                             static_cast<uint8_t>(code.size() > 1 ? code[1] : 0)};
    append(pair);
  }

  words[HEADER_READINGS] = static_cast<uint32_t>(file.size());
  std::vector<uint8_t> readings((content.readings.size() * SYLLABLE_NUMBER_BITS + 7) / 8, 0);
  for (size_t i = 0; i < content.readings.size(); ++i) {
    const int number = content.readings[i];
    if (number < 0 || number >= SYLLABLE_NUMBER_LIMIT)
      return refuse("a syllable number beyond 9 bits");
    write_syllable_number(readings, static_cast<int>(i), number);
  }
  append(readings);

  words[HEADER_POLYPHONES] = static_cast<uint32_t>(file.size());
  for (const PolyphoneEntry& entry : content.polyphones) {
    if (entry.char_index < 0 || entry.char_index > 0x7FFF || entry.syllable < 0 ||
        entry.syllable >= SYLLABLE_NUMBER_LIMIT) {
      return refuse("a polyphone entry out of range");
    }
    append(encode_polyphone(entry));
  }

  words[HEADER_RECORDS] = static_cast<uint32_t>(file.size());
  for (const QivohzRecord& record : content.records) {
    append(encode_record(record.first, record.second, record.marked));
  }

  words[HEADER_VARIANTS] = static_cast<uint32_t>(file.size());
  // Variant pairs share the four-byte form of the records but are written unmarked.
  for (const auto& [first, second] : content.variants) {
    append(encode_record(first, second, false));
  }
  words[HEADER_VARIANTS_END] = static_cast<uint32_t>(file.size());

  // Offsets are kept in 32 bits until here; this test must come before put_word, which would cut
  // them.
  if (file.size() > FILE_SIZE_LIMIT) return refuse("more than 16-bit offsets reach");
  for (int w = 0; w < QIVOHZ_HEADER_WORDS; ++w)
    put_word(file, static_cast<size_t>(w) * 2, words[w]);
  return file;
}

}  // namespace formats
