// A headless machine with a Console in a running program, and readers of the
// screen cells for the console tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "common/console.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace console_test {

class ConsoleTest : public ::testing::Test {
 protected:
  explicit ConsoleTest(qivo_test::Options options = {}) : tm_(std::move(options)) {}

  // Runs `body` inside a program with a console of its own.
  void with_console(const std::function<void(qivo::Console&)>& body) {
    int code = tm_.run([&](pc::Process& p) {
      qivo::Console con(p.machine());
      body(con);
      return 0;
    });
    ASSERT_EQ(code, 0);
  }

  pc::Machine& machine() { return tm_.machine(); }

  // Text page 0 at B800:0000, 80 cells of character and attribute a row.
  static pc::FarPtr cell_address(int x, int y) {
    return pc::FarPtr{pc::TEXT_SEGMENT, static_cast<uint16_t>(((y - 1) * 80 + (x - 1)) * 2)};
  }
  uint8_t char_at(int x, int y) { return machine().memory().peek8(cell_address(x, y)); }
  uint8_t attr_at(int x, int y) { return machine().memory().peek8(cell_address(x, y) + 1); }
  // n characters of row y from column x.
  std::string text_at(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(char_at(x + i, y));
    return s;
  }

  // Puts key words into the BIOS key buffer, as the keyboard would.
  void push_keys(std::initializer_list<uint16_t> words) {
    pc::Memory& m = machine().memory();
    auto field = [](uint16_t offset) { return pc::FarPtr{pc::bda::SEGMENT, offset}; };
    for (uint16_t w : words) {
      uint16_t tail = m.peek16(field(pc::bda::KEY_TAIL));
      uint16_t next = static_cast<uint16_t>(tail + 2);
      if (next >= m.peek16(field(pc::bda::KEY_BUFFER_END))) {
        next = m.peek16(field(pc::bda::KEY_BUFFER_START));
      }
      m.poke16(field(tail), w);
      m.poke16(field(pc::bda::KEY_TAIL), next);
    }
  }
  // A GB2312 text as key words, one per byte.
  void push_text(const std::string& bytes) {
    for (char c : bytes) push_keys({static_cast<uint16_t>(static_cast<uint8_t>(c))});
  }

  uint32_t ticks() {
    return machine().memory().peek32(pc::FarPtr{pc::bda::SEGMENT, pc::bda::TICK_COUNT});
  }

  qivo_test::TestMachine tm_;
};

}  // namespace console_test
