#include <gtest/gtest.h>

#include <algorithm>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

TEST(Programs, ChildSeesItsCommandTailAndArguments) {
  TestMachine tm;
  std::string seen_tail, seen_path;
  std::vector<std::string> seen_args;
  tm.add_program("CHILD.EXE", [&](pc::Process& p) {
    seen_tail = p.command_tail();
    seen_path = p.program_path();
    seen_args = p.arguments();
    return 7;
  });
  int code = tm.run([](pc::Process& p) {
    pc::ExecResult r = p.machine().exec("Q:\\CHILD.EXE", " one \"two three\"");
    return r.error ? 100 : r.exit_code;
  });
  EXPECT_EQ(code, 7);
  // The tail arrives untouched, with its leading space and quotes; only the argument list is
  // split, with the quotes removed and the program's path in front.
  EXPECT_EQ(seen_tail, " one \"two three\"");
  EXPECT_EQ(seen_path, "Q:\\CHILD.EXE");
  EXPECT_EQ(seen_args, (std::vector<std::string>{"Q:\\CHILD.EXE", "one", "two three"}));
}

// A child that takes the screen (QIVOFC under DIRMOVE) hands it back when
// it ends: its parent's standard output goes to the host again. A parent
// that had taken the screen itself keeps it.
void write_out(pc::Process& p, std::string_view text) {
  p.machine().dos().write(1, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(Programs, AChildsScreenEndsWithTheChild) {
  for (const bool parent_takes_screen : {false, true}) {
    SCOPED_TRACE(parent_takes_screen ? "the parent has the screen" : "the parent writes out");
    TestMachine tm;
    tm.add_program("FULL.EXE", [](pc::Process& p) {
      p.machine().bios().set_video_mode(3);
      write_out(p, "child");
      return 0;
    });
    bool taken_after = false;
    tm.run([&](pc::Process& p) {
      pc::Machine& m = p.machine();
      if (parent_takes_screen) m.bios().teletype('x');
      write_out(p, "before ");
      m.exec("Q:\\FULL.EXE", "");
      taken_after = m.bios().screen_taken();
      write_out(p, "after");
      return 0;
    });
    EXPECT_EQ(taken_after, parent_takes_screen);
    if (parent_takes_screen) {
      EXPECT_EQ(tm.out(), "");
      EXPECT_NE(tm.screen_text().find("after"), std::string::npos);
    } else {
      EXPECT_EQ(tm.out(), "before after");
      EXPECT_EQ(tm.screen_text().find("after"), std::string::npos);
      EXPECT_NE(tm.screen_text().find("child"), std::string::npos) << "the child's screen stays";
    }
  }
}

TEST(Programs, TheTailStandsInThePsp) {
  TestMachine tm;
  EXPECT_EQ(tm.run(
                [](pc::Process& p) {
                  pc::Memory& m = p.machine().memory();
                  // Offset 0x80 holds the tail's length, 4 for \" abc\", and the text starts at
                  // 0x81. The carriage return after it is not counted.
                  EXPECT_EQ(m.peek8({p.psp(), 0x80}), 4);
                  EXPECT_EQ(m.peek8({p.psp(), 0x81 + 4}), 0x0D);
                  // The word at 0x2C is the segment of the environment block, whose strings start
                  // at offset 0.
                  uint16_t env = m.peek16({p.psp(), 0x2C});
                  EXPECT_EQ(m.read_string({env, 0}), "COMSPEC=Q:\\COMMAND.COM");
                  return 0;
                },
                " abc"),
            0);
}

TEST(Programs, AnEnvironmentSettingReplacesTheDefault) {
  qivo_test::Options options;
  // The part after QIVO_ENV_ becomes the name of the variable inside the machine.
  options.variables["QIVO_ENV_COMSPEC"] = "Q:\\OTHER.COM";
  options.variables["QIVO_ENV_LANG"] = "zh";
  TestMachine tm(options);
  std::vector<std::string> env;
  tm.run([&env](pc::Process& p) {
    env = p.environment();
    return 0;
  });
  EXPECT_EQ(std::count(env.begin(), env.end(), "COMSPEC=Q:\\OTHER.COM"), 1);
  // Counting by name as well shows that the default COMSPEC is gone and does not merely stand
  // beside the new one.
  EXPECT_EQ(std::count_if(env.begin(), env.end(),
                          [](const std::string& e) { return e.rfind("COMSPEC=", 0) == 0; }),
            1);
  EXPECT_EQ(std::count(env.begin(), env.end(), "LANG=zh"), 1);
}

TEST(Programs, MissingProgramFileIsError2) {
  TestMachine tm;
  // The program stays registered while its file on Q: is deleted below, so exec has to go by the
  // file.
  tm.add_program("GONE.EXE", [](pc::Process&) { return 0; });
  ::unlink((tm.host_dir('Q') + "/GONE.EXE").c_str());
  int code = tm.run([](pc::Process& p) { return p.machine().exec("Q:\\GONE.EXE", "").error; });
  EXPECT_EQ(code, pc::dos_error::FILE_NOT_FOUND);
  code = tm.run([](pc::Process& p) { return p.machine().exec("Q:\\NODIR\\X.EXE", "").error; });
  EXPECT_EQ(code, pc::dos_error::PATH_NOT_FOUND);
}

TEST(Programs, ExitFromDeepInsideAndMemoryGivenBack) {
  TestMachine tm;
  uint16_t before = tm.machine().dos_memory().largest_free();
  tm.add_program("DEEP.EXE", [](pc::Process& p) -> int {
    // The block is not freed here on purpose: the machine must take it back when the program ends.
    p.machine().dos().allocate(0x100);
    // exit() must end the whole program from inside the nested call; if it came back, the exit
    // code would be 0 and not 3.
    auto nested = [&p]() { p.exit(3); };
    nested();
    return 0;
  });
  EXPECT_EQ(tm.run_program("DEEP.EXE"), 3);
  EXPECT_EQ(tm.machine().dos_memory().largest_free(), before);
}

// A resident program: signs on by writing a far entry into its caller's
// block, stays resident, and writes into the caller's memory when called.
class ResidentEcho : public pc::Program {
 public:
  int run(pc::Process& p) override {
    pc::Machine& m = p.machine();
    // The argument is eight hexadecimal digits, four for the segment and four for the offset:
    // \"12340010\" means 1234:0010.
    uint16_t seg = static_cast<uint16_t>(std::stoul(p.arguments()[1].substr(0, 4), nullptr, 16));
    uint16_t off = static_cast<uint16_t>(std::stoul(p.arguments()[1].substr(4), nullptr, 16));
    pc::FarPtr entry{static_cast<uint16_t>(p.psp() + 0x10), 0x0100};
    uint16_t psp = p.psp();
    // The routine is called after run() has ended, so it keeps a copy of the PSP segment and does
    // not refer to p.
    m.add_routine_at(entry, [this, &m, psp](pc::Regs& r) {
      pc::FarPtr block{m.stack_argument(r, 1), m.stack_argument(r, 0)};
      ++calls_;
      m.memory().poke16(block + 2, static_cast<uint16_t>(m.memory().peek16(block) * 2));
      // The value 18 is the caller's sign to leave: the routine gives up its own resident memory
      // while it is still being called.
      if (m.memory().peek16(block) == 18) m.release_resident(psp);
    });
    m.memory().poke16(pc::FarPtr{seg, off} + 4, entry.offset);
    m.memory().poke16(pc::FarPtr{seg, off} + 6, entry.segment);
    // The program ends here but keeps its memory, which is why no return statement follows.
    p.stay_resident(0);
  }

 private:
  int calls_ = 0;
};

TEST(Programs, ResidentProgramIsCalledThroughAFarPointer) {
  TestMachine tm;
  tm.add_program(pc::ProgramInfo{"ECHO.EXE", "", [] { return std::make_unique<ResidentEcho>(); }});
  int code = tm.run([](pc::Process& p) {
    pc::Machine& m = p.machine();
    // Layout of the shared block: the input word at 0, the doubled result at 2, and the entry's
    // offset and segment at 4 and 6.
    auto block = m.dos().allocate(1);
    pc::FarPtr b{block.segment, 0};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04x%04x", b.segment, b.offset);
    pc::ExecResult r = m.exec("Q:\\ECHO.EXE", std::string(" ") + digits);
    if (r.error || !r.resident) return 1;
    pc::FarPtr entry{m.memory().peek16(b + 6), m.memory().peek16(b + 4)};
    if (entry.is_null() || !m.has_routine(entry)) return 2;
    m.memory().poke16(b, 21);
    pc::Regs regs = m.cpu_context();
    // The words are pushed in this order, so the last one, the offset, is stack argument 0 in the
    // routine and the segment is argument 1.
    uint16_t args[] = {b.segment, b.offset};
    m.far_call(entry, regs, args);
    if (m.memory().peek16(b + 2) != 42) return 3;
    m.memory().poke16(b, 18);
    m.far_call(entry, regs, args);
    return 0;
  });
  EXPECT_EQ(code, 0);
}

TEST(Programs, ChildInheritsRedirectedOutput) {
  TestMachine tm;
  tm.add_program("SAY.EXE", [](pc::Process& p) {
    std::string text = "from child";
    p.machine().dos().write(1, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    return 0;
  });
  tm.run([](pc::Process& p) {
    auto& dos = p.machine().dos();
    auto f = dos.create("OUT.TXT");
    // Handle 1 now refers to the file as well, so closing the first handle does not close the
    // file, and the child writes to it through its inherited handle 1.
    dos.force_duplicate(f.value, 1);
    dos.close(f.value);
    p.machine().exec("Q:\\SAY.EXE", "");
    return 0;
  });
  EXPECT_EQ(tm.read_file("OUT.TXT"), "from child");
  EXPECT_EQ(tm.out(), "");
}

TEST(Programs, InterruptHandlersChainToThePreviousVector) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  m.hook_interrupt(0x66, [](pc::Regs& r, const pc::InterruptChain&) {
    r.bx = 1;
    return pc::HookResult::handled;
  });
  m.hook_interrupt(0x66, [](pc::Regs& r, const pc::InterruptChain&) {
    r.cx = 2;
    return pc::HookResult::pass_on;
  });
  pc::Regs r;
  // The handler hooked last runs first. It sets CX and passes on, so the earlier one still runs,
  // sets BX and ends the chain.
  m.interrupt(0x66, r);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 2);
  pc::Regs none;
  none.ax = 0x1234;
  m.interrupt(0x67, none);  // nothing installed: returns at once
  EXPECT_EQ(none.ax, 0x1234);
}

TEST(Programs, ManyProgramsInOneMachineReuseTheOpenFileTable) {
  TestMachine tm;
  // If programs left entries of the table occupied when they end, a later run would find no room.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(tm.run([](pc::Process&) { return 5; }), 5);
}

TEST(Programs, RemovedRoutinesGiveTheirAddressesBack) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  pc::FarPtr first = m.add_routine([](pc::Regs&) {});
  m.remove_routine(first);
  // Many more rounds than there would be fresh addresses for, if removed ones were not handed out
  // again.
  for (int i = 0; i < 20000; ++i) m.remove_routine(m.add_routine([](pc::Regs&) {}));
  EXPECT_EQ(m.add_routine([](pc::Regs&) {}), first);
}

}  // namespace
