// The QIVOLT program object: the menu and what the tools share (exit,
// questions, line reading and writing, output files written beside their
// final name), and one member per tool, each in its own file.
#pragma once

#include "common/key_input.h"
#include "common/output_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/program.h"

namespace pc {
class Dos;
class Machine;
class Stream;
}  // namespace pc

namespace toolbox {

// Exit codes of toolbox_exit, each with its message.
enum ExitCode : int {
  EXIT_OK = 0,
  EXIT_NO_SOURCE = 1,
  EXIT_BAD_NAME = 2,
  EXIT_BAD_CHOICE = 3,
  EXIT_NO_MEMORY = 4,
  EXIT_WRITE_FAILED = 5,  // a file could not be written whole; nothing was replaced
  EXIT_DAMAGED = 6,       // an image whose data end or break off early; left as it was
  EXIT_NO_KEY_NAMES = 7,
  EXIT_NOT_MONOCHROME = 8,  // a PCX of more than one bit a pixel; left as it was
};

// A name buffer of the tools holds 40 bytes: 39 characters and the NUL.
inline constexpr size_t FILE_NAME_MAX = 39;

// read_toolbox_line results.
inline constexpr int TOOLBOX_LINE_END = 0;
inline constexpr int TOOLBOX_LINE_HARD = 10;
inline constexpr int TOOLBOX_LINE_SOFT = 138;
// A line stores at most this many bytes; a longer one goes on in the next.
inline constexpr size_t TOOLBOX_LINE_MAX = 1499;

using qivo::KeyInput;

using qivo::OutputFile;
// The toolbox replaces a read-only output like any other (its files were
// removed after their attributes were cleared).
inline constexpr bool REPLACE_READ_ONLY = true;

// Reads one line without its line end (at most TOOLBOX_LINE_MAX bytes):
// TOOLBOX_LINE_HARD or TOOLBOX_LINE_SOFT, TOOLBOX_LINE_END at the end of the
// text (0x1A, the end of the file, or a read error).
int read_toolbox_line(std::string& line, pc::Stream& file);
// Writes the text and CR LF; false when the write failed.
bool write_toolbox_line(std::string_view text, pc::Stream& file);

// Runs a function for NUL-terminated text on each piece of a line between
// NUL bytes (the C-string helpers stop at a NUL; a line may hold some) and
// joins the results with the NULs.
template <class Function>
std::string for_each_text_piece(const std::string& line, Function&& work) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t nul = line.find('\0', start);
    std::string piece =
        line.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
    piece.push_back('\0');
    work(piece.data());
    out += piece.c_str();
    if (nul == std::string::npos) return out;
    out.push_back('\0');
    start = nul + 1;
  }
}

// Every ^(n) of a typed pattern becomes the byte n; other carets stay.
std::string decode_caret_bytes(std::string_view text);
// The 1-based position of the first occurrence of the pattern, 0 if none;
// bytes compared as they are.
size_t find_bytes(const uint8_t* buffer, size_t length, const std::string& pattern);

class Qivolt : public pc::Program {
 public:
  int run(pc::Process& process) override;

 private:
  // --- qivolt.cpp: menu and shared questions ---
  char choose_item();
  [[noreturn]] void toolbox_exit(int code);
  // The same with a message of its own in place of the code's.
  [[noreturn]] void toolbox_exit(int code, std::string_view message);
  int choose_key(char first, char last);
  // The answer from argument `index` (its first character, upper-cased), or
  // a key; Esc (27) when no key will come.
  int answer_key(size_t index, char first, char last);
  std::string ask_file_name(std::string_view label, size_t index);
  int confirm_overwrite(const std::string& name);
  bool has_argument(size_t index) const { return arguments_.size() > index; }
  // Opens the source for binary reading or ends with code 1; a `text` that
  // looks like UTF-8 or GBK gets a warning on standard error.
  std::unique_ptr<pc::Stream> open_source(const std::string& name, bool text = false);
  // Asks before replacing an existing output (or takes the answer from
  // argument `answer_index`), then creates it; ends with 0 on a refusal and
  // with 2 when it cannot be created.
  std::unique_ptr<OutputFile> create_output(const std::string& name, size_t answer_index);
  // Commits an output or ends with the write failure.
  void commit_output(OutputFile& output);
  std::string program_directory() const;

  void say(std::string_view utf8);
  void print(std::string_view gb2312);
  void print_number(long value);
  void newline();
  void say_line(std::string_view utf8);

  // --- the tools ---
  void display_setup();        // 1, display_setup.cpp
  void convert_table_lines();  // 2, convert.cpp
  void split_file();           // 3, file_tools.cpp
  void replace_strings();      // 4, file_tools.cpp
  void transpose_tables();     // 5, table_tools.cpp
  void overlay_tables();       // 6, table_tools.cpp
  void demonstration_files();  // 7, demo_files.cpp
  void rotate_pcx();           // 8, rotate.cpp

  // Helpers of the tools.
  int ask_pattern(std::string& pattern, std::string_view label, size_t index);
  int ask_rows(int proposal, size_t index);
  // Overlays one table file onto the accumulated table `from`, the new
  // accumulated table going to `to`.
  void overlay_one(const std::string& from, const std::string& to, const std::string& table,
                   int sign_kind);
  void finish_overlay(const std::string& result, const std::string& work, bool started);

  pc::Process* process_ = nullptr;
  pc::Dos* dos_ = nullptr;
  std::unique_ptr<KeyInput> keys_;
  std::vector<std::string> arguments_;
  bool item_from_command_line_ = false;
};

}  // namespace toolbox
