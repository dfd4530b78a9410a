// Tools 3 and 4: cutting a file too large for the editor into pieces
// (preferably at a page break), and replacing a byte string everywhere in a
// file, untypable bytes written as ^(n).
//
//   QIVOLT 3 [source]                  (the pieces' names are always asked)
//   QIVOLT 4 [source [output [answer [search [replacement]]]]]
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "toolbox/detail/qivolt.h"

namespace toolbox {
namespace {

// A piece ends after the line that makes it this long ...
constexpr long SPLIT_LINES = 900;
constexpr long SPLIT_BYTES = 40000;
// ... or, from this long on, after a line holding a page break.
constexpr long SPLIT_SOFT_LINES = 800;
constexpr long SPLIT_SOFT_BYTES = 35000;
constexpr const char* PAGE_BREAK = "^^";

constexpr size_t REPLACE_BUFFER = 1200;
constexpr size_t REPLACE_WRITTEN = 1100;  // written when a full buffer has no match
constexpr size_t REPLACE_KEPT = REPLACE_BUFFER - REPLACE_WRITTEN;

constexpr size_t SPLIT_SOURCE_ARGUMENT = 2;
constexpr size_t SOURCE_ARGUMENT = 2;
constexpr size_t OUTPUT_ARGUMENT = 3;
constexpr size_t ANSWER_ARGUMENT = 4;
constexpr size_t SEARCH_ARGUMENT = 5;
constexpr size_t REPLACEMENT_ARGUMENT = 6;

bool holds_page_break(const std::string& line) {
  bool found = false;
  for_each_text_piece(line, [&](char* piece) {
    qivo::strip_control_codes(piece, piece, true);
    if (std::strstr(piece, PAGE_BREAK) != nullptr) found = true;
  });
  return found;
}

}  // namespace

// Every ^(n) of the text becomes the byte n; any other caret stays.
std::string decode_caret_bytes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == '(') {
      size_t j = i + 2;
      unsigned value = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
        value = (value * 10 + static_cast<unsigned>(text[j] - '0')) & 0xFFFF;
        ++j;
      }
      if (j > i + 2 && j < text.size() && text[j] == ')') {
        out.push_back(static_cast<char>(value & 0xFF));
        i = j;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

size_t find_bytes(const uint8_t* buffer, size_t length, const std::string& pattern) {
  if (pattern.empty() || pattern.size() > length) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(pattern.data());
  const uint8_t* at = std::search(buffer, buffer + length, p, p + pattern.size());
  return at == buffer + length ? 0 : static_cast<size_t>(at - buffer) + 1;
}

void Qivolt::split_file() {
  say_line("将一个大文件 (体积大于40k 或行数多于900行) 切成若干小文件");
  newline();
  std::unique_ptr<pc::Stream> source =
      open_source(ask_file_name("被切文件的文件名  ", SPLIT_SOURCE_ARGUMENT), true);
  bool ended = false;
  std::string line;
  for (long piece = 1; !ended; ++piece) {
    std::unique_ptr<OutputFile> output;
    while (!output) {
      say("第");
      print_number(piece);
      say("个要生成的小文件的文件名  ");
      std::string typed;
      // No more keys: no piece can be named, and the source stays as it is.
      if (!keys_->read_line(typed)) toolbox_exit(EXIT_BAD_NAME);
      const std::string name(qivo::trim_spaces(typed));
      if (name.empty() || name.size() > FILE_NAME_MAX) continue;
      if (dos_->get_attributes(name).ok() && confirm_overwrite(name) != 'Y') continue;
      auto candidate = std::make_unique<OutputFile>(*dos_, name);
      if (candidate->create(REPLACE_READ_ONLY)) output = std::move(candidate);
    }
    long lines = 0, bytes = 0;
    for (;;) {
      if (read_toolbox_line(line, *source) == TOOLBOX_LINE_END) {
        ended = true;
        break;
      }
      if (!write_toolbox_line(line, output->stream())) break;
      ++lines;
      bytes += static_cast<long>(line.size()) + 2;
      if (lines >= SPLIT_LINES || bytes >= SPLIT_BYTES) break;
      if ((lines >= SPLIT_SOFT_LINES || bytes >= SPLIT_SOFT_BYTES) && holds_page_break(line)) break;
    }
    if (source->error()) toolbox_exit(EXIT_NO_SOURCE);
    output->stream().putc(qivo::TEXT_END);
    commit_output(*output);
    say("..........第");
    print_number(piece);
    say("个文件的体积为");
    print_number(bytes);
    say("字节,  共");
    print_number(lines);
    say("行");
    newline();
    newline();
  }
  toolbox_exit(EXIT_OK);
}

int Qivolt::ask_pattern(std::string& pattern, std::string_view label, size_t index) {
  say("请输入");
  say(label);
  say_line("的字符串, 对于其中不可输入的字符, 可以用 ^() 函数替代");
  say_line("   例如 BASIC 的表达式 \"ABC\"+chr$(7)+\"WARN \"");
  say_line("   可以输入成:   ABC^(7)WARN^(32)");
  std::string typed;
  if (has_argument(index)) {
    typed = arguments_[index];
    print(typed);
    newline();
  } else if (!keys_->read_line(typed)) {
    toolbox_exit(EXIT_BAD_CHOICE);
  }
  pattern = decode_caret_bytes(typed);
  print("           ........");
  say(label);
  say("的字符串之长度 =");
  print_number(static_cast<long>(pattern.size()));
  newline();
  newline();
  return static_cast<int>(pattern.size());
}

void Qivolt::replace_strings() {
  say_line("替换文件中某些特殊字符(串)");
  std::unique_ptr<pc::Stream> source =
      open_source(ask_file_name("被转换的源文件之文件名 ", SOURCE_ARGUMENT));
  std::unique_ptr<OutputFile> output =
      create_output(ask_file_name("转换输出文件之文 件 名 ", OUTPUT_ARGUMENT), ANSWER_ARGUMENT);
  std::string search, replacement;
  while (ask_pattern(search, "被搜索", SEARCH_ARGUMENT) == 0) {
    if (has_argument(SEARCH_ARGUMENT)) toolbox_exit(EXIT_BAD_CHOICE);
  }
  ask_pattern(replacement, "用于替换", REPLACEMENT_ARGUMENT);

  pc::Stream& out = output->stream();
  std::vector<uint8_t> buffer(REPLACE_BUFFER);
  size_t length = 0;
  bool exhausted = false;
  for (;;) {
    if (!exhausted) {
      length += source->read(buffer.data() + length, REPLACE_BUFFER - length);
      exhausted = length < REPLACE_BUFFER;
    }
    if (const size_t at = find_bytes(buffer.data(), length, search)) {
      out.write(buffer.data(), at - 1);
      out.write(replacement.data(), replacement.size());
      const size_t after = at - 1 + search.size();
      std::memmove(buffer.data(), buffer.data() + after, length - after);
      length -= after;
      continue;
    }
    if (exhausted) {
      out.write(buffer.data(), length);
      break;
    }
    out.write(buffer.data(), REPLACE_WRITTEN);
    std::memmove(buffer.data(), buffer.data() + REPLACE_WRITTEN, REPLACE_KEPT);
    length = REPLACE_KEPT;
    if (out.error()) break;
  }
  if (source->error()) toolbox_exit(EXIT_NO_SOURCE);
  // The source may be the file the output replaces: DOS deletes no open file.
  source->close();
  commit_output(*output);
  toolbox_exit(EXIT_OK);
}

}  // namespace toolbox
