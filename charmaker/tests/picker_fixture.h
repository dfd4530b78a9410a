// A picker opened in a machine of its own: graphics mode 640 x 480, the
// editor's main box drawn, keys from a script; and a small stand-in for
// QIVOHZ.DAT's lookups whose answers a test sets as tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charmaker/hz_data.h"
#include "tests/harness/harness.h"

namespace charmaker_test {

using qivo_test::gb;

// Lookups answered from tables: readings, syllables, characters of a
// syllable and two-component records, all GB2312 bytes.
class TableHzData : public charmaker::HzData {
 public:
  std::map<std::string, std::string> readings;                    // character -> "a/b"
  std::map<std::string, std::string> syllables;                   // pinyin -> syllable codes
  std::map<std::string, std::string> syllable_chars;              // syllable code -> characters
  std::map<std::string, charmaker::DecompositionRecord> records;  // character -> record
  std::vector<std::string> pinyin_asked;                          // every pinyin_to_codes text

  // A character's record: its two components.
  void add_record(const std::string& character, const std::string& first,
                  const std::string& second);

  std::string code_to_pinyin(std::string_view) override { return {}; }
  std::string char_readings(std::string_view code) override;
  std::string pinyin_to_codes(std::string_view pinyin) override;
  std::string codes_to_chars(std::string_view syllable_codes) override;
  std::optional<charmaker::DecompositionRecord> read_record(int index) override;
  std::optional<std::string> variant_of(std::string_view) override { return std::nullopt; }
  void leaf_components(charmaker::CandidateList& list, size_t base,
                       const charmaker::DecompositionRecord& record) override;
  void shape_search(charmaker::CandidateList& list, size_t base, std::string_view code) override;
  std::string combine_search(std::string_view set_a, std::string_view set_b) override;

 private:
  std::vector<std::string> order_;  // characters in the order they were added
};

// What a picker run left: its result and exit code; the screen stays in the
// machine.
struct PickerRun {
  int exit_code = -1;
  uint16_t picked = 0xFFFF;
  uint8_t text_attr = 0;
  size_t current_box = 99;
};

// Opens the picker over the main box on `text`; a script that runs out
// leaves the picker waiting (exit code 124) with its screen.
PickerRun run_picker(qivo_test::TestMachine& tm, charmaker::HzData& data, const std::string& text,
                     bool start_with_made_codes = false, int openings = 1,
                     const std::string& made_file = "");

// Inside a running program: draws the main box and opens the picker
// `openings` times on the made-character file C:\QIVOZZ.HZK; fills `run`
// (exit code aside). False when the file cannot be opened.
bool open_picker_in(pc::Process& p, charmaker::HzData& data, const std::string& text,
                    bool start_with_made_codes, int openings, PickerRun& run);

// The same for the row-and-position picker, in the picker's box.
PickerRun run_row_cell_picker(qivo_test::TestMachine& tm, uint16_t code);

qivo_test::Options with_keys(const std::string& keys);

// Screen rows (0-based) and columns of the picker's box.
inline constexpr int TOP_FRAME_ROW = 9;
inline constexpr int FIRST_LIST_ROW = 10;
inline constexpr int BOTTOM_FRAME_ROW = 18;
inline constexpr int INTERIOR_COLUMN = 27;  // interior column 1

// The bytes of interior columns [column, column + count) of a row.
qivo_test::ScreenText box_text(qivo_test::TestMachine& tm, int row, int column, int count);
// Their attributes in hexadecimal.
std::string box_attributes(qivo_test::TestMachine& tm, int row, int column, int count);

}  // namespace charmaker_test
