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

}  // namespace

TerminalDisplay::TerminalDisplay(std::shared_ptr<TerminalSession> session, const Console& console,
                                 AmbiguousWidth ambiguous, TerminalGraphics graphics)
    : session_(std::move(session)), console_(console), renderer_(ambiguous), graphics_(graphics) {}

void TerminalDisplay::present(const Video& video) {
  if (session_->on_screen() && session_->take_resize()) {
    // A resize leaves the terminal's picture cut or shifted: all of it is
    // drawn again once it fits.
    room_ = check_room();
    renderer_.invalidate();
    changed_ = true;
  }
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
  if (video.graphics()) {
    present_graphics(video);
    return;
  }
  if (was_graphics_) {
    was_graphics_ = false;
    renderer_.invalidate();
  }
  session_->write(renderer_.render(video.text_frame()));
}

void TerminalDisplay::screen_given_back() {
  // The user's scrollback, with what the programs wrote before and after.
  session_->leave_screen();
  renderer_.invalidate();
  changed_ = true;
}

bool TerminalDisplay::check_room() {
  int columns = 0, rows = 0;
  if (!session_->size(columns, rows)) return true;
  if (columns >= TEXT_COLUMNS && rows >= TEXT_ROWS) return true;
  session_->write(too_small_notice(columns, rows));
  return false;
}

std::string too_small_notice(int columns, int rows) {
  const std::string text = "QIVO needs a terminal of 80 x 25; this one is " +
                           std::to_string(columns) + " x " + std::to_string(rows) +
                           ". Make it larger and the screen comes back.";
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

void TerminalDisplay::present_graphics(const Video& video) {
  if (!was_graphics_) renderer_.invalidate();
  was_graphics_ = true;
  if (graphics_ == TerminalGraphics::sixel) {
    session_->write("\x1B[H" + encode_sixel(video.vga()));
    return;
  }
  // The text the program writes through the BIOS is kept in cells in this
  // mode too, so the screen stays usable; the pictures are what is missing.
  TextFrame frame = video.text_frame();
  std::string out = renderer_.render(frame);
  if (!notice_shown_) {
    notice_shown_ = true;
    int columns = 0, rows = 0;
    std::string notice =
        "QIVO: 640x480 graphics shown as text only (QIVO_TERMINAL_GRAPHICS=sixel shows pictures)";
    if (session_->size(columns, rows) && rows > TEXT_ROWS) {
      out += "\x1B[" + std::to_string(TEXT_ROWS + 1) + ";1H\x1B[0;7m" + notice + "\x1B[0m";
      renderer_.invalidate();
    } else {
      out += "\x1B]0;" + notice + "\x07";
    }
  }
  session_->write(out);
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
  if (keys_.empty()) return std::nullopt;
  uint16_t word = keys_.front();
  keys_.pop_front();
  return word;
}

std::string encode_sixel(const Vga& vga, int width, int height) {
  std::string out = "\x1BPq\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (int c = 0; c < 16; ++c) {
    Rgb rgb = vga.colour(static_cast<uint8_t>(c));
    auto percent = [](uint8_t v) { return std::to_string(v * 100 / 255); };
    out += "#" + std::to_string(c) + ";2;" + percent(rgb.r) + ";" + percent(rgb.g) + ";" +
           percent(rgb.b);
  }
  std::vector<uint8_t> band(static_cast<size_t>(width));
  for (int top = 0; top < height; top += 6) {
    std::array<bool, 16> used{};
    for (int y = top; y < top + 6 && y < height; ++y)
      for (int x = 0; x < width; ++x) used[vga.pixel(x, y)] = true;
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!used[c]) continue;
      if (!first) out += "$";  // back to the start of the band
      first = false;
      out += "#" + std::to_string(c);
      for (int x = 0; x < width; ++x) {
        uint8_t bits = 0;
        for (int k = 0; k < 6 && top + k < height; ++k)
          if (vga.pixel(x, top + k) == c) bits = static_cast<uint8_t>(bits | (1 << k));
        band[static_cast<size_t>(x)] = bits;
      }
      // Runs of the same sixel are written once with a repeat count.
      for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width &&
               band[static_cast<size_t>(x + run)] == band[static_cast<size_t>(x)])
          ++run;
        char sixel = static_cast<char>(0x3F + band[static_cast<size_t>(x)]);
        if (run > 3)
          out += "!" + std::to_string(run) + sixel;
        else
          out.append(static_cast<size_t>(run), sixel);
        x += run;
      }
    }
    out += "-";
  }
  out += "\x1B\\";
  return out;
}

}  // namespace pc
