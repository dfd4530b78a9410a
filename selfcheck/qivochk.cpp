// QIVOCHK: works through the package table category by category in a box,
// tells for every file whether it is there and unchanged, sounds a tone for
// each missing or changed one, sums up the important ones and waits for a
// key.
#include "selfcheck/qivochk.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "selfcheck/check_value.h"
#include "selfcheck/detail/qivochk_program.h"

namespace selfcheck {

int file_check_value(pc::Dos& dos, const std::string& path, uint16_t expected, bool* user_copy) {
  const pc::DosResult<uint16_t> shipped = dos.open_shipped(path);
  if (user_copy) *user_copy = shipped.ok();
  std::unique_ptr<pc::Stream> in = shipped.ok() ? pc::Stream::from_handle(dos, shipped.value, "rb")
                                                : pc::Stream::open(dos, path, "rb");
  if (!in) return FILE_MISSING;
  uint8_t piece[CHECK_PIECE_SIZE];
  uint64_t length = 0;
  uint16_t folded = 0;
  for (;;) {
    const size_t got = in->read(piece, sizeof piece);
    folded = fold_check_value(piece, got, folded);
    length += got;
    if (got < sizeof piece) break;
  }
  const bool read_error = in->error();
  in->close();
  // The length goes in first; XOR lets it be added at the end.
  const auto value = static_cast<uint16_t>(folded ^ initial_check_value(length));
  return !read_error && value == expected ? FILE_UNCHANGED : FILE_CHANGED;
}

std::string package_directory(std::string_view program_path) {
  const size_t cut = program_path.rfind('\\');
  if (cut == std::string_view::npos) return DEFAULT_PACKAGE_DIRECTORY;
  return std::string(program_path.substr(0, cut + 1));
}

namespace {

// Colours of the texts in the list box.
constexpr uint8_t ATTR_CATEGORY_LABEL = 0x1E;
constexpr uint8_t ATTR_CATEGORY = 0x1F;
constexpr uint8_t ATTR_PATH = 0x1B;
constexpr uint8_t ATTR_DOTS = 0x17;
constexpr uint8_t ATTR_MISSING = 0x1C;
constexpr uint8_t ATTR_CHANGED = 0x1E;
constexpr uint8_t ATTR_OK = 0x1A;
constexpr uint8_t ATTR_SUMMARY = 0x1E;
constexpr uint8_t ATTR_NAMES = 0x1F;
constexpr uint8_t ATTR_LAST_LINE = 0x70;

constexpr int DOTS_END_COLUMN = 52;
constexpr int STATUS_COLUMN = 54;
// Names of the summary stand at columns 14, 33 and 52; the next step, 71, reaches the limit and
// starts a new line.
constexpr int NAME_FIRST_COLUMN = 14;
constexpr int NAME_COLUMN_STEP = 19;
constexpr int NAME_COLUMN_LIMIT = 67;
constexpr int LAST_LINE_TEXT_COLUMN = 24;

struct Tone {
  int frequency;
  int ticks;
};
constexpr Tone MISSING_TONE{1280, 8};
constexpr Tone CHANGED_TONE{1800, 8};
constexpr int PAUSE_TICKS = 2;

struct BoxPlace {
  int x, y, w, h;
  qivo::BoxColors colors;
};
constexpr BoxPlace TITLE_BOX{16, 4, 48, 1, {14, 4, 14, 4}};
constexpr BoxPlace LIST_BOX{9, 9, 62, 13, {15, 1, 1, 3}};
constexpr std::string_view TITLE = "    QIVO 6.0C 文 件 自 检 程 序";

enum class Status : char { ok = 'o', missing = 'n', changed = 'm' };

// The timer channel that drives the speaker, and the speaker gate.
constexpr uint16_t PIT_CONTROL = 0x43, PIT_CHANNEL_2 = 0x42, SPEAKER_PORT = 0x61;
constexpr uint32_t PIT_HZ = 1193182;

class QivoChk : public pc::Program {
 public:
  QivoChk(std::span<const PackageFile> files, std::span<const uint16_t> check_values)
      : files_(files), check_values_(check_values) {}

  int run(pc::Process& process) override {
    machine_ = &process.machine();
    qivo::Console con(*machine_);
    con_ = &con;
    std::vector<uint8_t> screen(qivo::FULL_SCREEN_SAVE_SIZE);
    con.save_area(screen, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
    draw_boxes();

    directory_ = package_directory(process.program_path());
    con.box_goto(1, 0);
    std::vector<Status> status(files_.size(), Status::ok);
    int shown_category = -1;
    for (size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].category != shown_category) {
        shown_category = files_[i].category;
        show_category(shown_category);
      }
      status[i] = check_entry(files_[i], i < check_values_.size() ? check_values_[i] : 0);
    }
    summarise(status, Status::changed, " -------- 以下重要文件被修改过:", false);
    summarise(status, Status::missing, " -------- 以下重要文件不在 ", true);
    list_names(user_copies_, " -------- 以下文件被用户的副本代替或删除:");

    con.box_newline();
    con.text_attr = ATTR_LAST_LINE;
    con.put_chars(' ', LIST_BOX.w);
    con.cursor_to(LAST_LINE_TEXT_COLUMN, con.cursor_y());
    con.put_str(pc::gb("文件校验完毕，请任按一键结束"));
    con.flush_keys();
    con.read_key(0);
    con.flush_keys();
    con.restore_area(screen, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
    return 0;
  }

 private:
  void draw_boxes() {
    char pattern[qivo::BACKDROP_BUFFER_SIZE];
    con_->draw_backdrop(pattern);
    con_->current_box = 0;
    con_->box_colors = TITLE_BOX.colors;
    const int title_record = con_->draw_box(TITLE_BOX.x, TITLE_BOX.y, TITLE_BOX.w, TITLE_BOX.h);
    con_->box_goto(8, 1);
    con_->put_str(pc::gb(TITLE));
    // Moves on by what draw_box returned for the title before the list box is drawn; the listing
    // is then written with current_box left at this value.
    con_->current_box += static_cast<size_t>(title_record);
    con_->box_colors = LIST_BOX.colors;
    con_->draw_box(LIST_BOX.x, LIST_BOX.y, LIST_BOX.w, LIST_BOX.h);
    con_->set_color(14, 1);
  }

  void write(uint8_t attr, std::string_view text) {
    con_->text_attr = attr;
    con_->put_str(text);
  }

  void show_category(int category) {
    con_->box_newline();
    write(ATTR_CATEGORY_LABEL, pc::gb(" 现在校验: "));
    // A category outside the name table shows the label alone.
    if (category >= 0 && category < static_cast<int>(CATEGORY_NAMES.size())) {
      write(ATTR_CATEGORY, pc::gb(CATEGORY_NAMES[static_cast<size_t>(category)]));
    }
  }

  Status check_entry(const PackageFile& file, uint16_t expected) {
    con_->box_newline();
    con_->put_chars(' ', 5);
    const std::string path = qivo::join_path(directory_, file.name);
    write(ATTR_PATH, path);
    if (con_->cursor_x() < DOTS_END_COLUMN) {
      con_->put_char(' ');
      con_->text_attr = ATTR_DOTS;
      con_->put_chars('.', DOTS_END_COLUMN - con_->cursor_x() + 1);
    }
    con_->cursor_to(STATUS_COLUMN, con_->cursor_y());

    bool user_copy = false;
    int result = file_check_value(machine_->dos(), path, expected, &user_copy);
    if (user_copy) user_copies_.push_back(&file);
    if (result == FILE_CHANGED && file.importance == IMPORTANCE_EDITABLE) result = FILE_UNCHANGED;
    Status status = Status::ok;
    if (result == FILE_MISSING) {
      write(ATTR_MISSING, pc::gb("文件不存在"));
      sound(MISSING_TONE);
      status = Status::missing;
    } else if (result == FILE_CHANGED) {
      write(ATTR_CHANGED, pc::gb("文件被修改过"));
      sound(CHANGED_TONE);
      status = Status::changed;
    } else {
      write(ATTR_OK, pc::gb("校验 OK"));
    }
    con_->wait_key(-PAUSE_TICKS);
    con_->flush_keys();
    return status;
  }

  // The speaker at the frequency for some ticks, or until a key.
  void sound(Tone tone) {
    const auto frequency = static_cast<uint32_t>(tone.frequency);
    // Adding half the frequency rounds to the nearest divisor: 1800 Hz gives 663, where plain
    // division would give 662. The frequency must be at least 19, since a lower one needs more
    // than 16 bits and 0 would divide by zero.
    const auto divisor = static_cast<uint16_t>((PIT_HZ + frequency / 2) / frequency);
    // Selects channel 2, square wave, low byte then high byte; the two writes that follow must
    // keep that order. For 663 they are 0x97 and 0x02.
    machine_->out(PIT_CONTROL, 0xB6);
    machine_->out(PIT_CHANNEL_2, static_cast<uint8_t>(divisor & 0xFF));
    machine_->out(PIT_CHANNEL_2, static_cast<uint8_t>(divisor >> 8));
    // Bits 0 and 1 open the timer gate and the speaker; the port is read first so that its other
    // bits keep their state.
    machine_->out(SPEAKER_PORT, static_cast<uint8_t>(machine_->in(SPEAKER_PORT) | 0x03));
    con_->wait_key(-tone.ticks);
    machine_->out(SPEAKER_PORT, static_cast<uint8_t>(machine_->in(SPEAKER_PORT) & ~0x03));
  }

  void summarise(const std::vector<Status>& status, Status wanted, std::string_view heading,
                 bool with_directory) {
    std::vector<const PackageFile*> names;
    for (size_t i = 0; i < files_.size(); ++i) {
      if (status[i] == wanted && files_[i].importance == IMPORTANCE_IMPORTANT) {
        names.push_back(&files_[i]);
      }
    }
    if (names.empty()) return;
    con_->box_newline();
    write(ATTR_SUMMARY, pc::gb(heading));
    if (with_directory) {
      write(ATTR_PATH, qivo::trim_spaces(std::string_view(directory_)));
      write(ATTR_SUMMARY, pc::gb(" 目录中:"));
    }
    write_names(names);
  }

  // The files the user's own copies on the program drive stand in for, or
  // the user deleted: the programs see those, the check above was of the
  // shipped ones.
  void list_names(const std::vector<const PackageFile*>& names, std::string_view heading) {
    if (names.empty()) return;
    con_->box_newline();
    write(ATTR_SUMMARY, pc::gb(heading));
    write_names(names);
  }

  void write_names(const std::vector<const PackageFile*>& names) {
    int column = NAME_COLUMN_LIMIT;
    for (const PackageFile* file : names) {
      if (column >= NAME_COLUMN_LIMIT) {
        con_->box_newline();
        column = NAME_FIRST_COLUMN;
      }
      con_->cursor_to(column, con_->cursor_y());
      write(ATTR_NAMES, file->name);
      column += NAME_COLUMN_STEP;
    }
  }

  std::span<const PackageFile> files_;
  std::span<const uint16_t> check_values_;
  pc::Machine* machine_ = nullptr;
  qivo::Console* con_ = nullptr;
  std::string directory_;
  std::vector<const PackageFile*> user_copies_;
};

}  // namespace

// The program keeps spans, not copies: the caller must keep both tables alive until it has run.
std::unique_ptr<pc::Program> make_qivochk(std::span<const PackageFile> files,
                                          std::span<const uint16_t> check_values) {
  return std::make_unique<QivoChk>(files, check_values);
}

void register_qivochk(pc::ProgramRegistry& registry) {
  registry.add(
      pc::ProgramInfo{"QIVOCHK.EXE", "installation self-check: missing and changed files",
                      [] { return make_qivochk(package_files(), package_check_values()); },
                      "QIVOCHK\n"
                      "  checks the files of the installation in its program directory:\n"
                      "  every shipped file there and unchanged; lists what is missing or\n"
                      "  altered, with tones and a summary of the important files\n"});
}

}  // namespace selfcheck
