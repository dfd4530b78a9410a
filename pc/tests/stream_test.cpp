/*
 * Exercises the C-style stream layered over the DOS file calls, and compares what it returns with
 * the bytes in the host file. Text mode turns CR LF into LF on reading and back on writing and
 * ends at Ctrl+Z, while binary mode leaves bytes alone. The longer tests use data far larger than
 * a buffer, so that the reported position, pushed-back bytes and switches between reading and
 * writing are checked across buffer borders.
 */
#include "pc/dos/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

TEST(Stream, TextModeTranslatesLineEndsAndStopsAtCtrlZ) {
  TestMachine tm;
  // The literal is split so that d is not read as a further digit of \x1A.
  tm.write_file("T.TXT",
                "a\r\nb\rc\x1A"
                "d");
  auto s = pc::Stream::open(tm.machine().dos(), "T.TXT", "r");
  ASSERT_TRUE(s);
  std::string got;
  for (int c; (c = s->getc()) != pc::Stream::END_OF_FILE;) got.push_back(static_cast<char>(c));
  // A carriage return without a line feed is kept, and the d behind the Ctrl+Z is not seen.
  EXPECT_EQ(got, "a\nb\rc");
  EXPECT_TRUE(s->eof());
  EXPECT_EQ(s->getc(), pc::Stream::END_OF_FILE);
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
  // Pushing back moved the position from 1 to 0; reading Z and the carriage return brings it to 2.
  EXPECT_EQ(s->tell(), 2);
  EXPECT_EQ(s->getc(), '\n');
  EXPECT_EQ(s->getc(), 0x1A);
  EXPECT_EQ(s->getc(), pc::Stream::END_OF_FILE);
  // Seeking back from the end, from 4 to 3, must also lift the end-of-file state, or the next read
  // would fail.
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
    // There is no close() here: leaving the scope destroys the stream, which must write out its
    // buffer before the file is read below.
    auto a = pc::Stream::open(dos, "W.TXT", "ab");
    a->puts("3");
  }
  EXPECT_EQ(tm.read_file("W.TXT"), "one\r\ntwo\r\n3");
  auto r = pc::Stream::open(dos, "W.TXT", "r");
  char line[8];
  ASSERT_TRUE(r->gets(line, sizeof line));
  EXPECT_STREQ(line, "one\n");
  // Room for three characters means two of text and the closing zero, so the line is cut after
  // \"tw\".
  ASSERT_TRUE(r->gets(line, 3));
  EXPECT_STREQ(line, "tw");
}

// The stream keeps its own file position past many buffers: every tell after
// reads, seeks, a switch to writing and back agrees with the bytes it moved,
// and the file holds what was written where it was written.
TEST(Stream, TellFollowsMixedReadsSeeksAndWritesAcrossBuffers) {
  TestMachine tm;
  std::string content;
  // The text comes to 228890 bytes, so positions pass 65535 and do not fit in 16 bits.
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  tm.write_file("BIG.TXT", content);
  auto& dos = tm.machine().dos();
  auto s = pc::Stream::open(dos, "BIG.TXT", "r+b");
  ASSERT_TRUE(s);
  std::vector<char> block(100000);
  // More than the 65535 bytes a single DOS read can ask for, so the stream must put the block
  // together from several.
  ASSERT_EQ(s->read(block.data(), 70000), 70000u);
  EXPECT_EQ(s->tell(), 70000);
  EXPECT_EQ(s->getc(), static_cast<unsigned char>(content[70000]));
  EXPECT_EQ(s->tell(), 70001);
  ASSERT_EQ(s->puts("XYZ"), 0);  // written where the reader stood
  EXPECT_EQ(s->tell(), 70004);
  ASSERT_EQ(s->seek(-10, pc::SeekFrom::current), 0);
  EXPECT_EQ(s->tell(), 69994);
  EXPECT_EQ(s->getc(), static_cast<unsigned char>(content[69994]));
  ASSERT_EQ(s->seek(0, pc::SeekFrom::end), 0);
  EXPECT_EQ(s->tell(), static_cast<long>(content.size()));
  // The block still holds the first 40000 bytes of the file, which expected therefore appends at
  // its end.
  ASSERT_EQ(s->write(block.data(), 40000), 40000u);
  EXPECT_EQ(s->tell(), static_cast<long>(content.size()) + 40000);
  ASSERT_EQ(s->seek(100, pc::SeekFrom::start), 0);
  ASSERT_EQ(s->ungetc('Q'), 'Q');
  // A pushed-back byte counts as unread, so 100 becomes 99; the Q itself must not get into the
  // file.
  EXPECT_EQ(s->tell(), 99);
  ASSERT_EQ(s->close(), 0);
  std::string expected = content;
  expected.replace(70001, 3, "XYZ");
  expected.append(block.data(), 40000);
  EXPECT_EQ(tm.read_file("BIG.TXT"), expected);
}

// Text written in one piece with many line feeds comes out as CR LF runs,
// also where a run crosses the buffer's end.
TEST(Stream, LargeTextWritesTranslateEveryLineFeed) {
  TestMachine tm;
  std::string text, expected;
  for (int i = 0; i < 12000; ++i) {
    // Lengths go from 0 to 6 in turn, so line feeds also follow each other directly and the pairs
    // fall at shifting places in the buffer.
    text += std::string(static_cast<size_t>(i % 7), 'a') + "\n";
    expected += std::string(static_cast<size_t>(i % 7), 'a') + "\r\n";
  }
  auto w = pc::Stream::open(tm.machine().dos(), "T.TXT", "w");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->write(text.data(), text.size()), text.size());
  // tell() counts the bytes as stored, with the added carriage returns, while write() counts the
  // characters it was given.
  EXPECT_EQ(w->tell(), static_cast<long>(expected.size()));
  EXPECT_EQ(w->close(), 0);
  EXPECT_EQ(tm.read_file("T.TXT"), expected);
}

TEST(Stream, DevicesCannotSeek) {
  TestMachine tm;
  // Handle 1 is standard output, which is a device here and no file.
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
  EXPECT_EQ(r->putc('a'), pc::Stream::END_OF_FILE);
  EXPECT_TRUE(r->error());
  uint16_t error = 0;
  // A failed open gives an empty result and puts the DOS error code in the optional last argument.
  EXPECT_FALSE(pc::Stream::open(dos, "NODIR\\X.TXT", "w", &error));
  EXPECT_EQ(error, pc::dos_error::PATH_NOT_FOUND);
}

}  // namespace
