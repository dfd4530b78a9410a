/*
 * Provides character data held in plain tables, and helpers that run the pickers on a test machine
 * and read the drawn box back. A test fills the tables of TableHzData, and its lookups answer from
 * them, with order_ giving the searches a fixed result order. run_picker writes the made-character
 * file, then starts a process in which open_picker_in sets up the screen and calls the picker.
 * PickerRun carries the results out of that process. box_text and box_attributes read the screen
 * of the same machine, so they belong after the run.
 */
#include "charmaker/tests/picker_fixture.h"

#include "charmaker/picker.h"
#include "common/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/program.h"

namespace charmaker_test {

namespace {

// The casts matter where char is signed, since a byte such as B0 would compare as negative. A
// blank part, two spaces, is refused.
bool is_character(std::string_view code) {
  return code.size() == 2 && static_cast<uint8_t>(code[0]) >= 0xB0 &&
         static_cast<uint8_t>(code[1]) >= 0xA1;
}

bool holds(std::string_view list, std::string_view code, size_t from) {
  for (size_t i = from; i + 1 < list.size(); i += 2) {
    if (list.substr(i, 2) == code) return true;
  }
  return false;
}

// The budget counts bytes, two for a code, so a budget of 6 takes three codes. Duplicates are
// looked for from `base` on only, and a refused code costs nothing.
void add_once(charmaker::CandidateList& list, size_t base, std::string_view code) {
  if (list.budget < 2 || holds(list.codes, code, base)) return;
  list.codes += code;
  list.budget -= 2;
}

// 94 codes to a row: index 3759 is 39 * 94 + 93, which gives D7 and FE.
std::string code_of_index(int index) {
  return {static_cast<char>(0xB0 + index / 94), static_cast<char>(0xA1 + index % 94)};
}

// The editor's main box, as QIVOZZ draws it before it opens the picker.
void draw_main_box(qivo::Console& con) {
  con.box_colors = {15, 3, 1, 3};
  con.draw_box(7, 9, 66, 13);
}

void draw_picker_box(qivo::Console& con) {
  con.box_colors = {1, 2, 1, 2};
  con.draw_box(28, 11, 40, 8);
}

constexpr uint8_t GRAPHICS_MODE = 0x12;

}  // namespace

// Add each character once: order_ takes a new entry at every call, and combine_search puts out one
// code per matching entry.
void TableHzData::add_record(const std::string& character, const std::string& first,
                             const std::string& second) {
  records[character] = {first, second, false};
  order_.push_back(character);
}

std::string TableHzData::char_readings(std::string_view code) {
  auto it = readings.find(std::string(code));
  return it == readings.end() ? std::string() : it->second;
}

std::string TableHzData::pinyin_to_codes(std::string_view pinyin) {
  // Noted before the lookup, so a test also sees the questions that had no answer.
  pinyin_asked.emplace_back(pinyin);
  auto it = syllables.find(std::string(pinyin));
  return it == syllables.end() ? std::string() : it->second;
}

std::string TableHzData::codes_to_chars(std::string_view syllable_codes) {
  std::string chars;
  for (size_t i = 0; i + 1 < syllable_codes.size(); i += 2) {
    auto it = syllable_chars.find(std::string(syllable_codes.substr(i, 2)));
    if (it != syllable_chars.end()) chars += it->second;
  }
  return chars;
}

std::optional<charmaker::DecompositionRecord> TableHzData::read_record(int index) {
  if (index < 0 || index >= charmaker::CHARACTER_COUNT) return std::nullopt;
  auto it = records.find(code_of_index(index));
  // A valid index without an entry reads as a record of two blank parts; only an index out of
  // range gives no record.
  if (it == records.end()) return charmaker::DecompositionRecord{"  ", "  ", false};
  return it->second;
}

void TableHzData::leaf_components(charmaker::CandidateList& list, size_t base,
                                  const charmaker::DecompositionRecord& record) {
  // Takes the two direct parts only and does not follow them into records of their own.
  for (const std::string& part : {record.first, record.second}) {
    if (is_character(part)) add_once(list, base, part);
  }
}

void TableHzData::shape_search(charmaker::CandidateList& list, size_t base, std::string_view code) {
  // Without this, a blank code would match each record whose second part is blank.
  if (code.size() < 2 || code[0] == ' ' || code[1] == ' ') return;
  for (const std::string& character : order_) {
    const charmaker::DecompositionRecord& record = records[character];
    if (record.first == code || record.second == code) add_once(list, base, character);
  }
}

std::string TableHzData::combine_search(std::string_view set_a, std::string_view set_b) {
  std::string out;
  for (const std::string& character : order_) {
    const charmaker::DecompositionRecord& r = records[character];
    // The parts may come in either order, but one must be from each set.
    if ((holds(set_a, r.first, 0) && holds(set_b, r.second, 0)) ||
        (holds(set_a, r.second, 0) && holds(set_b, r.first, 0))) {
      out += character;
    }
  }
  return out;
}

qivo_test::Options with_keys(const std::string& keys) {
  qivo_test::Options options;
  options.keys = keys;
  return options;
}

bool open_picker_in(pc::Process& p, charmaker::HzData& data, const std::string& text,
                    bool start_with_made_codes, int openings, PickerRun& run) {
  p.machine().bios().set_video_mode(GRAPHICS_MODE);
  qivo::Console con(p.machine());
  draw_main_box(con);
  std::unique_ptr<pc::Stream> file = pc::Stream::open(p.machine().dos(), "C:\\QIVOZZ.HZK", "rb");
  if (!file) return false;
  // One picker serves all the openings, so whatever it keeps between calls is in play from the
  // second on. Only the last result stays in run.picked.
  charmaker::CharPicker picker(con, data);
  for (int i = 0; i < openings; ++i) {
    run.picked = picker.pick(text, *file, start_with_made_codes);
    // The openings share one stream, and without the rewind the next would start where this one
    // stopped reading.
    file->seek(0, pc::SeekFrom::start);
  }
  run.text_attr = con.text_attr;
  run.current_box = con.current_box;
  return true;
}

PickerRun run_picker(qivo_test::TestMachine& tm, charmaker::HzData& data, const std::string& text,
                     bool start_with_made_codes, int openings, const std::string& made_file) {
  PickerRun run;
  tm.write_file("QIVOZZ.HZK", made_file);
  run.exit_code = tm.run([&](pc::Process& p) {
    // Exit code 3 means that QIVOZZ.HZK could not be opened and the picker never ran.
    return open_picker_in(p, data, text, start_with_made_codes, openings, run) ? 0 : 3;
  });
  return run;
}

PickerRun run_row_cell_picker(qivo_test::TestMachine& tm, uint16_t code) {
  PickerRun run;
  run.exit_code = tm.run([&](pc::Process& p) {
    p.machine().bios().set_video_mode(GRAPHICS_MODE);
    qivo::Console con(p.machine());
    draw_picker_box(con);
    run.picked = charmaker::row_cell_picker(con, code);
    return 0;
  });
  return run;
}

qivo_test::ScreenText box_text(qivo_test::TestMachine& tm, int row, int column, int count) {
  // `column` counts from 1 inside the box, so column 1 is the cell at INTERIOR_COLUMN.
  return tm.row_text(row).substr(static_cast<size_t>(INTERIOR_COLUMN + column - 1),
                                 static_cast<size_t>(count));
}

std::string box_attributes(qivo_test::TestMachine& tm, int row, int column, int count) {
  // Attributes take two characters per cell, so both the start and the length are doubled: three
  // cells give six characters.
  return tm.row_attributes(row).substr(static_cast<size_t>(2 * (INTERIOR_COLUMN + column - 1)),
                                       static_cast<size_t>(2 * count));
}

}  // namespace charmaker_test
