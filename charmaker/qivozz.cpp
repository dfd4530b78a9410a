#include "charmaker/qivozz.h"

#include "charmaker/char_maker.h"
#include "charmaker/editor_keys.h"
#include "charmaker/hz_data.h"
#include "charmaker/made_file.h"
#include "charmaker/picker.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace charmaker {
namespace editor {

CharMaker::CharMaker(HzDataOpener opener) : opener_(std::move(opener)) {}
CharMaker::~CharMaker() = default;

// Goes to DOS handle 1, standard output, so m_ must be set.
void CharMaker::print(std::string_view text) {
  std::unique_ptr<pc::Stream> out = pc::Stream::from_handle(m_->dos(), 1, "w");
  out->puts(text);
  out->close();
}

// Tries the program's directory, then the bare name, which DOS resolves against the current
// directory. The message names the second path.
void CharMaker::open_made_file(const std::string& dir) {
  std::string path = dir + MADE_FILE_NAME;
  file_ = MadeFile::open(m_->dos(), path);
  if (file_) return;
  path = MADE_FILE_NAME;
  file_ = MadeFile::open(m_->dos(), path);
  if (file_) return;
  print("Error on creating following file\n" + path + "\n");
  throw QuitProgram{0};
}

void CharMaker::set_up_template() {
  fontproto::FontRequestBlock b = client_->block();
  b.set(field::WIDTH, WORK_SIZE);
  b.set(field::HEIGHT, WORK_SIZE);
  b.set(field::CHAR_CODE, fontproto::STRING_MODE_CHAR);
  b.set(field::STATUS, recipe_buffer_.segment);
  b.set(field::ADVANCE, recipe_buffer_.offset);
  template_ = b.save_proper();
}

void CharMaker::start_up(pc::Process& process) {
  std::vector<std::string> args = process.arguments();
  if (args.size() > 1) {
    if (std::optional<FarAddress> address = parse_link_argument(args[1])) {
      std::vector<uint8_t> copied(LINK_COPY_SIZE);
      // The link is parsed from a copy of the editor's memory, not in place.
      m_->memory().read(pc::FarPtr{address->segment, address->offset}, copied);
      link_ = read_editor_link(
          *address, std::string_view(reinterpret_cast<const char*>(copied.data()), copied.size()));
      offer_pending_ = link_ && link_->offered_recipe.has_value();
    }
  }
  std::string dir = program_directory(process.program_path());
  std::string data_path = hz_data_path(process.program_path());
  std::string error;
  data_ = opener_(m_->dos(), data_path, error);
  if (!data_) {
    print(data_path + " not exist\n");
    // A missing data file exits with 2; the other failures in this method exit with 0.
    throw QuitProgram{2};
  }
  open_made_file(dir);
  client_ =
      std::make_unique<fontclient::FontClient>(process, fontclient::CLIENT_ROW_BYTES, OUT_ROWS);
  if (client_->start_font_service(fontclient::QIVOZZ_PROFILE) != 0) {
    print("Fail to read Chinese Fonts!\n");
    file_.reset();
    throw QuitProgram{0};
  }
  recipe_buffer_ = pc::FarPtr{m_->dos().allocate(RECIPE_BUFFER_PARAGRAPHS).segment, 0};
  set_up_template();
  picker_ = std::make_unique<CharPicker>(*con_, *data_);
  // Run without a link, the program keeps the screen itself. This has to come before the mode
  // switch below, which would lose the picture.
  if (!link_) {
    screen_.assign(qivo::FULL_SCREEN_SAVE_SIZE, 0);
    con_->save_area(screen_, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
  }
  video_mode_ = m_->bios().video_mode();
  if (video_mode_ != GRAPHICS_MODE) m_->bios().set_video_mode(GRAPHICS_MODE);
  con_->box_buffer.assign(BOX_BUFFER_SIZE, 0);
  draw_editor_screen();
}

void CharMaker::leave() {
  client_->release_font_service();
  file_.reset();
  // The mode goes back before the saved screen is written, since a mode switch after it would wipe
  // the text.
  if (video_mode_ != GRAPHICS_MODE) m_->bios().set_video_mode(video_mode_);
  if (!link_) con_->restore_area(screen_, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
}

void CharMaker::char_maker_main() {
  bool first_pass = true;
  for (;;) {
    // A pending record change or a wish to leave both go through change_record. If it returns
    // false, leaving is called off and the loop goes on.
    if (wanted_ != shown_ || leaving_) {
      if (!change_record()) leaving_ = false;
      if (leaving_) return;
    }
    con_->flush_keys();
    show_component_line(line_, HIGHLIGHT);
    std::string listed = list();
    if (listed.empty() && line_ == 0 && made_code_of(text_) != DEFAULT_MADE_CODE)
      render_recipe(code_text(made_code_of(text_)), 0);
    else
      render_recipe(listed, line_);
    int count = 1;
    // Without a link the first pass acts as if Tab had been pressed once, without waiting for a
    // key.
    uint16_t key = first_pass && !link_ ? qivo::KEY_TAB : read_key_counted(*con_, count);
    first_pass = false;
    show_component_line(line_, PLAIN);
    act(key, count);
  }
}

int CharMaker::run(pc::Process& process) {
  m_ = &process.machine();
  con_ = std::make_unique<qivo::Console>(*m_);
  try {
    start_up(process);
    char_maker_main();
    leave();
  } catch (const QuitProgram& quit) {
    // leave is skipped here. The throws in start_up come before the screen is saved or the mode
    // changed.
    return quit.code;
  }
  return 0;
}

}  // namespace editor

std::string program_directory(std::string_view program_path) {
  std::size_t slash = program_path.find_last_of('\\');
  if (slash == std::string_view::npos) return editor::DEFAULT_PROGRAM_DIR;
  // The backslash is kept because file names are appended directly.
  return std::string(program_path.substr(0, slash + 1));
}

void register_qivozz(pc::ProgramRegistry& registry, HzDataOpener opener) {
  registry.add(pc::ProgramInfo{"QIVOZZ.EXE",
                               "composes made characters from parts of existing glyphs",
                               [opener] { return std::make_unique<editor::CharMaker>(opener); },
                               "QIVOZZ [SSSS:OOOO]\n  SSSS:OOOO  the editor's line buffer "
                               "(hexadecimal segment and offset)\n"});
}

void register_qivozz(pc::ProgramRegistry& registry) {
  register_qivozz(registry, [](pc::Dos& dos, std::string_view path, std::string& error) {
    return HzData::open(dos, path, error);
  });
}

}  // namespace charmaker
