#include "pc/display/terminal_display.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pc/bios/vga.h"
#include "pc/bios/video.h"
#include "pc/dos/console.h"
#include "pc/machine/charset.h"

namespace pc {
namespace {

// Terminals send a sequence's bytes together; a pause this long after an Esc
// means the Esc key itself.
constexpr uint64_t LONE_ESCAPE_MS = 50;
// How long the answers to the terminal queries are awaited: a terminal that
// answers does so within a few milliseconds, even over ssh; one that never
// answers DA1 costs this once.
constexpr int QUERY_POLLS = 10;
constexpr int QUERY_POLL_MS = 50;
constexpr uint8_t STATUS_ATTRIBUTE = 0x70;  // black on grey, as DOS showed notices
constexpr int GRAPHICS_CELL_ROWS = 30;

}  // namespace

TerminalDisplay::TerminalDisplay(std::shared_ptr<TerminalSession> session, const Console& console,
                                 AmbiguousWidth ambiguous, TerminalGraphics graphics,
                                 TerminalCharset charset)
    : session_(std::move(session)),
      console_(console),
      renderer_(ambiguous, charset),
      graphics_(graphics),
      charset_(charset),
      ambiguous_(ambiguous) {}

void TerminalDisplay::present(const Video& video) {
  if (session_->on_screen() && session_->take_resize()) {
    // A resize leaves the terminal's picture cut or shifted: all of it is
    // drawn again once it fits.
    room_ = check_room();
    renderer_.invalidate();
    picture_shown_ = false;
    changed_ = true;
  }
  if (TerminalSession::hidden_messages() != hidden_shown_) changed_ = true;
  if (!changed_) return;
  if (!console_.screen_taken() && !video.graphics()) return;
  if (!session_->on_screen()) {
    session_->enter_screen();
    renderer_.invalidate();
    room_ = check_room();
  }
  // While it does not fit, the notice stays and the screen waits.
  if (!room_) return;
  changed_ = false;
  hidden_shown_ = TerminalSession::hidden_messages();
  if (video.graphics()) {
    present_graphics(video);
    return;
  }
  std::string out;
  if (was_graphics_) {
    was_graphics_ = false;
    picture_shown_ = false;
    if (graphics_ == TerminalGraphics::kitty) out += "\x1B_Ga=d,d=A\x1B\\";
    renderer_.invalidate();
  }
  TextFrame frame = video.text_frame();
  add_status_row(frame, status_text(false), terminal_rows());
  session_->write(out + renderer_.render(frame));
}

int TerminalDisplay::terminal_rows() const {
  int columns = 0, rows = 0;
  if (!session_->size(columns, rows)) return TEXT_ROWS;
  return rows;
}

void TerminalDisplay::screen_given_back() {
  // The user's scrollback, with what the programs wrote before and after.
  session_->leave_screen();
  renderer_.invalidate();
  changed_ = true;
}

bool TerminalDisplay::check_room() {
  int columns = 0, rows = 0;
  const bool fits =
      !session_->size(columns, rows) || (columns >= TEXT_COLUMNS && rows >= TEXT_ROWS);
  session_->hold_input(!fits);
  if (!fits) session_->write(too_small_notice(columns, rows));
  return fits;
}

std::string TerminalDisplay::status_text(bool graphics) const {
  std::string text;
  if (const int hidden = TerminalSession::hidden_messages(); hidden > 0)
    text = "QIVO: " + std::to_string(hidden) + (hidden == 1 ? " message" : " messages") +
           " on standard error, shown when the program ends";
  if (graphics && graphics_ == TerminalGraphics::text && text.empty())
    text = "QIVO: graphics shown as text only (QIVO_TERMINAL_GRAPHICS=blocks shows pictures)";
  return text;
}

void add_status_row(TextFrame& frame, std::string_view text, int terminal_rows) {
  if (text.empty()) return;
  text = text.substr(0, TEXT_COLUMNS);
  const bool own_row = frame.rows < terminal_rows && frame.rows < MAX_FRAME_ROWS;
  if (own_row) ++frame.rows;
  const int row = (frame.rows - 1) * TEXT_COLUMNS;
  const int start = own_row ? 0 : TEXT_COLUMNS - static_cast<int>(text.size());
  if (own_row) {
    for (int x = 0; x < TEXT_COLUMNS; ++x) {
      frame.cells[static_cast<size_t>(row + x)] = 0x0720;
      frame.symbols[static_cast<size_t>(row + x)] = 0;
    }
  } else if (start > 0) {
    // A double-byte character cut by the status shows as a blank.
    int lead_run = 0;
    for (int x = start - 1; x >= 0 && (frame.cells[static_cast<size_t>(row + x)] & 0xFF) >= 0xA1;
         --x)
      ++lead_run;
    if (lead_run % 2 == 1)
      frame.cells[static_cast<size_t>(row + start - 1)] =
          static_cast<uint16_t>((frame.cells[static_cast<size_t>(row + start - 1)] & 0xFF00) | ' ');
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = static_cast<size_t>(row + start) + i;
    frame.cells[at] = static_cast<uint16_t>(STATUS_ATTRIBUTE << 8 | static_cast<uint8_t>(text[i]));
    frame.symbols[at] = 0;
  }
}

std::string too_small_notice(int columns, int rows) {
  const std::string text =
      "QIVO needs a terminal of 80 x 25; this one is " + std::to_string(columns) + " x " +
      std::to_string(rows) +
      ". Make it larger and the screen comes back; keys typed till then wait for it. "
      "Ctrl+\\ ends the program.";
  std::vector<std::string> lines{""};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    const size_t width = static_cast<size_t>(std::max(columns, 1));
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word.substr(0, width);
  }
  std::string out = "\x1B[0m\x1B[2J";
  for (size_t y = 0; y < lines.size() && y < static_cast<size_t>(std::max(rows, 1)); ++y)
    out += "\x1B[" + std::to_string(y + 1) + ";1H" + lines[y];
  return out;
}

TerminalGraphics TerminalDisplay::resolve_graphics() {
  if (asked_ || graphics_ != TerminalGraphics::automatic) return graphics_;
  asked_ = true;
  session_->write(terminal_queries());
  std::string input;
  for (int i = 0; i < QUERY_POLLS && !answers_.primary_attributes; ++i) {
    input += session_->read_waiting(QUERY_POLL_MS);
    take_terminal_answers(input, answers_);
  }
  session_->unread(std::move(input));
  graphics_ = choose_graphics(answers_, charset_, ambiguous_);
  return graphics_;
}

void TerminalDisplay::present_graphics(const Video& video) {
  const TerminalGraphics graphics = resolve_graphics();
  if (!was_graphics_) {
    renderer_.invalidate();
    picture_shown_ = false;
  }
  was_graphics_ = true;
  if (shows_pixels(graphics)) {
    present_picture(video);
    return;
  }
  TextFrame frame;
  if (graphics == TerminalGraphics::text) {
    // The text the program writes through the BIOS is kept in cells in this
    // mode too, so the screen stays usable; the pictures are what is missing.
    frame = video.text_frame();
  } else {
    fill_symbol_frame(video, graphics, std::min(terminal_rows(), GRAPHICS_CELL_ROWS), frame);
  }
  add_status_row(frame, status_text(true), terminal_rows());
  session_->write(renderer_.render(frame));
}

void TerminalDisplay::present_picture(const Video& video) {
  PictureArea area;
  session_->size(area.columns, area.rows);
  session_->pixel_size(area.width_px, area.height_px);
  if (area.width_px == 0 && answers_.width_px > 0) {
    area.width_px = answers_.width_px;
    area.height_px = answers_.height_px;
  }
  const std::string status = status_text(true);
  const uint64_t generation = video.vga().generation();
  if (picture_shown_ && generation == picture_generation_ && status == picture_status_) return;
  std::string out = "\x1B[?25l";
  if (!picture_shown_) out += "\x1B[0m\x1B[2J";
  if (!picture_shown_ || generation != picture_generation_)
    out += encode_picture(video.vga(), graphics_, area);
  out += "\x1B[" + std::to_string(area.rows) + ";1H\x1B[0m\x1B[2K";
  if (!status.empty())
    out += "\x1B[0;30;47m" + status.substr(0, static_cast<size_t>(area.columns - 1)) + "\x1B[0m";
  session_->write(out);
  picture_shown_ = true;
  picture_generation_ = generation;
  picture_status_ = status;
}

std::optional<uint16_t> TerminalKeySource::next_key(uint64_t now_ms) {
  session_->enable_raw_input();
  std::string bytes = session_->read_available();
  if (!bytes.empty()) {
    std::vector<uint16_t> words;
    decoder_.feed(bytes, words);
    keys_.insert(keys_.end(), words.begin(), words.end());
    last_input_ms_ = now_ms;
  } else if (decoder_.pending() && now_ms - last_input_ms_ >= LONE_ESCAPE_MS) {
    std::vector<uint16_t> words;
    decoder_.flush(words);
    keys_.insert(keys_.end(), words.begin(), words.end());
  }
  if (keys_.empty() || session_->input_held()) return std::nullopt;
  uint16_t word = keys_.front();
  keys_.pop_front();
  return word;
}

}  // namespace pc
