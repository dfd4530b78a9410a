/*
 * Checks segment:offset addressing in the emulated memory and the block allocator behind the DOS
 * memory calls, on bare objects without a machine.
 */
#include "pc/machine/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Memory, WordsAreLittleEndianAndWrapInsideTheSegment) {
  pc::Memory m;
  m.poke16({0x1000, 0xFFFF}, 0x1234);
  EXPECT_EQ(m.peek8({0x1000, 0xFFFF}), 0x34);
  EXPECT_EQ(m.peek8({0x1000, 0x0000}), 0x12);  // offset wrapped, not carried
  pc::FarPtr p{0x1A2B, 0x3C4D};
  EXPECT_EQ(p.linear(), 0x1A2B0u + 0x3C4Du);
  EXPECT_EQ(pc::FarPtr::unpack(p.packed()), p);
}

TEST(DosMemory, FirstFitLargestFreeAndOwners) {
  pc::DosMemory mem(0x1000, 0x2000);
  EXPECT_EQ(mem.largest_free(), 0x1000);
  auto a = mem.allocate(0x100, 1);
  auto b = mem.allocate(0x200, 2);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(b.error, 0);
  EXPECT_EQ(a.segment, 0x1000);
  EXPECT_EQ(b.segment, 0x1100);
  EXPECT_EQ(mem.free(a.segment), 0);
  EXPECT_EQ(mem.free(a.segment), 9);  // not a block any more
  auto too_big = mem.allocate(0x1000, 3);
  EXPECT_EQ(too_big.error, 8);
  // Block b ends at 0x1100 + 0x200 = 0x1300; the 0xD00 left above it beats the freed 0x100 hole at
  // the bottom.
  EXPECT_EQ(too_big.largest, 0x2000 - 0x1300);
  auto c = mem.allocate(0x80, 3);
  EXPECT_EQ(c.segment, 0x1000);  // the freed hole is used first
  EXPECT_EQ(mem.resize(c.segment, 0x100).error, 0);
  // Block b still begins at 0x1100, so c can grow to 0x100 but not one further.
  EXPECT_EQ(mem.resize(c.segment, 0x101).error, 8);
  mem.free_owned_by(2);
  EXPECT_EQ(mem.size_of(b.segment), 0);
}

}  // namespace
