// Tool 7: a text turned into a demonstration file (the keys that type it), a
// demonstration file into its editable text form, and that form back.
//
//   QIVOLT 7 [source [output [answer [mode]]]]
#include <memory>
#include <optional>
#include <vector>

#include "common/encoding_check.h"
#include "common/textline.h"
#include "formats/qivo60.h"
#include "pc/dos/stream.h"
#include "toolbox/demo_keys.h"
#include "toolbox/detail/qivolt.h"

namespace toolbox {
namespace {

constexpr size_t SOURCE_ARGUMENT = 2;
constexpr size_t OUTPUT_ARGUMENT = 3;
constexpr size_t ANSWER_ARGUMENT = 4;
constexpr size_t MODE_ARGUMENT = 5;

// Each word goes out low byte first whatever the host's byte order: 0x1C0D becomes 0D 1C, the
// order in which mode 2 reads the pairs.
bool write_words(pc::Stream& out, const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  bytes.reserve(2 * words.size());
  for (const uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out.write(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

void Qivolt::demonstration_files() {
  say_line("文本文件转成演示");
  newline();
  const std::string source_name = ask_file_name("被转换的源文件之文件名 ", SOURCE_ARGUMENT);
  std::unique_ptr<pc::Stream> source = open_source(source_name);
  std::unique_ptr<OutputFile> output =
      create_output(ask_file_name("转换输出文件之文 件 名 ", OUTPUT_ARGUMENT), ANSWER_ARGUMENT);
  int mode = 0;
  if (has_argument(MODE_ARGUMENT)) {
    mode = arguments_[MODE_ARGUMENT].empty() ? 0 : arguments_[MODE_ARGUMENT][0];
  } else {
    say_line("请选择: 1---将纯文本文件转换成演示");
    say_line("        2---将演示文件转换成文本格式");
    say_line("        3---将文本格式转换成演示格式");
    say("   其它键---放弃  ");
    mode = keys_->read_key();
    newline();
  }
  // The output is still just a temporary file here, so giving up leaves an existing file of that
  // name as it was.
  if (mode < '1' || mode > '3') toolbox_exit(EXIT_OK);

  // The source of mode 2 holds binary key words, not text.
  if (mode != '2') qivo::warn_if_not_gb2312(*dos_, source_name);
  KeyNames names;
  if (mode != '1') {
    std::unique_ptr<pc::Stream> data = pc::Stream::open(*dos_, formats::QIVO60_FILE_NAME, "rb");
    // The bare name is tried first, then the program's own directory. A missing file and one
    // without readable names end the same way, since loaded stays empty in both cases.
    if (!data) {
      data = pc::Stream::open(*dos_, program_directory() + formats::QIVO60_FILE_NAME, "rb");
    }
    std::optional<KeyNames> loaded;
    if (data) loaded = formats::read_key_names(*data);
    if (!loaded) {
      say_line("QIVO60.DAT 不存在");
      process_->exit(EXIT_NO_KEY_NAMES);
    }
    names = std::move(*loaded);
  }

  pc::Stream& out = output->stream();
  std::vector<uint16_t> words;
  std::string line;
  if (mode == '2') {
    DemoToText text(names);
    uint8_t pair[2];
    // An odd last byte makes the read return 1 and is dropped. Taking the text after each word
    // keeps it from piling up in memory.
    while (source->read(pair, 2) == 2) {
      text.add(static_cast<uint16_t>(pair[0] | pair[1] << 8));
      const std::string piece = text.take_text();
      if (out.write(piece.data(), piece.size()) != piece.size()) break;
    }
    // Without this a named key still being counted, or the closing quote of a run, would be lost.
    text.finish();
    const std::string rest = text.take_text();
    out.write(rest.data(), rest.size());
    out.putc(qivo::TEXT_END);
  } else {
    while (read_toolbox_line(line, *source) != TOOLBOX_LINE_END) {
      words.clear();
      if (mode == '1') {
        text_line_to_demo(line, words);
      } else {
        text_format_line_to_demo(line, names, words);
      }
      if (!write_words(out, words)) break;
    }
    // Mode 3 needs no end words added: mode 2 writes them out like other keys, 0x0011 as index 169
    // (if it has a name) and 0x1559 as the character Y, and mode 3 turns these back into the same
    // words.
    if (mode == '1') write_words(out, {DEMO_END[0], DEMO_END[1]});
  }
  if (source->error()) toolbox_exit(EXIT_NO_SOURCE);
  commit_output(*output);
  toolbox_exit(EXIT_OK);
}

}  // namespace toolbox
