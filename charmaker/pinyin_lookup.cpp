// Sound lookups: syllable codes and their pinyin, the readings of a
// character, the characters of typed syllables with fuzzy matching.
#include <algorithm>

#include "charmaker/hz_data_file.h"
#include "pc/dos/dos.h"

namespace charmaker {
namespace {

using formats::HZ_CHARACTER_COUNT;

// The pinyin set's parts of the area.
constexpr size_t SYLLABLE_TEXT_AT = 0;
// The blocks sit back to back, each offset being the previous offset plus the previous size, so a
// changed block size moves those after it.
constexpr size_t UNUSED_BLOCK_AT = SYLLABLE_TEXT_AT + formats::SYLLABLE_TEXT_SIZE;
constexpr size_t SYLLABLE_TABLE_AT = UNUSED_BLOCK_AT + formats::UNUSED_BLOCK_SIZE;
static_assert(SYLLABLE_TABLE_AT + formats::SYLLABLE_TABLE_SIZE <= TABLE_AREA_SIZE);

// Entry 407 of the syllable table is never looked up.
constexpr int LOOKED_UP_SYLLABLES = formats::SYLLABLE_COUNT - 1;
constexpr std::string_view ONE_LETTER_FINALS = "euioav";
constexpr std::string_view FALLBACK_SYLLABLE = "pp";
// Entries of the reading table read at a time: 8 entries fill 9 bytes.
constexpr int READING_CHUNK_ENTRIES = 512;
// At three bytes an entry, a full chunk is 768 bytes.
constexpr int POLYPHONE_CHUNK_ENTRIES = 256;

// Both ends count, so five indices are held back: char_readings gives an empty string for them
// before it reads any table.
bool is_unassigned(int index) {
  return index >= 3755 && index <= 3759;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text of the string whose code letter is `letter` (either case), or
// the letter itself.
template <size_t N>
std::string text_for_letter(const std::array<std::string, N>& strings, char letter) {
  // The first byte of a string is its key and the rest its text, so "vzh" asked for 'V' or 'v'
  // gives "zh". The first match wins, and empty strings are skipped because they have no key.
  for (const std::string& s : strings) {
    if (!s.empty() && upper(s[0]) == upper(letter)) return s.substr(1);
  }
  return std::string(1, letter);
}

bool has_code(const std::string& codes, std::string_view code) {
  // Stepping by two keeps to code borders: in "abcd" the code "bc" is not found, though the
  // letters stand side by side. A lone last letter is not compared.
  for (size_t i = 0; i + 2 <= codes.size(); i += 2) {
    if (codes.compare(i, 2, code) == 0) return true;
  }
  return false;
}

void add_once(std::string& codes, std::string_view code) {
  if (!has_code(codes, code)) codes.append(code);
}

}  // namespace

HzDataFile::HzDataFile(pc::Dos& dos, uint16_t handle, const formats::QivohzLayout& layout)
    : dos_(dos), handle_(handle), layout_(layout) {}

HzDataFile::~HzDataFile() {
  // The object owns the handle from construction on, so dos_ has to outlive it.
  dos_.close(handle_);
}

// Fills `bytes` completely or returns false. A small request is served from one cached block that
// holds its whole range; otherwise one block is refilled from the file. After a false the contents
// of `bytes` can't be relied on.
bool HzDataFile::read_at(uint32_t offset, std::span<uint8_t> bytes) {
  // Small reads (records, reading-table entries) go through a few buffered
  // blocks, as a stream's buffer would serve them; larger ones go straight
  // to the file.
  const uint32_t end = offset + static_cast<uint32_t>(bytes.size());
  if (bytes.size() <= READ_BLOCK_SIZE / 2) {
    ReadBlock* block = nullptr;
    for (ReadBlock& b : blocks_) {
      // Length 0 marks an empty block. Both ends of the request must lie in the same block, as
      // parts from two blocks are not joined.
      if (b.length > 0 && offset >= b.start && end <= b.start + b.length) block = &b;
    }
    if (block == nullptr) {
      block = &blocks_[next_block_];
      // Blocks are replaced in turn, whichever was used last.
      next_block_ = (next_block_ + 1) % blocks_.size();
      // Marked empty before start changes: if the seek or the read fails, the old bytes can't be
      // taken for data at the new offset.
      block->length = 0;
      block->start = offset / READ_BLOCK_SIZE * READ_BLOCK_SIZE;
      // A request is at most half a block here, so a block starting right at its offset has room
      // for it.
      if (end > block->start + READ_BLOCK_SIZE) block->start = offset;  // across a block's end
      if (!dos_.seek(handle_, static_cast<int32_t>(block->start), pc::SeekFrom::start).ok()) {
        return false;
      }
      const auto got = dos_.read(handle_, block->bytes);
      if (!got.ok()) return false;
      block->length = got.value;
      // Near the end of the file the block may be short. What was read stays cached for later
      // requests, while this one fails.
      if (end > block->start + block->length) return false;
    }
    std::copy_n(block->bytes.begin() + (offset - block->start), bytes.size(), bytes.begin());
    return true;
  }
  if (!dos_.seek(handle_, static_cast<int32_t>(offset), pc::SeekFrom::start).ok()) return false;
  const auto got = dos_.read(handle_, bytes);
  return got.ok() && got.value == bytes.size();
}

// Brings the syllable texts and the syllable table into area_, and does nothing if they are there
// already. syllable_code and the uses of strings_ depend on this having run first.
void HzDataFile::load_pinyin_set() {
  if (loaded_ == TableSet::pinyin) return;
  area_.fill(0);
  const std::span<uint8_t> area(area_);
  // The header check put these blocks inside the file; a failed read
  // leaves zeros, which match no syllable.
  read_at(layout_.syllable_text, area.subspan(SYLLABLE_TEXT_AT, formats::SYLLABLE_TEXT_SIZE));
  read_at(layout_.unused_block, area.subspan(UNUSED_BLOCK_AT, formats::UNUSED_BLOCK_SIZE));
  read_at(layout_.syllable_table, area.subspan(SYLLABLE_TABLE_AT, formats::SYLLABLE_TABLE_SIZE));
  strings_ =
      formats::parse_syllable_text(area.subspan(SYLLABLE_TEXT_AT, formats::SYLLABLE_TEXT_SIZE));
  // Set even if a read failed, so the load is not tried again as long as loaded_ keeps this value.
  loaded_ = TableSet::pinyin;
}

// Reads area_ as it stands, so the pinyin set must be loaded. A number out of range, such as the
// -1 of a failed reading_of, gives an empty string, which code_to_pinyin turns into empty text.
std::string HzDataFile::syllable_code(int number) const {
  if (number < 0 || number >= formats::SYLLABLE_COUNT) return {};
  const size_t at = SYLLABLE_TABLE_AT + static_cast<size_t>(number) * 2;
  return {static_cast<char>(area_[at]), static_cast<char>(area_[at + 1])};
}

// Entries are 9 bits, packed without gaps. Index 3 starts at bit 27: byte 3, shift 3. Shifting
// left by 3 and masking drops the bits of entry 2, and the right shift by 7 leaves the 9 wanted
// ones. With a shift of at most 7, an entry ends within the second byte.
int HzDataFile::reading_of(int index) {
  if (index < 0 || index >= layout_.reading_count()) return -1;
  const size_t first_byte = static_cast<size_t>(index) * formats::SYLLABLE_NUMBER_BITS / 8;
  std::array<uint8_t, 2> bytes{};
  if (!read_at(layout_.readings + static_cast<uint32_t>(first_byte), bytes)) return -1;
  // The entry's bits within the two bytes, as if they began the table.
  const int shift = index * formats::SYLLABLE_NUMBER_BITS % 8;
  const int both = (bytes[0] << 8 | bytes[1]) << shift & 0xFFFF;
  return both >> (16 - formats::SYLLABLE_NUMBER_BITS);
}

// Reads the table from the file, through read_at, at each call; nothing decoded is kept. A failed
// read ends the list with the entries decoded so far.
std::vector<formats::PolyphoneEntry> HzDataFile::polyphones() {
  std::vector<formats::PolyphoneEntry> entries;
  const int count = layout_.polyphone_count();
  std::vector<uint8_t> chunk;
  for (int first = 0; first < count; first += POLYPHONE_CHUNK_ENTRIES) {
    const int n = std::min(POLYPHONE_CHUNK_ENTRIES, count - first);
    chunk.assign(static_cast<size_t>(n) * formats::POLYPHONE_ENTRY_SIZE, 0);
    if (!read_at(layout_.polyphones + static_cast<uint32_t>(first * formats::POLYPHONE_ENTRY_SIZE),
                 chunk)) {
      break;
    }
    for (int i = 0; i < n; ++i) {
      entries.push_back(formats::decode_polyphone(
          std::span<const uint8_t, formats::POLYPHONE_ENTRY_SIZE>(chunk.data() + i * 3, 3)));
    }
  }
  return entries;
}

std::string HzDataFile::code_to_pinyin(std::string_view syllable_code) {
  if (syllable_code.size() < 2 || syllable_code[0] == '\0') return {};
  load_pinyin_set();
  // Whole two-letter codes go first: taken apart into initial and final, such a code would come
  // out as different text.
  for (const std::string& s : strings_.zero_initial) {
    if (s.size() >= 2 && s[0] == syllable_code[0] && s[1] == syllable_code[1]) return s.substr(2);
  }
  std::string text = text_for_letter(strings_.initials, syllable_code[0]);
  // A zero second byte means there is no final, and the initial's text stands alone.
  if (syllable_code[1] != '\0') text += text_for_letter(strings_.finals, syllable_code[1]);
  return text;
}

std::string HzDataFile::char_readings(std::string_view code) {
  const int index = char_index(code);
  if (index < 0 || index >= HZ_CHARACTER_COUNT || is_unassigned(index)) return {};
  // syllable_code runs as an argument below, before code_to_pinyin could load the set itself, so
  // the load has to happen here.
  load_pinyin_set();
  std::string readings = code_to_pinyin(syllable_code(reading_of(index)));
  // The main reading comes first, then the further ones in table order, each after a '/'.
  for (const formats::PolyphoneEntry& entry : polyphones()) {
    if (entry.char_index != index) continue;
    const std::string more = code_to_pinyin(syllable_code(entry.syllable));
    if (!more.empty()) readings += "/" + more;
  }
  return readings;
}

// The reverse of code_to_pinyin, except that the result may hold several two-letter codes in a
// row, or none if the text fits no syllable. The input has to be in the case of the tables, as
// nothing is folded here.
std::string HzDataFile::pinyin_to_codes(std::string_view pinyin) {
  load_pinyin_set();
  for (const std::string& s : strings_.zero_initial) {
    if (s.size() > 2 && s.substr(2) == pinyin) return s.substr(0, 2);
  }
  if (pinyin.starts_with(FALLBACK_SYLLABLE)) return std::string(FALLBACK_SYLLABLE);
  if (pinyin.empty()) return {};
  char initial = pinyin[0];
  std::string_view final_text = pinyin.substr(1);
  if (pinyin.size() >= 2 && pinyin[1] == 'h' &&
      (initial == 'c' || initial == 's' || initial == 'z')) {
    // The two-letter initials have one-letter codes: ch is i, sh is u, zh is v. So "zha" becomes
    // "va", and for "zhang" the final looked up is "ang".
    initial = initial == 'c' ? 'i' : initial == 's' ? 'u' : 'v';
    final_text = pinyin.substr(2);
  }
  // A one-letter final is its own code: "ba" stays "ba", while "bk" gives nothing.
  if (final_text.size() == 1) {
    if (ONE_LETTER_FINALS.find(final_text[0]) == std::string_view::npos) return {};
    return {initial, final_text[0]};
  }
  std::string codes;
  // No final at all, as in "b" or "zh".
  if (final_text.size() < 2) return codes;
  // No stop at the first hit: finals that share one spelling each add a code.
  for (const std::string& s : strings_.finals) {
    if (s.size() > 1 && s.substr(1) == final_text) codes += std::string{initial, s[0]};
  }
  return codes;
}

// Scans the whole reading table for `number`, then the polyphone table, so characters with this
// main reading come first, in index order. A failed read of the reading table ends the method
// before the polyphones.
void HzDataFile::append_characters_of(int number, std::string& out) {
  const int count = std::min(HZ_CHARACTER_COUNT, layout_.reading_count());
  constexpr size_t CHUNK_BYTES = READING_CHUNK_ENTRIES * formats::SYLLABLE_NUMBER_BITS / 8;
  std::array<uint8_t, CHUNK_BYTES> chunk{};
  for (int first = 0; first < count; first += READING_CHUNK_ENTRIES) {
    const int n = std::min(READING_CHUNK_ENTRIES, count - first);
    // Rounded up to whole bytes: 100 entries are 900 bits, hence 113 bytes.
    const size_t bytes = (static_cast<size_t>(n) * formats::SYLLABLE_NUMBER_BITS + 7) / 8;
    const std::span<uint8_t> part = std::span(chunk).first(bytes);
    // `first` is a multiple of 512, so a chunk begins on a byte border: entry 512 is at byte 576.
    if (!read_at(layout_.readings + static_cast<uint32_t>(first / 8 * 9), part)) return;
    for (int i = 0; i < n; ++i) {
      if (formats::read_syllable_number(part, i) == number) out += index_to_code(first + i);
    }
  }
  for (const formats::PolyphoneEntry& entry : polyphones()) {
    if (entry.syllable == number && entry.char_index < HZ_CHARACTER_COUNT) {
      out += index_to_code(entry.char_index);
    }
  }
}

// Works in three steps: typed codes are changed to the stored spelling, near-alike codes are
// appended, and the codes become syllable numbers whose characters are joined. Typed codes stay in
// front, so their characters are listed first.
std::string HzDataFile::codes_to_chars(std::string_view syllable_codes) {
  load_pinyin_set();
  // After j, q, x (and y for u) a typed u-final is the u-umlaut final the
  // table stores.
  std::string codes;
  for (size_t i = 0; i + 2 <= syllable_codes.size(); i += 2) {
    const char initial = syllable_codes[i];
    char final_letter = syllable_codes[i + 1];
    const bool jqx = initial == 'j' || initial == 'q' || initial == 'x';
    if ((jqx || initial == 'y') && final_letter == 'u') {
      final_letter = '1';
    } else if (jqx) {
      // The two strings pair by position: a typed "jf" is looked up as "jn".
      constexpr std::string_view typed = "afghjk";
      constexpr std::string_view stored = "wn5dmc";
      if (const size_t at = typed.find(final_letter); at != std::string_view::npos) {
        final_letter = stored[at];
      }
    }
    codes += std::string{initial, final_letter};
  }
  // The end is fixed before anything is appended, so variants get no variants of their own. "vu"
  // grows to "vuvbzu"; "zb" is not added.
  const size_t typed_end = codes.size();
  for (size_t i = 0; i < typed_end; i += 2) {
    if (codes[i + 1] == 'u') add_once(codes, std::string{codes[i], 'b'});
    if (codes[i + 1] == 'b') add_once(codes, std::string{codes[i], 'u'});
  }
  // Paired by position, each initial with its counterpart: v with z, i with c, u with s, that is
  // zh/z, ch/c and sh/s.
  constexpr std::string_view fuzzy_from = "vzicus";
  constexpr std::string_view fuzzy_to = "zvcisu";
  for (size_t i = 0; i < typed_end; i += 2) {
    if (const size_t at = fuzzy_from.find(codes[i]); at != std::string_view::npos) {
      add_once(codes, std::string{fuzzy_to[at], codes[i + 1]});
    }
  }

  // The same syllable twice (two finals typed alike) lists its characters
  // once.
  std::vector<int> numbers;
  for (size_t i = 0; i + 2 <= codes.size() && numbers.size() < SYLLABLE_NUMBER_LIMIT; i += 2) {
    for (int n = 0; n < LOOKED_UP_SYLLABLES; ++n) {
      // The first table entry with this code is taken; a code without an entry adds no number.
      if (syllable_code(n) != std::string_view(codes).substr(i, 2)) continue;
      if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
      break;
    }
  }
  std::string characters;
  for (const int number : numbers) append_characters_of(number, characters);
  return characters;
}

}  // namespace charmaker
