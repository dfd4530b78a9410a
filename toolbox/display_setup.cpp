// Tool 1: how the user's Chinese character system and display work, written
// into record 2 of the editor's QIVO60.DAT beside the program.
//
//   QIVOLT 1 [card [direct-writing [display [rows [colour]]]]]
#include <memory>

#include "common/textline.h"
#include "formats/qivo60.h"
#include "pc/dos/stream.h"
#include "toolbox/detail/qivolt.h"

namespace toolbox {
namespace {

// Asks which Chinese character system and display the user has and stores the answers as five
// bytes in one record of an existing settings file. display_setup opens the file first, so a
// missing one ends the tool before any question. The answers collect in a Settings value, filled
// from the tables by letter minus 'A', and are written only once the last question is answered.
// Esc at a lettered question therefore leaves the file as it was. Each question takes its
// command-line argument if there is one, otherwise the keyboard.
constexpr int KEY_ESC = 27;

constexpr size_t CARD_ARGUMENT = 2;
constexpr size_t DIRECT_ARGUMENT = 3;
constexpr size_t DISPLAY_ARGUMENT = 4;
constexpr size_t ROWS_ARGUMENT = 5;
constexpr size_t COLOUR_ARGUMENT = 6;

constexpr int ROWS_MIN = 10;
constexpr int ROWS_MAX = 25;

constexpr const char* CARD_LINES[] = {
    "  请选择所用汉卡或汉字系统的种类:（如果您想匹配打印字库，请在DOS下运行QIVOFD)",
    "        A --- 联想,方正(金山)等VGA类硬件字符型汉卡",
    "        B --- CVGA汉卡",
    "        C --- CEGA,双星,014汉卡",
    "        D --- 老长城CH汉卡",
    "        E --- 一般汉卡或软汉字系统",
    "    Esc键 --- 放弃选择",
};
constexpr const char* DIRECT_LINES[] = {
    "  该汉卡或汉字系统是否支持“直接写屏”?",
    "        A --- 不支持 (如:低版本CCDOS、2.13、TLS等)",
    "        B --- 支持 (如:CXDOS、天汇、LSDOS、中国龙、UCDOS 3.x等)",
    "        C --- 不知道",
    "    Esc键 --- 放弃选择",
};
constexpr const char* DISPLAY_LINES[] = {
    "  所用的显示器(卡)",
    "        A --- 彩色 VGA 类显示器(卡)",
    "        B --- 黑白灰度 VGA 类显示器(卡)或液晶显示器",
    "        C --- EGA-350 显示器(卡)",
    "        D --- Color400 显示器(卡)",
    "        E --- CGA 显示器(卡)",
    "        F --- MCGA 单色显示器(卡)",
    "        G --- 大力神单色显示器(卡)",
    "    Esc键 --- 放弃选择",
};

// Hardware cards A to D.
constexpr uint8_t CARD_TYPE[4] = {2, 1, 1, 6};
// Same index as CARD_TYPE: answer C is index 2 and gives type 1 with adapter 0x09. Both tables
// need one entry for each letter from A to D.
constexpr uint8_t CARD_ADAPTER[4] = {0x01, 0x0A, 0x09, 0x0B};
// Displays A to G of the other systems.
constexpr int DISPLAY_ROWS[7] = {25, 25, 18, 18, 10, 25, 18};
// The 0 entries belong to displays C and D. It is a marker and is never written: display_setup
// replaces it with COLOUR_COLOUR or COLOUR_MONO.
constexpr uint8_t DISPLAY_COLOUR[7] = {2, 3, 0, 0, 1, 1, 1};  // 0: asked
constexpr uint8_t DISPLAY_ADAPTER[7] = {1, 1, 2, 4, 5, 6, 7};

constexpr uint8_t TYPE_NO_DIRECT_WRITING = 4;
constexpr uint8_t TYPE_OTHER = 5;
constexpr uint8_t COLOUR_MONO = 1;
constexpr uint8_t COLOUR_COLOUR = 2;

// The defaults for rows and colour are what cards A to D end up with, since that branch sets only
// type, adapter and card. Changing them changes what is written for those cards.
struct Settings {
  int rows = 25;
  uint8_t type = 0;
  uint8_t colour = COLOUR_COLOUR;
  uint8_t adapter = 1;
  uint8_t card = 0;
};

// Sets one byte of the file's bytes, growing them with zeros as a write
// past the end of the file would.
void write_setting_byte(std::string& bytes, int record, int offset, uint8_t value) {
  const size_t at = static_cast<size_t>(formats::qivo60_position(record, offset));
  if (bytes.size() <= at) bytes.resize(at + 1, '\0');
  bytes[at] = static_cast<char>(value);
}

bool read_whole(pc::Stream& file, std::string& bytes) {
  char piece[4096];
  for (size_t got; (got = file.read(piece, sizeof piece)) > 0;) bytes.append(piece, got);
  return !file.error();
}

}  // namespace

// Never rejects an answer: empty, non-numeric or out-of-range input gives the proposal, from the
// command line as well as from the keyboard.
int Qivolt::ask_rows(int proposal, size_t index) {
  say("  汉字系统的正文显示行数(不包括提示行) (10-25) ");
  print_number(proposal);
  print(">");
  std::string answer;
  if (has_argument(index)) {
    answer = arguments_[index];
    print(answer);
    newline();
  } else {
    keys_->read_line(answer);
  }
  // The number the answer starts with, as atoi reads it.
  const std::string_view text = qivo::trim_spaces(answer);
  int rows = 0;
  // The test against ROWS_MAX stops a long digit string before it can overflow: "1234" stops at
  // 123, which is out of range. "18x" gives 18, and "x" leaves 0.
  for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && rows <= ROWS_MAX; ++i) {
    rows = rows * 10 + (text[i] - '0');
  }
  return rows >= ROWS_MIN && rows <= ROWS_MAX ? rows : proposal;
}

void Qivolt::display_setup() {
  const std::string name = program_directory() + formats::QIVO60_FILE_NAME;
  std::unique_ptr<pc::Stream> file = pc::Stream::open(*dos_, name, "r+b");
  if (!file) {
    say_line("未能找到下述文件");
    print(name);
    newline();
    process_->exit(EXIT_OK);
  }
  newline();
  for (const char* line : CARD_LINES) say_line(line);
  const int card = answer_key(CARD_ARGUMENT, 'A', 'E');
  if (card == KEY_ESC) toolbox_exit(EXIT_OK);

  Settings s;
  if (card != 'E') {
    s.type = CARD_TYPE[card - 'A'];
    s.adapter = CARD_ADAPTER[card - 'A'];
    s.card = 1;
  } else {
    for (const char* line : DIRECT_LINES) say_line(line);
    const int direct = answer_key(DIRECT_ARGUMENT, 'A', 'C');
    if (direct == KEY_ESC) toolbox_exit(EXIT_OK);
    s.type = direct == 'A' ? TYPE_NO_DIRECT_WRITING : TYPE_OTHER;
    for (const char* line : DISPLAY_LINES) say_line(line);
    const int display = answer_key(DISPLAY_ARGUMENT, 'A', 'G');
    if (display == KEY_ESC) toolbox_exit(EXIT_OK);
    const int d = display - 'A';
    s.rows = ask_rows(DISPLAY_ROWS[d], ROWS_ARGUMENT);
    s.colour = DISPLAY_COLOUR[d];
    if (s.colour == 0) {
      say("  汉字系统能否支持彩色显示?   Y--支持  N--不支持");
      int key = 0;
      if (has_argument(COLOUR_ARGUMENT)) {
        key = arguments_[COLOUR_ARGUMENT].empty() ? 0 : arguments_[COLOUR_ARGUMENT][0];
      } else {
        key = keys_->read_key();
      }
      newline();
      s.colour = key == 'Y' || key == 'y' ? COLOUR_COLOUR : COLOUR_MONO;
    }
    s.adapter = DISPLAY_ADAPTER[d];
    s.card = 0;
  }

  // The five bytes go into a copy of the whole file that replaces it in one
  // step: written in place, a stop between them left the editor a mixture
  // of two set-ups.
  std::string bytes;
  if (!read_whole(*file, bytes)) toolbox_exit(EXIT_WRITE_FAILED);
  file->close();
  const int record = formats::DISPLAY_SETTINGS_RECORD;
  write_setting_byte(bytes, record, formats::SETTING_TEXT_ROWS, static_cast<uint8_t>(s.rows - 1));
  write_setting_byte(bytes, record, formats::SETTING_SYSTEM_TYPE, s.type);
  write_setting_byte(bytes, record, formats::SETTING_COLOUR, s.colour);
  write_setting_byte(bytes, record, formats::SETTING_ADAPTER, s.adapter);
  write_setting_byte(bytes, record, formats::SETTING_CHARACTER_CARD, s.card);
  OutputFile out(*dos_, name);
  if (!out.create(REPLACE_READ_ONLY) ||
      out.stream().write(bytes.data(), bytes.size()) != bytes.size() || !out.commit()) {
    toolbox_exit(EXIT_WRITE_FAILED);
  }
  toolbox_exit(EXIT_OK);
}

}  // namespace toolbox
