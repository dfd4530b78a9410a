// Keys: the BIOS key call with its Ctrl-Break guard, the reader of the BIOS
// key buffer, waiting with a time-out and flushing.
#include <vector>

#include "common/tests/console_fixture.h"

namespace console_test {
namespace {

using qivo::Console;

using ConsoleKeysTest = ConsoleTest;

TEST_F(ConsoleKeysTest, ReadKeyNormalisesEnhancedKeysAndBreak) {
  struct Case {
    uint16_t in, out;
  } cases[] = {
      {0x48E0, qivo::KEY_UP},    {0x50F0, qivo::KEY_DOWN},      {0x0000, qivo::KEY_BREAK},
      {0x1C0D, qivo::KEY_ENTER}, {0xE00D, qivo::KEY_PAD_ENTER}, {0x00B0, 0x00B0},
  };
  with_console([&](Console& con) {
    for (const Case& c : cases) {
      push_keys({c.in});
      EXPECT_EQ(con.read_key(1), c.out) << std::hex << c.in;
      EXPECT_EQ(con.read_key(1), c.out) << "mode 1 leaves the key waiting";
      EXPECT_EQ(con.read_key(0), c.out) << std::hex << c.in;
      EXPECT_EQ(con.read_key(1), 0) << "mode 0 removes it";
    }
  });
}

TEST_F(ConsoleKeysTest, ReadKeyWrapsAtTheBufferEnd) {
  with_console([&](Console& con) {
    // Far more keys than the buffer holds, a few at a time, so head and tail
    // pass the buffer end several times.
    uint16_t next = 0x1E61;
    for (int round = 0; round < 12; ++round) {
      std::vector<uint16_t> pushed;
      for (int i = 0; i < 5; ++i) {
        push_keys({next});
        pushed.push_back(next++);
      }
      for (uint16_t want : pushed) ASSERT_EQ(con.read_key(0), want) << "round " << round;
    }
    auto bda = [&](uint16_t offset) {
      return machine().memory().peek16(pc::FarPtr{pc::bda::SEGMENT, offset});
    };
    EXPECT_GE(bda(pc::bda::KEY_HEAD), bda(pc::bda::KEY_BUFFER_START));
    EXPECT_LT(bda(pc::bda::KEY_HEAD), bda(pc::bda::KEY_BUFFER_END));
    EXPECT_EQ(bda(pc::bda::KEY_HEAD), bda(pc::bda::KEY_TAIL));
  });
}

TEST_F(ConsoleKeysTest, ReadKeyModeTwoIsTheShiftState) {
  with_console([&](Console& con) {
    machine().memory().poke16(pc::FarPtr{pc::bda::SEGMENT, pc::bda::SHIFT_STATE}, 0x0203);
    EXPECT_EQ(con.read_key(2), 0x0203);
    EXPECT_EQ(con.read_key(7), 0x0203);
  });
}

TEST_F(ConsoleKeysTest, WaitKeyTimesOutAfterItsTicks) {
  struct Case {
    int t;
    uint32_t allowed;
  } cases[] = {{2, 36}, {-5, 5}, {0, 0}};
  with_console([&](Console& con) {
    for (const Case& c : cases) {
      const uint32_t start = ticks();
      EXPECT_EQ(con.wait_key(c.t), qivo::KEY_TIMEOUT);
      EXPECT_GT(ticks() - start, c.allowed) << c.t;
    }
  });
}

TEST_F(ConsoleKeysTest, WaitKeyReturnsAWaitingKeyAndRemovesIt) {
  with_console([&](Console& con) {
    push_keys({0x4BE0});
    EXPECT_EQ(con.wait_key(10), qivo::KEY_LEFT);
    EXPECT_EQ(con.read_key(1), 0);
  });
}

TEST(ConsoleKeyScriptTest, WaitKeyTakesOnlyAKeyThatComesInTime) {
  struct Case {
    int t;
    std::string keys;
    uint16_t want;  // the character byte, or KEY_TIMEOUT
  } cases[] = {
      {-5, "{wait 2}x", 'x'},
      {-5, "{wait 20}x", qivo::KEY_TIMEOUT},
      {2, "{wait 30}y", 'y'},
      {2, "{wait 45}y", qivo::KEY_TIMEOUT},
  };
  for (const Case& c : cases) {
    qivo_test::Options options;
    options.keys = c.keys;
    qivo_test::TestMachine tm(options);
    uint16_t got = 0;
    tm.run([&](pc::Process& p) {
      Console con(p.machine());
      got = con.wait_key(c.t);
      return 0;
    });
    EXPECT_EQ(got == qivo::KEY_TIMEOUT ? got : (got & 0xFF), c.want) << c.keys;
  }
}

TEST_F(ConsoleKeysTest, WaitKeyEndsWhenTheTickCountGoesBack) {
  with_console([&](Console& con) {
    const pc::FarPtr tick{pc::bda::SEGMENT, pc::bda::TICK_COUNT};
    pc::Memory& memory = machine().memory();
    memory.poke32(tick, 1000);
    // Midnight strikes during the first wait.
    machine().add_idle_hook([&memory, tick] { memory.poke32(tick, 3); });
    EXPECT_EQ(con.wait_key(60), qivo::KEY_TIMEOUT);
  });
}

// A keyboard service of our own that reports what it was asked and what the
// Ctrl-Break vector was during the call.
struct KeyServiceProbe {
  std::vector<uint16_t> words;  // the queue fn 0 and fn 1 see
  pc::FarPtr break_vector_in_call;
  int calls = 0;
};

TEST_F(ConsoleKeysTest, BiosKeyGuardsCtrlBreakAndReportsZeroAsBreak) {
  KeyServiceProbe probe;
  pc::Machine& m = machine();
  m.hook_interrupt(0x16, [&](pc::Regs& r, const pc::InterruptChain&) {
    ++probe.calls;
    probe.break_vector_in_call = m.vector(0x1B);
    if (r.ah() == 1) {
      r.zero = probe.words.empty();
      if (!probe.words.empty()) r.ax = probe.words.front();
    } else if (r.ah() == 0) {
      r.ax = probe.words.front();
      probe.words.erase(probe.words.begin());
    } else {
      r.ax = 0x1234;
    }
    return pc::HookResult::handled;
  });
  bool program_break_ran = false;
  const pc::FarPtr program_break = m.add_routine([&](pc::Regs&) { program_break_ran = true; });
  m.set_vector(0x1B, program_break);

  with_console([&](Console& con) {
    EXPECT_EQ(con.bios_key(1), 0);
    probe.words = {0x0000, 0x011B};
    EXPECT_EQ(con.bios_key(1), qivo::KEY_BREAK);
    EXPECT_EQ(con.bios_key(0), 0x0000);  // the waiting call hands the word on as it is
    EXPECT_EQ(con.bios_key(1), qivo::KEY_ESC);
    EXPECT_EQ(con.bios_key(0), qivo::KEY_ESC);
    EXPECT_EQ(con.bios_key(2), 0x1234);
    EXPECT_EQ(probe.calls, 6);
    EXPECT_FALSE(probe.break_vector_in_call == program_break);
    EXPECT_EQ(m.vector(0x1B), program_break);
    // What the vector pointed at during the call is a routine that does nothing.
    ASSERT_TRUE(m.has_routine(probe.break_vector_in_call));
    pc::Regs r;
    m.call_routine(probe.break_vector_in_call, r);
    EXPECT_FALSE(program_break_ran);
  });
}

TEST_F(ConsoleKeysTest, FlushKeysEmptiesTheBuffer) {
  with_console([&](Console& con) {
    push_keys({qivo::KEY_ESC, 0x1E61, 0x0000, qivo::KEY_F1});
    con.flush_keys();
    EXPECT_EQ(con.read_key(1), 0);
    EXPECT_EQ(con.bios_key(1), 0);
  });
}

}  // namespace
}  // namespace console_test
