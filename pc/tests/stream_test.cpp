#include "pc/dos/stream.h"

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

TEST(Stream, TextModeTranslatesLineEndsAndStopsAtCtrlZ) {
  TestMachine tm;
  tm.write_file("T.TXT",
                "a\r\nb\rc\x1A"
                "d");
  auto s = pc::Stream::open(tm.machine().dos(), "T.TXT", "r");
  ASSERT_TRUE(s);
  std::string got;
  for (int c; (c = s->getc()) != pc::Stream::kEof;) got.push_back(static_cast<char>(c));
  EXPECT_EQ(got, "a\nb\rc");
  EXPECT_TRUE(s->eof());
  EXPECT_EQ(s->getc(), pc::Stream::kEof);
}

TEST(Stream, BinaryModeReadsEveryByteAndPushesBack) {
  TestMachine tm;
  tm.write_file("B.BIN", std::string("a\r\n\x1A", 4));
  auto s = pc::Stream::open(tm.machine().dos(), "B.BIN", "rb");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getc(), 'a');
  EXPECT_EQ(s->ungetc('Z'), 'Z');
  EXPECT_EQ(s->getc(), 'Z');
  EXPECT_EQ(s->getc(), '\r');
  EXPECT_EQ(s->tell(), 2);
  EXPECT_EQ(s->getc(), '\n');
  EXPECT_EQ(s->getc(), 0x1A);
  EXPECT_EQ(s->getc(), pc::Stream::kEof);
  EXPECT_EQ(s->seek(-1, pc::SeekFrom::current), 0);
  EXPECT_EQ(s->getc(), 0x1A);
}

TEST(Stream, WritingTextAppendingAndGets) {
  TestMachine tm;
  auto& dos = tm.machine().dos();
  {
    auto w = pc::Stream::open(dos, "W.TXT", "w");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->puts("one\ntwo\n"), 0);
    EXPECT_EQ(w->close(), 0);
  }
  {
    auto a = pc::Stream::open(dos, "W.TXT", "ab");
    a->puts("3");
  }
  EXPECT_EQ(tm.read_file("W.TXT"), "one\r\ntwo\r\n3");
  auto r = pc::Stream::open(dos, "W.TXT", "r");
  char line[8];
  ASSERT_TRUE(r->gets(line, sizeof line));
  EXPECT_STREQ(line, "one\n");
  ASSERT_TRUE(r->gets(line, 3));
  EXPECT_STREQ(line, "tw");
}

TEST(Stream, DevicesCannotSeek) {
  TestMachine tm;
  auto out = pc::Stream::from_handle(tm.machine().dos(), 1, "w");
  EXPECT_TRUE(out->is_device());
  EXPECT_EQ(out->seek(0, pc::SeekFrom::start), -1);
  tm.write_file("F.TXT", "x");
  auto file = pc::Stream::open(tm.machine().dos(), "F.TXT", "rb");
  EXPECT_FALSE(file->is_device());
  EXPECT_EQ(file->seek(0, pc::SeekFrom::end), 0);
}

TEST(Stream, FailedWritesAreReported) {
  TestMachine tm;
  tm.write_file("R.TXT", "x");
  auto& dos = tm.machine().dos();
  auto r = pc::Stream::open(dos, "R.TXT", "rb");
  EXPECT_EQ(r->putc('a'), pc::Stream::kEof);
  EXPECT_TRUE(r->error());
  uint16_t error = 0;
  EXPECT_FALSE(pc::Stream::open(dos, "NODIR\\X.TXT", "w", &error));
  EXPECT_EQ(error, pc::dos_error::kPathNotFound);
}

}  // namespace
