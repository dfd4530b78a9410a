// The Tianhui libraries: like the UCDOS ones, but every size by rows.
#include <gtest/gtest.h>

#include "font/tests/dot_test_util.h"

namespace {

TEST(TianhuiReader, EverySizeByRows) {
  for (int size_class : {1, 2, 3, 4}) {
    std::size_t size = static_cast<std::size_t>((2 + size_class) * (2 + size_class) * 8);
    dot_test::Library lib;
    lib.put((94 + 1) * size, dot_test::pattern(size, 5));  // B1A2: row 1 of the Chinese rows
    font::DotLibraryFile open;
    open.driver = font::dot_driver_named("tianhui");
    dot_test::ReadResult r = dot_test::read(lib, open, 10, 0xB1A2, size_class);
    ASSERT_TRUE(r.glyph);
    EXPECT_EQ(r.glyph->orientation_code(), 0) << size_class;
    EXPECT_EQ(dot_test::first(r.work, size), dot_test::pattern(size, 5)) << size_class;
  }
}

}  // namespace
