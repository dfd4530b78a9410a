#include "tabledbf/tests/tbldbf_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "pc/machine/charset.h"
#include "tabledbf/tbldbf.h"
#include "tests/harness/host_command.h"

namespace tbldbf_test {
namespace {

// Bytes a text takes in GB2312: two for every character beyond ASCII.
int gb_width(std::string_view utf8) {
  int width = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80) {
      width += 1;
    } else if ((c & 0xC0) != 0x80) {
      // Counts the first byte of a UTF-8 character and skips its continuation bytes (10xxxxxx): 张三
      // is six bytes here and gives 4.
      width += 2;
    }
  }
  return width;
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const qivo_test::CheckingScript& dbfread_script() {
  static const qivo_test::CheckingScript script(TBLDBF_DBFREAD_SCRIPT);
  return script;
}

}  // namespace

std::string rule(const Widths& widths, std::string_view left, std::string_view middle_char,
                 std::string_view right) {
  std::string line(left);
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) line += middle_char;
    // A rule character takes two bytes, so a width of 8 gets four of them; an odd width rounds
    // down.
    line += repeat("─", widths[i] / 2);
  }
  return line + std::string(right);
}

std::string top(const Widths& widths) {
  return rule(widths, "┌", "┬", "┐");
}
std::string middle(const Widths& widths) {
  return rule(widths, "├", "┼", "┤");
}
std::string bottom(const Widths& widths) {
  return rule(widths, "└", "┴", "┘");
}

std::string row(const Widths& widths, const std::vector<std::string>& cells) {
  std::string line = "│";
  for (size_t i = 0; i < cells.size(); ++i) {
    // A cell past the end of `widths` takes its own width. A cell wider than its column is kept
    // whole and pushes the later borders to the right.
    const int width = i < widths.size() ? widths[i] : gb_width(cells[i]);
    line += cells[i];
    line += std::string(static_cast<size_t>(std::max(0, width - gb_width(cells[i]))), ' ');
    line += "│";
  }
  return line;
}

std::string row(const Widths& widths, std::initializer_list<std::string_view> cells) {
  std::vector<std::string> texts;
  for (std::string_view cell : cells) texts.emplace_back(cell);
  return row(widths, texts);
}

std::string gb_text(const std::vector<std::string>& utf8_lines) {
  std::string text;
  for (const std::string& line : utf8_lines) text += pc::gb(line) + "\r\n";
  return text;
}

Tbldbf::Tbldbf(std::string keys, qivo_test::Options options)
    : machine_([&] {
        // The keys must be in the options before machine_ is built from them; they replace keys
        // that the caller set there.
        options.keys = std::move(keys);
        return options;
      }()) {
  machine_.add_programs(tbldbf::register_tbldbf);
}

int Tbldbf::run(const std::string& tail) {
  machine_.clear_output();
  return machine_.run_program("TBLDBF.EXE", tail);
}

std::string Tbldbf::out() const {
  return pc::utf8(machine_.out());
}

void Tbldbf::write_text(const std::string& name, const std::vector<std::string>& utf8_lines,
                        char drive) {
  machine_.write_file(name, gb_text(utf8_lines), drive);
}

std::string Tbldbf::host_path(const std::string& name, char drive) const {
  return machine_.host_dir(drive) + "/" + name;
}

bool dbfread_available(std::string& why) {
  if (dbfread_script().available()) return true;
  why =
      "python3-dbfread is not installed (apt-get install python3-dbfread): "
      "the tables are not read back by an independent reader";
  return false;
}

DbfReadTable read_with_dbfread(const std::string& host_path) {
  return qivo_test::read_with_dbfread(dbfread_script(), host_path);
}

void expect_dbfread_reads(const std::string& host_path, const ExpectedTable& expected) {
  std::string why;
  // The skip, like the ASSERT below, returns from this helper alone, so the calling test goes on.
  if (!dbfread_available(why)) GTEST_SKIP() << why;
  const DbfReadTable table = read_with_dbfread(host_path);
  ASSERT_EQ(table.error, "") << host_path;
  EXPECT_EQ(table.fields, expected.fields) << host_path;
  EXPECT_EQ(table.records, expected.records) << host_path;
}

uint32_t le16(const std::string& bytes, size_t at) {
  // Missing bytes give a number that no 16-bit value equals, so a comparison fails instead of
  // reading past the end.
  if (at + 2 > bytes.size()) return 0xFFFFFFFF;
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t le32(const std::string& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0xFFFFFFFF;
  return le16(bytes, at) | (le16(bytes, at + 2) << 16);
}

}  // namespace tbldbf_test
