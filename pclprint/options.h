// QIVOPCL's command line: the options appended to the document name, the
// paper line of the parameter file, the merge row's address and the merge
// fields it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qivopcl {

struct PrintOptions {
  int printer_type = 0;     // /PRN= 1-5, stored as type 0-4
  int top_code = 1;         // /TC= page number of the first page
  int start_page = 1;       // /SP= first page printed (at least /TC)
  int paper_code = 1;       // /PS=
  int number_position = 0;  // /CP= 1-8, 0 no page numbers
  int middle_margin = 0;    // /MM= half-width columns, 0 unfolded
  int begin_line = 1;       // /BL=
  int line_count = 32000;   // /NL=, 32000 to the end
  int left_margin = 0;      // /LM= half-width columns
  int copies = 1;           // /NC=
  int wait_level = 3;       // /WP=
  int image_dpi = 300;      // /DPI=
  bool no_pause = false;    // /NP
  bool to_file = false;     // /F
  bool to_pdf = false;      // /PDF: QIVO.PDF instead of the printer
};

inline constexpr int ALL_LINES = 32000;

// The value right after the first occurrence of `key` in the upper-cased
// argument when it is a decimal number within min..max, else the default.
int parse_int_option(std::string_view options, std::string_view key, int default_value, int min,
                     int max);

// The options of the document argument (upper-cased first).
PrintOptions parse_print_options(std::string_view argument);
// The document name: the argument up to its first '/'.
std::string document_name(std::string_view argument);

struct PaperParams {
  std::string setup;  // raw printer data, trailing blanks removed
  int height = 0;     // mm
  int width = 0;
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

// The paper line for the code, when `line` is one: bytes 2-3 "#2", the code
// as a decimal number at byte 6.
std::optional<PaperParams> parse_paper_line(std::string_view line, int paper_code);

// "ssss:oooo" (four lower-case hexadecimal digits, any one separator, four
// more): the segment and offset, or nothing.
struct MergeAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
std::optional<MergeAddress> parse_merge_address(std::string_view text);

// Cleans the merge row as it is fetched: cut at its first line end or NUL,
// tabs expanded, codes stripped (marks dropped).
std::string clean_merge_row(std::string_view raw);

// The text of cell k (from 1) of the merge row, trailing blanks left out;
// nothing when the row ends first.
std::optional<std::string> merge_cell(std::string_view row, int k);

// Replaces every merge field ("^" and 1-4 digits) of the NUL-terminated line
// (a buffer of `capacity` bytes) by its cell of the merge row.
void fill_merge_fields(char* line, int capacity, std::string_view row);

}  // namespace qivopcl
