// The helpers that work through the machine: line readers on DOS files,
// file copying, directory specs, text files and standard output.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/detail/line_reader.h"
#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace qivo {
namespace {

using qivo_test::TestMachine;

// Binary mode hands the line readers the raw bytes, including CR and 0x1A. The check does not stop
// the caller, because a fatal assertion needs a function returning void; a failed open therefore
// returns a null stream.
std::unique_ptr<pc::Stream> open_binary(pc::Process& p, const char* name) {
  auto stream = pc::Stream::open(p.machine().dos(), name, "rb");
  EXPECT_TRUE(stream) << name;
  return stream;
}

TEST(StreamLineReaderTest, TextEndStaysWhereItIs) {
  TestMachine tm;
  tm.write_file("A.TXT",
                "AB\r\nCD\x1A"
                "EF\r\n");
  tm.run([](pc::Process& p) {
    auto s = open_binary(p, "A.TXT");
    char line[LINE_BUFFER_SIZE];
    EXPECT_EQ(read_text_line(line, *s), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "AB");
    // A line cut off by the text end counts as ended hard, although no CR LF follows it. The end
    // itself is reported by the next call.
    EXPECT_EQ(read_text_line(line, *s), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "CD");
    // Repeated reads must give the same answer, so the 0x1A may not be consumed. It stands at
    // offset 6: four bytes for AB and its line end, then CD. All three readers are mixed to show
    // that they share this rule.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(read_text_line(line, *s), LINE_AT_EOF);
      EXPECT_EQ(s->tell(), 6) << "the stream stands on the 0x1A";
      EXPECT_EQ(read_raw_line(line, *s), LINE_AT_EOF);
      EXPECT_EQ(read_table_line(line, *s), nullptr);
    }
    return 0;
  });
}

TEST(StreamLineReaderTest, TheReadersCleanAsTheySay) {
  TestMachine tm;
  const std::string bar = qivo_test::gb("│");
  tm.write_file("A.TXT",
                "A\tB\xA1\xA1"
                "C\x92\x8A\x8D\x8A" +
                    bar + "ab\x92\x8A" + bar +
                    "\r\r\n"
                    "\xA0x\x7F\x1E\r\n");
  tm.run([&](pc::Process& p) {
    char line[LINE_BUFFER_SIZE];
    auto text = open_binary(p, "A.TXT");
    EXPECT_EQ(read_text_line(line, *text), LINE_ENDED_SOFT);
    // The text reader expands the tab to six blanks and cleans the full-width blank to two, but
    // leaves the code 92 8A in place. The line end 8D 8A makes it a soft line.
    EXPECT_STREQ(line, "A       B  C\x92\x8A");
    // The second line ends in CR CR LF, which also counts as a soft end and leaves no stray CR in
    // the line.
    EXPECT_EQ(read_text_line(line, *text), LINE_ENDED_SOFT);
    EXPECT_EQ(std::string(line), bar + "ab\x92\x8A" + bar);
    EXPECT_EQ(read_text_line(line, *text), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "\x7Fx\x7F-");
    EXPECT_EQ(read_text_line(line, *text), LINE_AT_EOF);

    auto raw = open_binary(p, "A.TXT");
    EXPECT_EQ(read_raw_line(line, *raw), LINE_ENDED_SOFT);
    // The raw reader splits lines and does no cleaning: the tab, the full-width blank and the code
    // all come through.
    EXPECT_STREQ(line,
                 "A\tB\xA1\xA1"
                 "C\x92\x8A");

    auto table = open_binary(p, "A.TXT");
    // The table reader reports success by returning the buffer it was given and the end by a null
    // pointer, without saying how the line ended.
    EXPECT_EQ(read_table_line(line, *table), line);
    EXPECT_STREQ(line, "A       B  C");
    EXPECT_EQ(read_table_line(line, *table), line);
    EXPECT_EQ(std::string(line), bar + "ab" + bar);
    EXPECT_EQ(read_table_line(line, *table), line);
    EXPECT_STREQ(line, " x -") << "the fixed blank becomes a blank";
    EXPECT_EQ(read_table_line(line, *table), nullptr);

    // The string overloads have to give the same lines. Mixing the three kinds on one stream shows
    // that each leaves it exactly at the start of the next line.
    auto strings = open_binary(p, "A.TXT");
    std::string s;
    EXPECT_EQ(read_text_line(s, *strings), LINE_ENDED_SOFT);
    EXPECT_EQ(s, "A       B  C\x92\x8A");
    EXPECT_EQ(read_raw_line(s, *strings), LINE_ENDED_SOFT);
    EXPECT_TRUE(read_table_line(s, *strings));
    EXPECT_EQ(s, " x -");
    EXPECT_FALSE(read_table_line(s, *strings));
    // At the end the string is emptied, so the previous line cannot be mistaken for a new one.
    EXPECT_EQ(s, "");
    return 0;
  });
}

TEST(StreamLineReaderTest, LongLinesOnAFile) {
  TestMachine tm;
  const std::string a1496(1496, 'a');
  const std::string gb2 = "\xB0\xA1";
  // A line stores at most 1497 bytes. After 1496 letters a two-byte character would need 1498, so
  // it moves to the next line, whereas 1497 single letters fit exactly.
  tm.write_file("LONG.TXT", a1496 + "\r\n" + a1496 + gb2 + "x\r\n" + std::string(1497, 'b') +
                                "\r\n"
                                "end");
  tm.run([&](pc::Process& p) {
    auto s = open_binary(p, "LONG.TXT");
    char line[LINE_BUFFER_SIZE];
    EXPECT_EQ(read_raw_line(line, *s), LINE_ENDED_HARD);
    EXPECT_EQ(std::string(line), a1496) << "the CR LF after the limit is this line's end";
    // A line broken by its length reports a hard end as well, so the result does not tell the
    // caller whether a line end was found.
    EXPECT_EQ(read_raw_line(line, *s), LINE_ENDED_HARD);
    EXPECT_EQ(std::string(line), a1496) << "the character does not break";
    EXPECT_EQ(read_raw_line(line, *s), LINE_ENDED_HARD);
    EXPECT_EQ(std::string(line), gb2 + "x");
    EXPECT_EQ(read_raw_line(line, *s), LINE_ENDED_HARD);
    EXPECT_EQ(std::string(line), std::string(1497, 'b'));
    // The last line has no line end at all and still counts as a hard line; the end of the file
    // follows on the next call.
    EXPECT_EQ(read_raw_line(line, *s), LINE_ENDED_HARD);
    EXPECT_STREQ(line, "end");
    EXPECT_EQ(read_raw_line(line, *s), LINE_AT_EOF);
    return 0;
  });
}

// No lead byte of the line is left without its second byte.
bool whole_units(const char* line) {
  for (size_t i = 0; line[i] != '\0'; ++i) {
    // A byte of 0x80 or more starts a two-byte unit, and its second byte is skipped whatever its
    // value. Only the terminator in its place makes the line fail.
    if (static_cast<uint8_t>(line[i]) >= 0x80) {
      if (line[i + 1] == '\0') return false;
      ++i;
    }
  }
  return true;
}

// Reads a file to its end with one reader (0 text, 1 raw, 2 table),
// checking every line.
void read_through(pc::Process& p, int reader, size_t file_size) {
  auto s = open_binary(p, "RANDOM.BIN");
  ASSERT_TRUE(s);
  char line[LINE_BUFFER_SIZE + 8];
  // The whole array is filled with a known byte so that a write past LINE_BUFFER_SIZE shows in the
  // spare bytes behind it.
  std::memset(line, 0x55, sizeof line);
  long position = 0;
  long lines = 0;
  for (;;) {
    // The readers signal the end differently, text and raw by a negative number and table by a
    // null pointer. Both are reduced to one flag for the loop.
    bool more;
    if (reader == 0) {
      more = read_text_line(line, *s) >= 0;
    } else if (reader == 1) {
      more = read_raw_line(line, *s) >= 0;
    } else {
      more = read_table_line(line, *s) != nullptr;
    }
    if (!more) break;
    ++lines;
    const long now = s->tell();
    // This also protects the loop: a reader that returned lines without consuming input would
    // otherwise run for ever.
    ASSERT_GT(now, position) << "every line consumes bytes";
    position = now;
    ASSERT_LE(std::strlen(line), static_cast<size_t>(LINE_EXPANDED_MAX));
    // The raw reader is left out because it does not repair lone lead bytes, so random input may
    // well leave one at the end of its lines.
    if (reader != 1) {
      ASSERT_TRUE(whole_units(line));
    }
    ASSERT_EQ(line[LINE_BUFFER_SIZE], 0x55) << "nothing written past the buffer";
  }
  // The input has no text end, so stopping anywhere before the last byte means that a reader gave
  // up early.
  EXPECT_EQ(s->tell(), static_cast<long>(file_size)) << "reader " << reader;
  EXPECT_GT(lines, 1000) << "reader " << reader;
}

TEST(StreamLineReaderTest, TenMegabytesOfRandomBytes) {
  TestMachine tm;
  // The fixed seed gives the same ten megabytes on each run, so a failure can be repeated.
  std::mt19937 random(1995);
  std::string bytes(10 * 1024 * 1024, '\0');
  for (char& b : bytes) {
    b = static_cast<char>(random() & 0xFF);
    if (b == '\x1A') b = '\x1B';  // the whole file is text
  }
  tm.write_file("RANDOM.BIN", bytes);
  tm.run([&](pc::Process& p) {
    for (int reader = 0; reader < 3; ++reader) read_through(p, reader, bytes.size());
    return 0;
  });
}

// The lines of a file as the readers gave them when they took a byte at a
// time from the stream: the reference for the whole-buffer reading.
class BytesOfMemory {
 public:
  explicit BytesOfMemory(const std::string& data)
      : inner_(reinterpret_cast<const uint8_t*>(data.data()), data.size()) {}
  // Bytes come one at a time from memory, with stepping back always allowed and no failure
  // possible. Refills and short reads therefore cannot affect the expected lines.
  int get() { return inner_.get(); }
  bool can_step_back() const { return true; }
  bool unread(int n) { return inner_.unread(n); }
  bool failed() const { return false; }

 private:
  detail::MemorySource inner_;
};

std::vector<std::string> expected_lines(const std::string& data, bool table) {
  BytesOfMemory bytes(data);
  std::vector<std::string> lines;
  char line[LINE_BUFFER_SIZE];
  // Tables and documents treat some line ends differently, a run of CRs for instance, so the
  // reference must be read with the matching rule before it is cleaned.
  const auto ends = table ? detail::LineEnds::table : detail::LineEnds::document;
  while (detail::read_line(line, bytes, ends) >= 0) {
    if (table) {
      // The same steps as the table reader, in separate passes. Tabs are expanded first, while the
      // codes are still in the line, and blanks are normalized before codes are stripped because
      // the strip would take a lone lead byte together with its neighbour.
      expand_tabs(line, LINE_EXPANDED_MAX);
      normalize_gb_blanks(line);
      strip_control_codes(line, line, false);
    }
    lines.emplace_back(line);
  }
  return lines;
}

// Line ends, characters, the text end and long lines where the stream's
// buffer is refilled: the stream reads 32 KiB at a time, or less when the
// disk gives short reads.
TEST(StreamLineReaderTest, RefillsInsideLineEndsAndCharacters) {
  const std::vector<std::string> straddling = {
      "\r\n",
      "\r\r\n",
      "\x8D\x8A",
      "\x8D\n",
      "\xB0\xA1\xA1\xA1\r\n",
      std::string(1600, 'L') + "\r\n",
      "\t\xA0\x92\x8A\r\n",
      "\x1A"
      "after",
  };
  // This must match the size of the stream's buffer. With another value the sequences would no
  // longer lie across a refill, and the test would still pass without testing that.
  constexpr size_t BUFFER = 32 * 1024;
  constexpr size_t STORED = detail::STORED_MAX;  // bytes a line holds at most
  TestMachine tm;
  std::vector<std::string> files;
  for (size_t i = 0; i < straddling.size(); ++i) {
    // The number of bytes that still fit before the boundary. For CR LF and 1, the CR is the last
    // byte of one buffer and the LF the first of the next.
    for (size_t before = 1; before <= 4; ++before) {
      std::string data;
      while (data.size() + 100 < BUFFER - before) data += std::string(98, 'x') + "\r\n";
      // Fills up to the exact offset. With before at 1 the loop stops at 32700 bytes, 67 more
      // letters make 32767, and the sequence starts on the last byte of the first buffer.
      data += std::string(BUFFER - before - data.size(), 'y');
      data += straddling[i] + "next\r\n" + std::string(3000, 'z') + "\r\n";
      // The last line has no end and fills the limit with a lead byte.
      data += std::string(STORED - 1, 'q') + "\xB0";
      const std::string name = "S" + std::to_string(i) + "_" + std::to_string(before) + ".TXT";
      tm.write_file(name, data);
      // Kept in the order of creation, because the reading loops below find the expected data by
      // counting through the same two loops.
      files.push_back(data);
    }
  }
  for (const size_t short_reads : {size_t{0}, size_t{7}, size_t{700}}) {
    // The setting of the previous round is removed first, so that size 0 really means reads of
    // full length.
    tm.host_faults().clear();
    if (short_reads > 0) tm.host_faults().short_reads(short_reads);
    tm.run([&](pc::Process& p) {
      size_t file = 0;
      for (size_t i = 0; i < straddling.size(); ++i) {
        for (size_t before = 1; before <= 4; ++before, ++file) {
          const std::string name = "S" + std::to_string(i) + "_" + std::to_string(before) + ".TXT";
          for (const bool table : {false, true}) {
            auto s = open_binary(p, name.c_str());
            std::vector<std::string> got;
            char line[LINE_BUFFER_SIZE];
            if (table) {
              while (read_table_line(line, *s) != nullptr) got.emplace_back(line);
            } else {
              while (read_raw_line(line, *s) >= 0) got.emplace_back(line);
            }
            // A read error would end the loops above just like the end of the file, so it has to
            // be ruled out separately.
            EXPECT_FALSE(s->error());
            EXPECT_EQ(got, expected_lines(files[file], table))
                << name << (table ? " as a table" : "") << ", reads of " << short_reads;
          }
        }
      }
      return 0;
    });
  }
}

TEST(StreamLineReaderTest, PathologicalFiles) {
  TestMachine tm;
  tm.write_file("EOF.TXT", "\x1A");
  tm.write_file("CR.TXT", std::string(10 * 1024 * 1024, '\r'));
  tm.write_file("LONG.TXT", std::string(10 * 1024 * 1024, 'x'));
  tm.run([](pc::Process& p) {
    char line[LINE_BUFFER_SIZE];
    auto eof = open_binary(p, "EOF.TXT");
    EXPECT_EQ(read_text_line(line, *eof), LINE_AT_EOF);
    EXPECT_EQ(read_raw_line(line, *eof), LINE_AT_EOF);
    EXPECT_EQ(read_table_line(line, *eof), nullptr);

    // A run of CRs: documents store every other one (1497 stored, 1496
    // passed over per line); tables store one in all.
    auto cr = open_binary(p, "CR.TXT");
    int lines = 0;
    while (read_raw_line(line, *cr) >= 0) {
      // The length is taken from the line itself because the last line is shorter than the others;
      // what matters here is that it holds nothing but CRs.
      EXPECT_EQ(std::string(line), std::string(std::strlen(line), '\r'));
      ++lines;
    }
    // A line uses 1497 + 1496 = 2993 bytes, and adding 2992 before the division rounds up.
    // 10485760 bytes make 3503 full lines and a rest of 1281, so 3504 lines.
    EXPECT_EQ(lines, (10 * 1024 * 1024 + 2992) / 2993);
    auto table = open_binary(p, "CR.TXT");
    EXPECT_EQ(read_table_line(line, *table), line);
    EXPECT_STREQ(line, "\r");
    EXPECT_EQ(read_table_line(line, *table), nullptr);

    auto huge = open_binary(p, "LONG.TXT");
    lines = 0;
    while (read_text_line(line, *huge) >= 0) ++lines;
    // Rounded up in the same way, now with 1497 bytes a line: 7004 full lines and a rest of 772
    // letters make 7005.
    EXPECT_EQ(lines, (10 * 1024 * 1024 + 1496) / 1497);
    return 0;
  });
}

TEST(CopyFileBlocksTest, CopiesAppendsAndReportsFailures) {
  TestMachine tm;
  std::string source(3000, 'x');
  // Steps of 7 pass through all 256 byte values before they repeat, so zero bytes, line ends and
  // 0x1A occur in the data and have to be copied unchanged.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7);
  tm.write_file("SRC.BIN", source);
  tm.write_file("OLD.BIN", "old");
  tm.make_dir("SUBDIR");
  tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    char buffer[COPY_BLOCK_SIZE];
    EXPECT_EQ(copy_file_blocks(dos, "NEW.BIN", "SRC.BIN", buffer, false), COPY_OK);
    // Appending makes OLD.BIN three old bytes plus the source. NEW.BIN is later overwritten from
    // it, which is why both files end with the same contents.
    EXPECT_EQ(copy_file_blocks(dos, "OLD.BIN", "SRC.BIN", buffer, true), COPY_OK);
    EXPECT_EQ(copy_file_blocks(dos, "MADE.BIN", "SRC.BIN", buffer, true), COPY_OK)
        << "appending to a missing file creates it";
    dos.set_attributes("NEW.BIN", pc::attr::READ_ONLY);
    EXPECT_EQ(copy_file_blocks(dos, "NEW.BIN", "OLD.BIN", buffer, false), COPY_OK)
        << "a read-only destination is overwritten";
    // Overwriting has to clear the read-only attribute, and afterwards the archive attribute alone
    // is set.
    EXPECT_EQ(dos.get_attributes("NEW.BIN").value, pc::attr::ARCHIVE);
    EXPECT_EQ(copy_file_blocks(dos, "X.BIN", "MISSING.BIN", buffer, false), COPY_SOURCE_FAILED);
    EXPECT_EQ(copy_file_blocks(dos, "NODIR\\X.BIN", "SRC.BIN", buffer, false),
              COPY_DESTINATION_FAILED);
    EXPECT_EQ(copy_file_blocks(dos, "SUBDIR", "SRC.BIN", buffer, false), COPY_DESTINATION_FAILED);
    // The two names differ in case but mean the same file. Creating the destination first would
    // empty the source, so this case has to be recognised before anything is written.
    EXPECT_EQ(copy_file_blocks(dos, "src.bin", "SRC.BIN", buffer, false), COPY_OK);
    return 0;
  });
  EXPECT_EQ(tm.read_file("NEW.BIN"), "old" + source);
  EXPECT_EQ(tm.read_file("OLD.BIN"), "old" + source);
  EXPECT_EQ(tm.read_file("MADE.BIN"), source);
  EXPECT_EQ(tm.read_file("SRC.BIN"), source) << "a copy onto itself keeps the file";
}

// The call works in place: path is what the spec buffer must hold afterwards, and pattern what the
// second buffer must hold.
struct SpecCase {
  const char* spec;
  bool keep_pattern;
  int result;
  const char* path;
  const char* pattern;
};

TEST(NormalizeDirSpecTest, FullPathsAndPatterns) {
  qivo_test::Options options;
  options.drives = {{'D', pc::DriveKind::fixed}};
  TestMachine tm(options);
  tm.make_dir("WORK");
  tm.make_dir("WORK/SUB");
  tm.write_file("WORK/REPORT.TXT", "x");
  const SpecCase cases[] = {
      {"D:\\ML1\\*.", true, 0, "D:\\ML1\\*.", "*."},
      {"name", true, 0, "C:\\WORK\\NAME\\*.*", "*.*"},
      {"sub", false, 0, "C:\\WORK\\SUB\\", "*.*"},
      {"C:\\A\\B\\..\\X", true, 0, "C:\\A\\X\\*.*", "*.*"},
      {"C:\\A\\B\\..\\X", false, 0, "C:\\A\\X\\", "*.*"},
      {"C:\\A\\.\\B\\", false, 0, "C:\\A\\B\\", "*.*"},
      {"", true, 0, "C:\\WORK\\*.*", "*.*"},
      {"*.txt", true, 0, "C:\\WORK\\*.TXT", "*.TXT"},
      {"D:*.TXT", true, 0, "D:\\*.TXT", "*.TXT"},
      {"C:..\\BIN1", false, 0, "C:\\BIN1\\", "*.*"},
      {"report.txt", true, 0, "C:\\WORK\\REPORT.TXT", "REPORT.TXT"},
      {"report.txt", false, 0, "C:\\WORK\\", "REPORT.TXT"},
      {".", true, 0, "C:\\WORK\\*.*", "*.*"},
      {"..", true, 0, "C:\\*.*", "*.*"},
      {"C:\\..\\X", false, 0, "C:\\X\\", "*.*"},
      {"  c:\\tmp\\  ", false, 0, "C:\\TMP\\", "*.*"},
      {"C:\\LONGPATTERN*.TXT", true, 0, "C:\\LONGPATTERN*", "LONGPATTERN*"},
      {"D:ABC", false, 0, "D:\\ABC\\", "*.*"},
      {"X:FOO", false, -1, "X:FOO", ""},
  };
  tm.run([&](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    // Relative specs are resolved against this directory, so name becomes C:\WORK\NAME and ..
    // becomes the root.
    EXPECT_EQ(dos.change_directory("\\WORK"), 0);
    // A last part that names an existing file is taken as the pattern, as with report.txt, while
    // name and sub become directories with *.* as pattern. Without keep_pattern the path ends at
    // the backslash. A pattern is cut to 12 characters: LONGPATTERN*.TXT leaves LONGPATTERN*.
    for (const SpecCase& c : cases) {
      char spec[DIR_SPEC_SIZE];
      // Starts empty because the failing spec on drive X expects an empty pattern and its own text
      // unchanged.
      char scratch[DIR_SPEC_SIZE] = "";
      std::strcpy(spec, c.spec);
      EXPECT_EQ(normalize_dir_spec(dos, spec, scratch, c.keep_pattern), c.result) << c.spec;
      EXPECT_STREQ(spec, c.path) << c.spec;
      EXPECT_STREQ(scratch, c.pattern) << c.spec;
    }
    char long_spec[DIR_SPEC_SIZE];
    std::string name(DIR_SPEC_SIZE - 5, 'N');
    std::strcpy(long_spec, name.c_str());
    char scratch[DIR_SPEC_SIZE];
    EXPECT_EQ(normalize_dir_spec(dos, long_spec, scratch, true), -1) << "does not fit";
    EXPECT_STREQ(long_spec, name.c_str());
    return 0;
  });
}

TEST(TextFileTest, LineEndsAndTheClosingByte) {
  TestMachine tm;
  tm.run([](pc::Process& p) {
    auto s = pc::Stream::open(p.machine().dos(), "OUT.TXT", "wb");
    EXPECT_EQ(write_text_line("soft", *s, true), 0);
    EXPECT_EQ(write_text_line("hard", *s, false), 0);
    EXPECT_EQ(write_text_line("", *s, false), 0);
    // Closing adds the 0x1A that ends a DOS text file. It has to happen before the file is opened
    // again for reading.
    EXPECT_EQ(close_text_file(*s), 0);
    // A stream opened for reading refuses the write, which is a simple way to make write_text_line
    // fail.
    auto r = pc::Stream::open(p.machine().dos(), "OUT.TXT", "rb");
    EXPECT_EQ(write_text_line("x", *r, false), -1) << "a failed write is reported";
    return 0;
  });
  EXPECT_EQ(tm.read_file("OUT.TXT"), "soft\x8D\x8Ahard\r\n\r\n\x1A");
}

TEST(StandardOutputTest, WritesToHandleOne) {
  TestMachine tm;
  tm.run([](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    EXPECT_EQ(print_str(dos, "a"), 0);
    // The view is given its length because a plain literal would stop at the NUL. All three bytes
    // must reach the output.
    print_str(dos, std::string_view("b\0c", 3));
    print_counted(dos, "defgh", 3);
    // The count is an upper bound: the text ends after two characters, and nothing behind its
    // terminator may be printed.
    print_counted(dos, "ij", 5);
    print_int(dos, -12345);
    print_str(dos, " ");
    // 40000 does not fit a signed 16-bit integer, so a narrower conversion would print a negative
    // number.
    print_int(dos, 40000);
    print_newline(dos);
    print_str(dos, qivo_test::gb("汉字"));
    return 0;
  });
  // The length 23 is given explicitly for the same reason as above: the expected text has a NUL as
  // its third byte, and without the length the comparison would end there.
  EXPECT_EQ(tm.out(), std::string("ab\0cdefij-12345 40000\r\n", 23) + qivo_test::gb("汉字"));
}

}  // namespace
}  // namespace qivo
