// QIVOFONT.CFG from the search records: the 33 rows with the best library
// of each group, then the further libraries as ready-made replacement rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fontfind/search.h"
#include "formats/font_config_rows.h"

namespace pc {
class Dos;
}  // namespace pc

namespace fontfind {

using formats::CONFIG_ROW_COUNT;
inline constexpr int VALUE_FIELD_SIZE = 34;
inline constexpr long CURVE_SIZE_LIMIT = 1200000;

// The record with the most files of `kind` (the first of equals) and that
// count; -1 and 0 when no record has one.
int best_record(std::vector<SearchRecord>& records, int kind, int& count);
std::string file_of_kind(const SearchRecord& record, int kind);
void mark_kind_used(SearchRecord& record, int kind);
long file_size(pc::Dos& dos, const std::string& path);

// The whole file (GB2312, CR LF, the final 0x1A) and the 33 rows of its
// first part as they are shown.
// `too_long`: the rows written with a path longer than the service keeps
// of that row (formats::VALUE_CAPACITIES): it would never find the file.
// The rows stand as written; a note under them in the file says so.
struct LongValue {
  int row;
  std::string value;
};
struct FontConfigText {
  std::string bytes;
  std::vector<std::string> first_part_rows;
  std::vector<LongValue> too_long;
};
FontConfigText build_font_config(pc::Dos& dos, std::vector<SearchRecord> records);

// The path QIVOFONT.CFG is written to for a program started as argv0.
std::string font_config_path(std::string_view argv0);
// Writes `bytes` beside the old file and renames it into place only when
// whole: 0, or -1 (the old file untouched).
int replace_file(pc::Dos& dos, const std::string& path, const std::string& bytes);

}  // namespace fontfind
