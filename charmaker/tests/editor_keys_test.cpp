// The repeat count of a key: identical words waiting in the BIOS key
// buffer count, a different word stops the count and stays for the next
// read.
#include "charmaker/editor_keys.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "common/keys.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace charmaker {
namespace {

TEST(RepeatCount, CountsTheIdenticalKeysWaiting) {
  constexpr uint16_t W = 0x1157, H = 0x2348;
  struct Case {
    std::vector<uint16_t> buffered;
    std::vector<std::pair<uint16_t, int>> reads;
  };
  const Case cases[] = {
      {{W}, {{W, 1}}},
      {{W, W, W}, {{W, 3}}},
      {{W, W, H, H, W}, {{W, 2}, {H, 2}, {W, 1}}},
      {{qivo::KEY_CTRL_LEFT, qivo::KEY_CTRL_LEFT, qivo::KEY_LEFT},
       {{qivo::KEY_CTRL_LEFT, 2}, {qivo::KEY_LEFT, 1}}},
  };
  for (const Case& c : cases) {
    qivo_test::TestMachine tm;
    int code = tm.run([&](pc::Process& p) {
      pc::Machine& m = p.machine();
      for (uint16_t word : c.buffered)
        if (!m.bios().keyboard().push(word)) return 1;
      qivo::Console console(m);
      for (const auto& [key, count] : c.reads) {
        int n = 0;
        EXPECT_EQ(read_key_counted(console, n), key);
        EXPECT_EQ(n, count);
      }
      return 0;
    });
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
}  // namespace charmaker
