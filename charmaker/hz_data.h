// QIVOHZ.DAT as the character maker reads it: every GB2312 character's
// pinyin syllables and its two-component decomposition, with pseudo-
// components and variant pairs, and the lookups the picker builds on them.
//
// A code is two bytes: a character (first byte 0xB0 or more, second 0xA1 or
// more), a pseudo-component name (two base-36 digits) or two blanks (no
// component). A syllable code is two letters, initial and final. Lists of
// codes are byte strings of code pairs, as the picker keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pc {
class Dos;
}  // namespace pc

namespace charmaker {

// The file the program opens beside itself.
inline constexpr const char* HZ_DATA_FILE_NAME = "QIVOHZ.DAT";

// The file's path beside the program: the directory of the program's path
// (argv[0]) up to its last backslash, or "C:\QIVO\" when it has none.
std::string hz_data_path(std::string_view program_path);

// Characters of the rows 0xB0 to 0xF7 have the indices 0 to 6767; pseudo-
// component k has PSEUDO_COMPONENT_BASE + k.
inline constexpr int CHARACTER_COUNT = 6768;
inline constexpr int PSEUDO_COMPONENT_BASE = 6768;

// The index of a character or pseudo-component code; -1 when either byte is
// a blank (and for any other code without an index).
int char_index(std::string_view code);
// The code of an index: a character or a pseudo-component name.
std::string index_to_code(int index);

// The two components of a decomposition record, decoded.
struct DecompositionRecord {
  std::string first;   // two bytes
  std::string second;  // two bytes
  bool marked = false;
};

// A candidate list that grows within a byte budget.
struct CandidateList {
  std::string codes;  // code pairs
  int budget = 0;     // bytes that may still be added
};

class HzData {
 public:
  virtual ~HzData() = default;

  // Opens the file and checks its header against its length; nothing (and
  // `error` says why) when it is missing, short or damaged. The file stays
  // open and is read on demand; each lookup loads the table set it needs.
  static std::unique_ptr<HzData> open(pc::Dos& dos, std::string_view path, std::string& error);

  // --- sound ---
  // The pinyin text of a syllable code.
  virtual std::string code_to_pinyin(std::string_view syllable_code) = 0;
  // The readings of a character as pinyin text, "a/b" for a polyphone;
  // empty for codes without an index or outside the characters.
  virtual std::string char_readings(std::string_view code) = 0;
  // The syllable code(s) of one syllable typed in full pinyin (lower case,
  // u-umlaut written v).
  virtual std::string pinyin_to_codes(std::string_view pinyin) = 0;
  // The characters having one of the syllable codes, with fuzzy matching.
  virtual std::string codes_to_chars(std::string_view syllable_codes) = 0;

  // --- shape ---
  // The record of a character or pseudo-component index; nothing beyond the
  // file's records.
  virtual std::optional<DecompositionRecord> read_record(int index) = 0;
  // The partner of a code in the first variant pair that holds it.
  virtual std::optional<std::string> variant_of(std::string_view code) = 0;
  // Appends the record's leaf components; duplicates are looked for from
  // `base` on.
  virtual void leaf_components(CandidateList& list, size_t base,
                               const DecompositionRecord& record) = 0;
  // Appends, grouped by target, the characters that contain `code`.
  virtual void shape_search(CandidateList& list, size_t base, std::string_view code) = 0;
  // The characters containing a code of set_a and another of set_b.
  virtual std::string combine_search(std::string_view set_a, std::string_view set_b) = 0;
  // True when the last combine_search stopped at its budget of record reads
  // (a damaged file), so that its list may lack characters.
  virtual bool last_search_cut() const { return false; }
};

}  // namespace charmaker
