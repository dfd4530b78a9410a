#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/timer.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using pc::KeyScriptItem;
using qivo_test::Options;
using qivo_test::TestMachine;

std::vector<uint16_t> words_of(const std::vector<KeyScriptItem>& items) {
  std::vector<uint16_t> words;
  for (const auto& i : items) {
    if (i.kind == KeyScriptItem::Kind::wait) words.push_back(0xFFFF);
    if (i.kind == KeyScriptItem::Kind::key) words.insert(words.end(), i.times, i.word);
  }
  return words;
}

TEST(KeyScript, TextNamesRawWordsAndWaits) {
  struct Case {
    const char* script;
    std::vector<uint16_t> words;  // 0xFFFF stands for a wait
  };
  const Case cases[] = {
      {"aZ1 ", {0x1E61, 0x2C5A, 0x0231, 0x3920}},
      {"{Esc}{Enter}{F10}{F1}{Up}{Ctrl+PgUp}{ctrl+pgdn}",
       {0x011B, 0x1C0D, 0x4400, 0x3B00, 0x4800, 0x8400, 0x7600}},
      {"{Ctrl+Q}{Ctrl+W}{Ctrl+H}{Alt+X}{Ctrl+Break}", {0x1011, 0x1117, 0x2308, 0x2D00, 0x0000}},
      {"{0x1C0D}{0xe00d}", {0x1C0D, 0xE00D}},
      {"{Down 3}", {0x5000, 0x5000, 0x5000}},
      {"{wait 40}x", {0xFFFF, 0x2D78}},
      {"\xE4\xB8\xAD", {0x00D6, 0x00D0}},  // 中 as its two GB2312 bytes
      {"{{}}\n", {0x1A7B, 0x1B7D, 0x1C0D}},
  };
  for (const auto& c : cases) {
    std::vector<KeyScriptItem> items;
    std::string error;
    ASSERT_TRUE(pc::parse_key_script(c.script, items, error)) << c.script << ": " << error;
    EXPECT_EQ(words_of(items), c.words) << c.script;
  }
  std::vector<KeyScriptItem> items;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("{wait 40}", items, error));
  EXPECT_EQ(items[0].ticks, 40u);
}

TEST(KeyScript, RepeatCountsAreTypedOneByOneNotStored) {
  std::vector<KeyScriptItem> items;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("{Enter 3000000}", items, error)) << error;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].times, 3000000u);

  ASSERT_TRUE(pc::parse_key_script("{Down 3}x{Up 0}{Esc}", items, error)) << error;
  pc::ScriptKeySource source(items);
  std::vector<uint16_t> typed;
  while (!source.used_up()) {
    std::optional<uint16_t> key = source.next_key(0);
    ASSERT_TRUE(key.has_value());
    typed.push_back(*key);
  }
  EXPECT_EQ(typed, (std::vector<uint16_t>{0x5000, 0x5000, 0x5000, 0x2D78, 0x011B}));
  EXPECT_FALSE(source.next_key(0).has_value());
}

TEST(KeyScript, BadScriptsAreReported) {
  for (const char* bad :
       {"{Foo}", "{wait x}", "abc{Esc", "{0x12345}", "{Down -1}", "\xF0\x9F\x98\x80"}) {
    std::vector<KeyScriptItem> items;
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(bad, items, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(Keyboard, BufferWrapsAroundAndHoldsFifteenKeys) {
  TestMachine tm;
  pc::Keyboard& kb = tm.bios().keyboard();
  pc::Memory& m = tm.machine().memory();
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_TRUE(kb.push(i));
  EXPECT_FALSE(kb.push(16));  // full: one slot always stays free
  for (uint16_t i = 1; i <= 10; ++i) EXPECT_EQ(kb.take(), std::optional<uint16_t>(i));
  for (uint16_t i = 16; i <= 25; ++i) EXPECT_TRUE(kb.push(i));
  EXPECT_LT(m.peek16({0x40, 0x1C}), m.peek16({0x40, 0x1A}));  // the tail has wrapped
  for (uint16_t i = 11; i <= 25; ++i) EXPECT_EQ(kb.take(), std::optional<uint16_t>(i));
  EXPECT_TRUE(kb.empty());
  EXPECT_EQ(kb.take(), std::nullopt);
}

TEST(Keyboard, ABrokenBufferIsPutRight) {
  TestMachine tm;
  pc::Keyboard& kb = tm.bios().keyboard();
  pc::Memory& m = tm.machine().memory();
  m.poke16({0x40, 0x80}, 0x9000);  // start beyond end
  m.poke16({0x40, 0x1C}, 0x0001);  // odd tail
  EXPECT_TRUE(kb.push(0x1C0D));
  EXPECT_EQ(kb.take(), std::optional<uint16_t>(0x1C0D));
}

TEST(Keyboard, ServicesReadPeekAndShiftState) {
  Options o;
  o.keys = "a{Up}";
  TestMachine tm(o);
  pc::Bios& bios = tm.bios();
  EXPECT_EQ(bios.read_key(), 0x1E61);
  EXPECT_EQ(bios.peek_key(), std::nullopt);  // one look does not let a key come
  tm.bios().keyboard().push(0x48E0);         // an arrow of the enhanced keyboard
  EXPECT_EQ(bios.peek_key(), std::optional<uint16_t>(0x4800));
  pc::Regs r;
  r.set_ah(0x10);
  tm.machine().interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x48E0);
  EXPECT_EQ(bios.read_key(), 0x4800);
  tm.machine().memory().poke8({0x40, 0x17}, 0x04);
  EXPECT_EQ(bios.shift_state(), 0x04);
}

TEST(Keyboard, KeysComeWhileAProgramSpinsOnTheBuffer) {
  Options o;
  o.keys = "xy";
  TestMachine tm(o);
  pc::Memory& m = tm.machine().memory();
  // Straight on the data area, with no BIOS call and no idle().
  auto spin_take = [&m]() {
    while (m.peek16({0x40, 0x1A}) == m.peek16({0x40, 0x1C})) {
    }
    uint16_t head = m.peek16({0x40, 0x1A});
    uint16_t word = m.peek16({0x40, head});
    m.poke16({0x40, 0x1A}, static_cast<uint16_t>(head + 2 >= 0x3E ? 0x1E : head + 2));
    return word;
  };
  EXPECT_EQ(spin_take(), 0x2D78);
  EXPECT_EQ(spin_take(), 0x1579);
}

// The console library's flush_keys.
void flush_keys(TestMachine& tm) {
  pc::Bios& bios = tm.bios();
  pc::Memory& m = tm.machine().memory();
  while (bios.peek_key()) bios.read_key();
  while (m.peek16({0x40, 0x1A}) != m.peek16({0x40, 0x1C})) bios.read_key();
}

TEST(Keyboard, EmptyingTheBufferDoesNotSwallowScriptedKeys) {
  Options o;
  o.keys = "q";
  TestMachine tm(o);
  flush_keys(tm);
  flush_keys(tm);  // twice in a row, as a program does after a key and before the next
  EXPECT_EQ(tm.bios().read_key(), 0x1071);
}

TEST(Keyboard, NoKeyComesDuringAWaitForTimeAfterEmptyingTheBuffer) {
  Options o;
  o.keys = "ab";
  TestMachine tm(o);
  pc::Bios& bios = tm.bios();
  pc::Machine& m = tm.machine();
  EXPECT_EQ(bios.read_key(), 0x1E61);
  for (int round = 0; round < 2; ++round) {
    flush_keys(tm);
    // A beep: waiting on the clock with idle().
    uint32_t start = m.memory().peek32({0x40, 0x6C});
    while (m.memory().peek32({0x40, 0x6C}) - start < 3) m.idle();
  }
  flush_keys(tm);
  EXPECT_EQ(bios.read_key(), 0x3062);
}

TEST(Keyboard, KeysComeToALoopThatDrawsBetweenItsLooks) {
  Options o;
  o.keys = "z";
  TestMachine tm(o);
  pc::Bios& bios = tm.bios();
  int turns = 0;
  while (!bios.peek_key()) {
    bios.set_cursor(0, 0);
    bios.write_cell(static_cast<uint8_t>('0' + turns % 10), 0x07);  // a clock on the screen
    tm.machine().idle();
    ASSERT_LT(++turns, 100);
  }
  EXPECT_EQ(bios.read_key(), 0x2C7A);
}

TEST(Keyboard, CtrlBreakLeavesAZeroWordAndCallsInterrupt1B) {
  Options o;
  o.keys = "{Ctrl+Break}";
  TestMachine tm(o);
  int breaks = 0;
  tm.machine().hook_interrupt(0x1B, [&](pc::Regs&, const pc::InterruptChain&) {
    ++breaks;
    return pc::HookResult::handled;
  });
  EXPECT_EQ(tm.bios().read_key(), 0x0000);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(tm.machine().memory().peek8({0x40, 0x71}) & 0x80, 0x80);
}

// wait_key of the console library: t ticks, or the key.
uint16_t wait_key(pc::Machine& m, uint32_t ticks) {
  pc::Memory& mem = m.memory();
  uint32_t start = mem.peek32({0x40, 0x6C});
  for (;;) {
    pc::Regs r;
    r.set_ah(0x01);
    m.interrupt(0x16, r);
    if (!r.zero) {
      r.set_ah(0x00);
      m.interrupt(0x16, r);
      return r.ax;
    }
    uint32_t now = mem.peek32({0x40, 0x6C});
    if (now < start || now - start > ticks) return 0x180D;
    m.idle();
  }
}

TEST(Keyboard, AScriptedPauseOutlastsAShorterWaitInstantly) {
  Options o;
  o.keys = "{wait 40}x";
  TestMachine tm(o);
  pc::Machine& m = tm.machine();
  uint64_t before = m.clock().now_ms();
  EXPECT_EQ(wait_key(m, 36), 0x180D);  // 36 ticks pass before the 40 are over
  uint64_t waited = m.clock().now_ms() - before;
  EXPECT_GE(waited, 36 * 54u);
  EXPECT_LT(waited, 40 * 55u);
  EXPECT_EQ(wait_key(m, 36), 0x2D78);  // the key comes in the next wait
}

TEST(Keyboard, UsedUpScriptStopsTheProgramWithItsOwnExitStatus) {
  Options o;
  o.keys = "a";
  TestMachine tm(o);
  int after = 0;
  int code = tm.run([&after](pc::Process& p) {
    p.machine().bios().read_key();
    p.machine().bios().read_key();  // no key will ever come
    after = 1;
    return 0;
  });
  EXPECT_EQ(code, pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_EQ(after, 0);
  EXPECT_NE(tm.err().find("key script"), std::string::npos);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Keyboard, APollingProgramIsStoppedToo) {
  TestMachine tm;  // no script at all
  int code = tm.run([](pc::Process& p) {
    for (;;) wait_key(p.machine(), 18);  // a menu that refreshes itself
    return 0;
  });
  EXPECT_EQ(code, pc::KEYS_USED_UP_EXIT_CODE);
}

// With the host clock too: with no key to come, polling does not wait for the
// host, so a time-out still runs out and the endless loop ends at once
// (rather than after an hour) with its last screen dumped.
TEST(Keyboard, APollingProgramIsStoppedWithTheHostClock) {
  Options o;
  o.keys = "1";
  o.variables["QIVO_CLOCK"] = "host";
  o.screen_dumps = true;
  TestMachine tm(o);
  uint16_t timed_out = 0;
  int code = tm.run([&](pc::Process& p) {
    p.machine().bios().read_key();               // the script's one key
    timed_out = wait_key(p.machine(), 18 * 60);  // a minute of "press a key or wait"
    p.machine().bios().write_text("menu");
    for (;;) wait_key(p.machine(), 18);
    return 0;
  });
  EXPECT_EQ(timed_out, 0x180D);
  EXPECT_EQ(code, pc::KEYS_USED_UP_EXIT_CODE);
  ASSERT_FALSE(tm.screen_dumps().empty());
  EXPECT_NE(read_file(tm.screen_dumps().back()).find("menu"), std::string::npos);
}

TEST(ScreenDumps, NumberedDumpsHoldTextAndAttributes) {
  Options o;
  o.keys = "ab";
  o.screen_dumps = true;
  TestMachine tm(o);
  int code = tm.run([](pc::Process& p) {
    pc::Bios& bios = p.machine().bios();
    bios.set_cursor(0, 0);
    bios.write_cell('1', 0x1F);
    bios.read_key();
    bios.read_key();
    bios.set_cursor(2, 1);
    bios.write_text("\xD6\xD0");  // 中
    bios.read_key();              // the script is used up here
    return 0;
  });
  EXPECT_EQ(code, pc::KEYS_USED_UP_EXIT_CODE);
  std::vector<std::string> dumps = tm.screen_dumps();
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0].substr(dumps[0].size() - 8), "0001.txt");
  EXPECT_EQ(dumps[2].substr(dumps[2].size() - 8), "0003.txt");
  std::string first = read_file(dumps[0]);
  std::istringstream lines(first);
  std::string header, row0, row1;
  std::getline(lines, header);
  std::getline(lines, row0);
  EXPECT_EQ(header, "mode 03 cursor 1,1");
  EXPECT_EQ(row0.substr(0, 2), "1 ");
  EXPECT_EQ(row0.substr(82, 4), "1F07");
  std::istringstream third(read_file(dumps[2]));
  std::getline(third, header);
  std::getline(third, row0);
  std::getline(third, row1);
  EXPECT_EQ(row1.substr(0, 5), "  \xE4\xB8\xAD");  // UTF-8, two columns
  EXPECT_EQ(row1.size(), 80u - 2 + 3 + 2 + 160);
}

}  // namespace
