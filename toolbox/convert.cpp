// Tool 2: every table line of a file in another form (row 9, row 6, code
// page 437 pairs) and weight.
//
//   QIVOLT 2 [form [weight [source [output [answer]]]]]
#include <memory>

#include "common/tableline.h"
#include "common/textline.h"
#include "pc/dos/stream.h"
#include "toolbox/detail/qivolt.h"

namespace toolbox {
namespace {

// Position 1 is the tool number, so in "QIVOLT 2 1 3" the form is argument 2 and the weight
// argument 3.
constexpr size_t FORM_ARGUMENT = 2;
constexpr size_t WEIGHT_ARGUMENT = 3;
constexpr size_t SOURCE_ARGUMENT = 4;
constexpr size_t OUTPUT_ARGUMENT = 5;
constexpr size_t ANSWER_ARGUMENT = 6;

constexpr const char* FORM_CHOICES[] = {
    "转换成 09 区表格线符",
    "转换成 06 区表格线符",
    "转换成 英文 表格线符",
};
constexpr const char* WEIGHT_CHOICES[] = {
    "转换后线符的粗细不变",
    "转换成 全细的 表格线",
    "转换成 全粗的 表格线",
};

}  // namespace

void Qivolt::convert_table_lines() {
  say_line("转换文件中的表格线类型");
  newline();
  // Only the first byte of an argument counts; an empty one gives 0 and ends the tool as key 0
  // does in the menu. The result is the character '1' to '3', not a number.
  const auto choose = [&](const char* const(&choices)[3], size_t index) {
    int key = 0;
    if (has_argument(index)) {
      key = arguments_[index].empty() ? 0 : static_cast<uint8_t>(arguments_[index][0]);
    } else {
      say("      请选择:  1 ----- ");
      say_line(choices[0]);
      say("               2 ----- ");
      say_line(choices[1]);
      say("               3 ----- ");
      say_line(choices[2]);
      say_line("               0 ----- 退                出");
      key = keys_->read_key();
    }
    if (key < '1' || key > '3') toolbox_exit(EXIT_OK);
    say_line(choices[key - '1']);
    return static_cast<char>(key);
  };
  const char form = choose(FORM_CHOICES, FORM_ARGUMENT);
  const char weight = choose(WEIGHT_CHOICES, WEIGHT_ARGUMENT);

  // Opened before the output is asked for, so a missing source ends the tool before any question
  // about overwriting.
  std::unique_ptr<pc::Stream> source =
      open_source(ask_file_name("被转换的源文件之文件名 ", SOURCE_ARGUMENT), true);
  std::unique_ptr<OutputFile> output =
      create_output(ask_file_name("转换输出文件之文 件 名 ", OUTPUT_ARGUMENT), ANSWER_ARGUMENT);

  std::string line;
  // Soft and hard ends are not told apart, so both go out as CR LF.
  while (read_toolbox_line(line, *source) != TOOLBOX_LINE_END) {
    const std::string converted = for_each_text_piece(line, [&](char* piece) {
      // Both calls work inside the piece's own buffer: the text may shrink but must not grow.
      if (form != qivo::FORM_ROW9) qivo::strip_control_codes(piece, piece, true);
      qivo::convert_table_line_chars(piece, form, weight);
    });
    if (!write_toolbox_line(converted, output->stream())) break;
  }
  // The reader reports a read error as the end of the text, so without this check a shortened file
  // would replace the old one.
  if (source->error()) {
    output->discard();
    toolbox_exit(EXIT_NO_SOURCE);
  }
  output->stream().putc(qivo::TEXT_END);
  // The source may be the file the output replaces: DOS deletes no open file.
  source->close();
  commit_output(*output);
  toolbox_exit(EXIT_OK);
}

}  // namespace toolbox
