/*
 * Maps two-byte codes to record indices and back, and opens the data file. Characters come first,
 * 94 to a row, and pseudo-component names follow as two base-36 digits, so one run of integers
 * covers both kinds; char_index and index_to_code rely on this same layout and must change
 * together. HzData::open passes the handle on only after the header has been checked against the
 * file's length.
 */
#include "charmaker/hz_data.h"

#include <array>

#include "charmaker/hz_data_file.h"
#include "formats/qivohz.h"
#include "pc/dos/dos.h"

namespace charmaker {
namespace {

constexpr uint8_t FIRST_CHARACTER_ROW = 0xB0;
constexpr uint8_t LAST_CHARACTER_ROW = 0xF7;
constexpr uint8_t FIRST_CELL = 0xA1;
constexpr int CELLS_PER_ROW = 94;
constexpr std::string_view BASE36_DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A name digit: bytes up to 0x40 count from '0', those above from 'A' - 10.
int name_digit(uint8_t byte) {
  // 'A' (0x41) gives 10 and 'Z' gives 35; 'a' would give 42, so small letters are refused.
  const int digit = byte <= 0x40 ? byte - 0x30 : byte - 0x37;
  return digit >= 0 && digit < 36 ? digit : -1;
}

}  // namespace

int char_index(std::string_view code) {
  if (code.size() < 2 || code[0] == ' ' || code[1] == ' ') return -1;
  const auto hi = static_cast<uint8_t>(code[0]);
  const auto lo = static_cast<uint8_t>(code[1]);
  if (hi >= 0x80) {
    // Rows past 0xF7 would run into the pseudo-components' indices.
    if (hi < FIRST_CHARACTER_ROW || hi > LAST_CHARACTER_ROW || lo < FIRST_CELL || lo == 0xFF) {
      return -1;
    }
    // B0 A1 gives 0 and F7 FE gives 71 * 94 + 93 = 6767, the last index below
    // PSEUDO_COMPONENT_BASE.
    return (hi - FIRST_CHARACTER_ROW) * CELLS_PER_ROW + (lo - FIRST_CELL);
  }
  const int high_digit = name_digit(hi);
  const int low_digit = name_digit(lo);
  if (high_digit < 0 || low_digit < 0) return -1;
  // "1A" gives 6768 + 1 * 36 + 10 = 6814.
  return PSEUDO_COMPONENT_BASE + high_digit * 36 + low_digit;
}

std::string index_to_code(int index) {
  if (index >= 0 && index < CHARACTER_COUNT) {
    return {static_cast<char>(FIRST_CHARACTER_ROW + index / CELLS_PER_ROW),
            static_cast<char>(FIRST_CELL + index % CELLS_PER_ROW)};
  }
  const int k = index - PSEUDO_COMPONENT_BASE;
  // A negative index also ends here, as the two blanks that mean no component.
  if (k < 0 || k >= formats::PSEUDO_NAME_LIMIT) return "  ";
  return {BASE36_DIGITS[static_cast<size_t>(k / 36)], BASE36_DIGITS[static_cast<size_t>(k % 36)]};
}

std::string hz_data_path(std::string_view program_path) {
  const size_t slash = program_path.rfind('\\');
  const std::string directory = slash == std::string_view::npos
                                    ? "C:\\QIVO\\"
                                    : std::string(program_path.substr(0, slash + 1));
  return directory + HZ_DATA_FILE_NAME;
}

std::unique_ptr<HzData> HzData::open(pc::Dos& dos, std::string_view path, std::string& error) {
  const auto opened = dos.open(path, pc::OpenMode::read);
  if (!opened.ok()) {
    error = std::string(path) + " not exist";
    return nullptr;
  }
  const uint16_t handle = opened.value;
  // No object owns the handle until HzDataFile is made, so a refusal has to close it.
  auto refuse = [&](const std::string& reason) -> std::unique_ptr<HzData> {
    dos.close(handle);
    error = std::string(path) + " damaged: " + reason;
    return nullptr;
  };
  // The seek to the end yields the length; the position must go back to 0 before the header is
  // read.
  const auto size = dos.seek(handle, 0, pc::SeekFrom::end);
  if (!size.ok()) return refuse("cannot be read");
  std::array<uint8_t, formats::QIVOHZ_HEADER_SIZE> header{};
  if (!dos.seek(handle, 0, pc::SeekFrom::start).ok()) return refuse("cannot be read");
  const auto got = dos.read(handle, header);
  if (!got.ok() || got.value != header.size()) return refuse("file too short for its header");
  std::string reason;
  const auto layout = formats::check_qivohz_header(header, size.value, reason);
  if (!layout) return refuse(reason);
  return std::make_unique<HzDataFile>(dos, handle, *layout);
}

}  // namespace charmaker
