// The WMDOS libraries: every character area from row 0xA1, by rows.
#include <gtest/gtest.h>

#include "font/tests/dot_test_util.h"

namespace {

TEST(WmdosReader, EveryAreaFromRowA1) {
  struct Case {
    uint16_t code;
    int size_class;
  };
  for (const Case& c : {Case{0xB0A1, 1}, Case{0xA1A1, 1}, Case{0xC0C0, 2}, Case{0xF7FE, 3}}) {
    std::size_t size = static_cast<std::size_t>((2 + c.size_class) * (2 + c.size_class) * 8);
    dot_test::Library lib;
    std::size_t index =
        static_cast<std::size_t>(((c.code >> 8) - 0xA1) * 94 + (c.code & 0xFF) - 0xA1);
    lib.put(index * size, dot_test::pattern(size, 11));
    font::DotLibraryFile open;
    open.driver = font::dot_driver_named("wmdos");
    dot_test::ReadResult r = dot_test::read(lib, open, 33, c.code, c.size_class);
    ASSERT_TRUE(r.glyph);
    EXPECT_EQ(r.glyph->orientation_code(), 0);
    EXPECT_EQ(dot_test::first(r.work, size), dot_test::pattern(size, 11)) << std::hex << c.code;
  }
}

}  // namespace
