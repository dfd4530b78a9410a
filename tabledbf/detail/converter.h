// The TBLDBF program object: one run's state, split between converter.cpp
// (command line, database, dialogue, messages) and table_phases.cpp (header
// scan and record phase).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/key_input.h"
#include "common/textline.h"
#include "pc/machine/program.h"
#include "tabledbf/table_scan.h"

namespace pc {
class Dos;
class Machine;
class Stream;
}  // namespace pc

namespace tbldbf {

// Exit codes.
enum ExitCode : int {
  EXIT_OK = 0,
  EXIT_ARGUMENTS = 1,
  EXIT_DATABASE_EXISTS = 2,
  EXIT_BAD_HEADER = 3,
  EXIT_NEEDS_QUESTIONS = 4,
  EXIT_VALUE_TOO_LONG = 6,
  EXIT_BAD_RANGE = 7,
  EXIT_NO_TEXT = 8,
  EXIT_NO_NAME = 9,
  EXIT_NO_MEMORY = 10,
  EXIT_NO_TABLE = 11,
  EXIT_WRITE_FAILED = 12,
  EXIT_CANNOT_CREATE = 13,
  EXIT_USER_STOP = 14,
  EXIT_IRREGULAR_LINE = 15,
};

// How much of a line or a cell the messages show.
inline constexpr int SHOWN_ROW_BYTES = 78;
inline constexpr int SHOWN_CELL_BYTES = 68;

struct CommandOptions {
  bool no_repeated_header = false;  // /H
  bool multi_line = false;          // /X
  bool marked_groups = false;       // /K
  uint32_t first_line = 0;          // /B=, 0 = no bound
  uint32_t last_line = 0;           // /E=, 0 = no bound
  bool recreate = false;            // /D
  bool refresh = false;             // /R
  bool append = false;              // /A
  bool ask_fields = false;          // /Q
};

enum HeaderPhase : int { BEFORE_TABLE = 0, IN_HEADER = 1, HEADER_CLOSED = 2 };

// What the reading of the table keeps from line to line.
struct TableScanState {
  uint32_t line_number = 0;  // physical lines read, the skipped ones included
  bool in_group = false;
  bool end_group_pending = false;
  HeaderPhase header_phase = BEFORE_TABLE;
  std::array<std::string, HEADER_LINES_MIXED> header_lines;
  int header_count = 0;
  int header_limit = HEADER_LINES_PLAIN;
  std::string pending_row;  // the first data row: the others must match it
  RowGeometry row_geometry;
  int table_columns = 0;
  bool has_header = false;

  // Record phase.
  bool page_header = false;  // inside a header repeated on a later page
  int skipped = 0;           // lines of it taken so far
  bool end_header = false;
  bool record_has_data = false;
  uint32_t written = 0;  // records written in this run
};

using qivo::KeyInput;

class Converter : public pc::Program {
 public:
  Converter();
  ~Converter() override;
  int run(pc::Process& process) override;

 private:
  // --- converter.cpp: the main flow ---
  void convert(std::vector<std::string> arguments);
  void parse_options(std::vector<std::string>& arguments);
  void open_text(const std::string& name);
  void choose_database_name(const std::vector<std::string>& arguments);
  void read_existing_database();
  void define_fields_automatically();
  void define_fields_by_dialogue();
  void ask_field(int index, const CellSpan& cell);
  std::string ask_field_name(const CellSpan& cell);
  char ask_field_type(const std::string& cell_bytes);
  void ask_width_and_decimals(char type, int& width, int& decimals);
  std::string header_text_of(const CellSpan& cell) const;
  // A cell wider than any field ends the run before anything is written.
  void refuse_wide_field(std::string_view name, std::string_view cell, int width);
  void refuse_empty_structure();
  void print_structure();
  void check_columns();
  void check_first_row();
  void make_backup();
  void open_database_for_writing();
  void create_database();
  void put_database_in_place();
  void drop_work_file();
  void finish_run();

  // --- table_phases.cpp: reading the table ---
  void scan_header();
  void end_header_scan(int columns);
  void take_last_header_line_as_row();
  void record_phase();
  bool process_new_line();  // true at the end of the text or range
  void classify_record_line(const char* line, bool& separator, bool& take);
  void take_back_repeated_header();
  void process_data_line(const char* line);

  // --- operations shared by both ---
  bool read_next_line();
  bool past_range() const;
  void write_record();
  [[noreturn]] void abort_with_line(int code, int count, const char* line);
  [[noreturn]] void end_with_write_error();
  void ask_continue();
  [[noreturn]] void exit_with_code(int code);
  void store_count_or_fail();

  void print(std::string_view gb2312);
  void say(std::string_view utf8);  // a message of the program, written in UTF-8
  void print_number(long value);
  void newline();
  void print_line_start(std::string_view line, size_t limit);

  pc::Process* process_ = nullptr;
  pc::Dos* dos_ = nullptr;
  std::unique_ptr<KeyInput> keys_;
  CommandOptions options_;

  // The text.
  std::unique_ptr<pc::Stream> text_;
  std::array<char, qivo::LINE_BUFFER_SIZE> line_{};
  TableScanState scan_;

  // The database.
  std::string database_name_;
  std::string backup_name_;
  // The database is written under this name beside the original and takes
  // the original's name only when the run ends, so that a run stopped half
  // way leaves the original as it was.
  std::string work_name_;
  // The backup's copy while it is made.
  std::string backup_work_name_;
  bool new_database_ = true;
  DbfHeader header_;
  std::vector<DbfField> fields_;
  std::vector<std::string> values_;
  std::string record_;
  uint32_t old_count_ = 0;
  uint16_t handle_ = 0;
  bool database_open_ = false;
  std::unique_ptr<DbfRecordWriter> writer_;
  std::array<char, qivo::COPY_BLOCK_SIZE> copy_buffer_{};
};

}  // namespace tbldbf
