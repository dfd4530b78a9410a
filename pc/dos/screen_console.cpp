#include "pc/dos/screen_console.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/console.h"
#include "pc/machine/regs.h"

namespace pc {
namespace {

constexpr size_t CONSOLE_LINE_LIMIT = 127;

class ScreenConsole {
 public:
  explicit ScreenConsole(Bios& bios) : bios_(bios) {}

  void write(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\t') {
        // DOS's console expands tabs to the next multiple of eight columns.
        do bios_.teletype(' ');
        while (bios_.cursor().x % 8 != 0);
        continue;
      }
      bios_.teletype(static_cast<uint8_t>(c));
    }
  }

  size_t read(char* buffer, size_t size) {
    while (line_.empty()) line_ = read_line();
    size_t n = std::min(size, line_.size());
    std::copy_n(line_.begin(), n, buffer);
    line_.erase(0, n);
    return n;
  }

 private:
  std::string read_line() {
    std::string line;
    for (;;) {
      const uint16_t word = bios_.read_key();
      uint8_t c = Regs::low(word);
      if (word == BREAK_KEY_WORD || c == static_cast<uint8_t>(Console::BREAK_BYTE)) {
        // Ctrl+C or Ctrl+Break: the line is dropped, as DOS drops it.
        bios_.write_text("^C\r\n");
        return std::string(1, Console::BREAK_BYTE);
      }
      if (c == 0x0D) {
        bios_.write_text("\r\n");
        return line + "\r\n";
      }
      if (c == 0x08) {
        // A double-byte character goes as a whole.
        size_t last = 0;
        for (size_t i = 0; i < line.size(); i += static_cast<uint8_t>(line[i]) >= 0xA1 ? 2 : 1)
          last = i;
        size_t width = line.size() - last;
        line.resize(line.empty() ? 0 : last);
        for (size_t i = 0; i < width && width <= 2; ++i) bios_.write_text("\b \b");
        continue;
      }
      if (c == 0x00 || c == 0xE0 || (c < 0x20 && c != 0x1A && c != 0x09)) continue;
      if (line.size() >= CONSOLE_LINE_LIMIT) {
        bios_.bell();
        continue;
      }
      line.push_back(static_cast<char>(c));
      bios_.teletype(c);
    }
  }

  Bios& bios_;
  std::string line_;  // cooked console input not yet read
};

}  // namespace

void connect_console_to_screen(Console& console, Bios& bios) {
  bios.add_screen_taken_hook([&console, &bios] {
    auto screen = std::make_shared<ScreenConsole>(bios);
    console.flush();
    console.set_screen_writer([screen](std::string_view bytes) { screen->write(bytes); });
    console.set_input_reader(
        [screen](char* buffer, size_t size) { return screen->read(buffer, size); });
  });
  bios.add_screen_given_back_hook([&console] {
    console.set_screen_writer(nullptr);
    console.set_input_reader(nullptr);
  });
}

}  // namespace pc
