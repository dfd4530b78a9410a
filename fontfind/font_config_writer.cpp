#include "fontfind/font_config_writer.h"

#include "formats/font_config_rows.h"

#include <algorithm>
#include <array>
#include <span>

#include "common/textline.h"
#include "fontfind/font_files.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"

namespace fontfind {

using formats::CLOSING_RULE;
using formats::CONFIG_ROWS;
using formats::ConfigRow;
namespace {

constexpr std::string_view OPENING_RULE = "━━━━━━━━━━━━━━━━━┯━━━┯━━━━━━━━━━━━━━━━━";
constexpr std::string_view GROUP_SEPARATOR = "─────────────────┼───┼─────────────────";
constexpr std::string_view INTRODUCTION[] = {
    "    您的计算机系统中还存在以下字库，如果您想调整对字库的使用，您可以用下面的行",
    "依据行编号，替换本文件上面部分中与之对应的行。",
};

// First rows of the groups that hold paths. A config_row in FONT_KINDS has to be one of these or
// lie in the flag rows 25 to 29, or the kind is never written out.
constexpr int GROUP_HEADS[] = {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 19, 22};
// One library a group in each pass: one in the table and at most seven below it. What ranks ninth
// or lower in a group is not listed.
constexpr int PASSES = 8;
constexpr int FIRST_FLAG_ROW = 25;
constexpr int LAST_FLAG_ROW = 29;
constexpr int CURVE_FILL_ROW = 20;
constexpr int CURVE_FILL_PLAIN_LETTERS = 12;
constexpr std::size_t SONG_LETTER = 2;  // letter 3
constexpr std::size_t HEI_LETTER = 5;   // letter 6

// The values index FONT_KINDS, so they have to change together with that table.
enum Kind {
  VECTOR = 2,
  UCDOS_CURVE = 3,
  UCDOS_DOT = 5,
  WMDOS_DOT = 7,
  TIANHUI_DOT = 11,
  TIANHUI_VECTOR = 12,
  WPS_NT = 18,
  UCDOS_VECTOR = 19,
  WPS_NT_VECTOR = 20,
  TIANHUI_GB_DOT = 21,
};

// Has to agree with GROUP_HEADS: the result for one head stays below the next head, as 15 for 14
// does, or a row would be printed under two groups.
int last_row_of_group(int head) {
  switch (head) {
    case 1:
      return 4;
    case 14:
      return 15;
    case 16:
      return 17;
    case 19:
      return 21;
    case 22:
      return 24;
    default:
      return head;
  }
}

// Stored indices count from 1, so 1 means FONT_FILES[0]. A slot holding 0 is empty or used up; it
// and values above 193 give 0, which is no kind's number.
int kind_of_index(uint8_t stored) {
  if (stored == 0 || stored > FONT_FILE_COUNT) return 0;
  return FONT_FILES[static_cast<std::size_t>(stored - 1)].kind;
}

std::string two_digits(int n) {
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

class ConfigRows {
 public:
  ConfigRows() {
    for (const ConfigRow& r : CONFIG_ROWS) {
      std::string field = pc::gb(r.field);
      field.resize(std::max<std::size_t>(field.size(), VALUE_FIELD_SIZE), ' ');
      fields_.push_back(field);
    }
  }
  // The value at the field's start, blanks after it; a longer value runs on
  // over the marker, as the reader expects it only up to the first blank.
  void set(int row, const std::string& value) {
    std::string field = value;
    if (field.size() < VALUE_FIELD_SIZE) field.resize(VALUE_FIELD_SIZE, ' ');
    fields_[static_cast<std::size_t>(row - 1)] = field;
  }
  std::string& field(int row) { return fields_[static_cast<std::size_t>(row - 1)]; }
  std::string value(int row) const {
    const std::string& f = fields_[static_cast<std::size_t>(row - 1)];
    return f.substr(0, f.find(' '));
  }
  std::string line(int row) const {
    return fields_[static_cast<std::size_t>(row - 1)] + pc::gb("│第") + two_digits(row) +
           pc::gb("行│") + pc::gb(CONFIG_ROWS[static_cast<std::size_t>(row - 1)].description);
  }

 private:
  std::vector<std::string> fields_;
};

void fill_vector_rows(ConfigRows& rows, const std::string& dir, int kind) {
  switch (kind) {
    case WPS_NT_VECTOR:
      rows.set(1, qivo::join_path(dir, ""));
      rows.set(2, "DOT");
      rows.set(3, "FDOT");
      rows.set(4, qivo::join_path(dir, "GTDOT"));
      break;
    case TIANHUI_VECTOR:
      rows.set(1, qivo::join_path(dir, "VLJ"));
      rows.set(2, ".LIB");
      rows.set(3, ".LIB");
      rows.set(4, qivo::join_path(dir, "VLSBL.LIB"));
      break;
    default:
      rows.set(1, qivo::join_path(dir, "HZKSL"));
      // Kind 2 has names such as HZKSLSTJ and HZKSLSTF, which end in this J or the F of row 3.
      // Kind 19 has HZKSLST with no letter after it, so the row is left blank.
      rows.set(2, kind == VECTOR ? "J" : "");
      rows.set(3, "F");
      rows.set(4, qivo::join_path(dir, "HZKSLT"));
      break;
  }
}

void fill_curve_rows(pc::Dos& dos, ConfigRows& rows, const std::string& dir) {
  rows.set(19, dir);
  std::string& letters = rows.field(CURVE_FILL_ROW);
  // The row may still hold the letters of an earlier pass, so they go back to N before the sizes
  // decide again.
  for (int k = 0; k < CURVE_FILL_PLAIN_LETTERS; ++k) letters[static_cast<std::size_t>(k)] = 'N';
  // A file that can't be opened counts as size 0 and keeps its N, as does one of exactly 1200000
  // bytes.
  if (file_size(dos, qivo::join_path(dir, "HZKPSSTJ")) > CURVE_SIZE_LIMIT)
    letters[SONG_LETTER] = 'X';
  if (file_size(dos, qivo::join_path(dir, "HZKPSHTJ")) > CURVE_SIZE_LIMIT)
    letters[HEI_LETTER] = 'X';
}

// Rows of the group that are not set here, such as 15, 17 and 21, keep their defaults.
void fill_group(pc::Dos& dos, ConfigRows& rows, int head, const SearchRecord& record, int kind) {
  std::string dir(record.directory);
  switch (head) {
    case 1:
      fill_vector_rows(rows, dir, kind);
      break;
    case 6:
      rows.set(6, qivo::join_path(dir, "XSVI.DOT"));
      break;
    case 14:
      rows.set(14, qivo::join_path(dir, "HZK"));
      break;
    case 16:
      rows.set(16, qivo::join_path(dir, "GJ"));
      break;
    case 18:
      rows.set(18, dir);
      break;
    case 19:
      fill_curve_rows(dos, rows, dir);
      break;
    case 22:
      if (kind == TIANHUI_DOT) {
        rows.set(22, qivo::join_path(dir, "DL24SBL"));
        rows.set(23, qivo::join_path(dir, "DLJ"));
        rows.set(24, "T.LIB");
      } else {
        rows.set(22, qivo::join_path(dir, "GBD24T"));
        rows.set(23, qivo::join_path(dir, "GBJD"));
        rows.set(24, "");
      }
      break;
    default:
      rows.set(head, qivo::join_path(dir, file_of_kind(record, kind)));
      break;
  }
}

// Each row of the group just filled whose value the service would refuse
// for its length, once per row and value.
void note_long_values(const ConfigRows& rows, int head, std::vector<LongValue>& too_long) {
  for (int row = head; row <= last_row_of_group(head); ++row) {
    std::string value = rows.value(row);
    if (!formats::value_too_long(row, value)) continue;
    bool known = std::any_of(too_long.begin(), too_long.end(),
                             [&](const LongValue& v) { return v.row == row && v.value == value; });
    if (!known) too_long.push_back({row, value});
  }
}

std::string long_value_note(const LongValue& v) {
  return pc::gb("注意: 第") + two_digits(v.row) + pc::gb("行的 ") + v.value + pc::gb(" 长于 ") +
         std::to_string(formats::VALUE_CAPACITIES[static_cast<std::size_t>(v.row - 1)]) +
         pc::gb(" 个字符, QIVOFONT 读不全, 不会用它; 请把字库放到路径短些的目录") + "\r\n";
}

// The kind of the group's best library and its record, or -1.
int best_of_group(std::vector<SearchRecord>& records, int head, int& kind) {
  int best = -1;
  int best_count = 0;
  for (int k = 1; k <= FONT_KIND_COUNT; ++k) {
    if (FONT_KINDS[static_cast<std::size_t>(k)].config_row != head) continue;
    int count = 0;
    int r = best_record(records, k, count);
    // Strictly more, so on equal counts the lower kind number wins: 12 files of kind 2 beat 12 of
    // kind 19.
    if (r >= 0 && count > best_count) {
      best = r;
      best_count = count;
      kind = k;
    }
  }
  return best;
}

}  // namespace

int best_record(std::vector<SearchRecord>& records, int kind, int& count) {
  int best = -1;
  count = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    int n = 0;
    for (int i = 0; i < records[r].count; ++i)
      if (kind_of_index(records[r].files[i]) == kind) ++n;
    // Counts of 3, 5 and 5 give record 1 with count 5, as a later equal does not replace it.
    if (n > count) {
      count = n;
      best = static_cast<int>(r);
    }
  }
  return best;
}

std::string file_of_kind(const SearchRecord& record, int kind) {
  for (int i = 0; i < record.count; ++i)
    if (kind_of_index(record.files[i]) == kind)
      return std::string(FONT_FILES[static_cast<std::size_t>(record.files[i] - 1)].name);
  return {};
}

// Slots are zeroed, not removed, so record.count and the other positions stay valid while
// best_record no longer sees this kind in the record.
void mark_kind_used(SearchRecord& record, int kind) {
  for (int i = 0; i < record.count; ++i)
    if (kind_of_index(record.files[i]) == kind) record.files[i] = 0;
}

// Takes the position after a seek to the end as the size. A result of 0 stands for an empty file
// as well as for one that can't be opened or measured.
long file_size(pc::Dos& dos, const std::string& path) {
  pc::DosResult<uint16_t> opened = dos.open(path, pc::OpenMode::read);
  if (!opened.ok()) return 0;
  pc::DosResult<uint32_t> end = dos.seek(opened.value, 0, pc::SeekFrom::end);
  dos.close(opened.value);
  return end.ok() ? static_cast<long>(end.value) : 0;
}

FontConfigText build_font_config(pc::Dos& dos, std::vector<SearchRecord> records) {
  ConfigRows rows;
  FontConfigText out;
  for (int row = FIRST_FLAG_ROW; row <= LAST_FLAG_ROW; ++row)
    for (int k = 1; k <= FONT_KIND_COUNT; ++k) {
      int count = 0;
      if (FONT_KINDS[static_cast<std::size_t>(k)].config_row == row &&
          best_record(records, k, count) >= 0)
        rows.field(row)[0] = '1';
    }
  bool appended = false;
  for (int pass = 1; pass <= PASSES; ++pass) {
    for (int head : GROUP_HEADS) {
      int kind = 0;
      int best = best_of_group(records, head, kind);
      if (best < 0) continue;
      SearchRecord& record = records[static_cast<std::size_t>(best)];
      fill_group(dos, rows, head, record, kind);
      note_long_values(rows, head, out.too_long);
      mark_kind_used(record, kind);
      if (pass == 1) continue;
      if (!appended) {
        for (std::string_view line : INTRODUCTION) out.bytes += pc::gb(line) + "\r\n";
        out.bytes += pc::gb(OPENING_RULE) + "\r\n";
        appended = true;
      } else {
        out.bytes += pc::gb(GROUP_SEPARATOR) + "\r\n";
      }
      for (int row = head; row <= last_row_of_group(head); ++row)
        out.bytes += rows.line(row) + "\r\n";
    }
    if (pass == 1) {
      std::string first;
      for (int row = 1; row <= CONFIG_ROW_COUNT; ++row) {
        out.first_part_rows.push_back(rows.line(row));
        first += rows.line(row) + "\r\n";
      }
      first += pc::gb(CLOSING_RULE) + "\r\n";
      out.bytes = first + out.bytes;
    }
  }
  if (appended) out.bytes += pc::gb(CLOSING_RULE) + "\r\n";
  for (const LongValue& v : out.too_long) out.bytes += long_value_note(v);
  out.bytes += '\x1a';
  return out;
}

std::string font_config_path(std::string_view argv0) {
  // D:\TOOLS\FIND.EXE gives D:\TOOLS\QIVOFONT.CFG; a bare name without a backslash falls back to
  // C:\QIVO\.
  std::size_t slash = argv0.find_last_of('\\');
  std::string dir = slash == std::string_view::npos ? std::string("C:\\QIVO\\")
                                                    : std::string(argv0.substr(0, slash + 1));
  return dir + "QIVOFONT.CFG";
}

int replace_file(pc::Dos& dos, const std::string& path, const std::string& bytes) {
  std::string beside = path.substr(0, path.find_last_of('.')) + ".$$$";
  pc::DosResult<uint16_t> created = dos.create(beside);
  if (!created.ok()) return -1;
  constexpr std::size_t CHUNK = 32768;
  std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  bool whole = true;
  for (std::size_t at = 0; at < data.size() && whole; at += CHUNK) {
    std::span<const uint8_t> piece = data.subspan(at, std::min(CHUNK, data.size() - at));
    pc::DosResult<uint16_t> written = dos.write(created.value, piece);
    whole = written.ok() && written.value == piece.size();
  }
  if (dos.close(created.value) != 0) whole = false;
  if (!whole) {
    dos.remove(beside);
    return -1;
  }
  // In one step: removing the old file first left none under the name when
  // the run stopped in between.
  if (dos.rename_over(beside, path) != 0) {
    dos.remove(beside);
    return -1;
  }
  return 0;
}

}  // namespace fontfind
