// The comparison engine on texts in memory: the decisions on small cases,
// what is passed over, texts larger than a buffer, and invariants on random
// texts with random edits.
#include "textcmp/compare_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/detail/line_reader.h"
#include "common/textline.h"
#include "pc/machine/charset.h"

namespace textcmp {
namespace {

// A text read by the document line reader and cleaned as the file reader
// cleans its lines.
class MemoryText : public LineSource {
 public:
  explicit MemoryText(std::string text) : text_(std::move(text)) {}
  bool read_line(char* buffer) override {
    if (qivo::detail::read_line(buffer, *this, qivo::detail::LineEnds::document) < 0) return false;
    qivo::expand_tabs(buffer, qivo::LINE_EXPANDED_MAX);
    qivo::normalize_gb_blanks(buffer);
    return true;
  }

  // The byte source of the line reader.
  int get() { return pos_ < text_.size() ? static_cast<uint8_t>(text_[pos_++]) : -1; }
  bool unread(int n) {
    pos_ -= static_cast<size_t>(n);
    return true;
  }
  bool can_step_back() const { return true; }
  bool failed() const { return false; }

 private:
  std::string text_;
  size_t pos_ = 0;
};

struct Step {
  StepKind kind;
  std::string ch;
  bool operator==(const Step&) const = default;
};

class Recorder : public CompareView {
 public:
  void show_step(StepKind kind, const uint8_t* pos1, const uint8_t* pos2) override {
    const uint8_t* p = kind == StepKind::EXTRA ? pos2 : pos1;
    steps.push_back(
        {kind, std::string(reinterpret_cast<const char*>(p), pc::gb_unit_length(p[0]))});
  }
  void passed(int file, const uint8_t* from, const uint8_t* to, bool) override {
    for (const uint8_t* p = from; p < to; ++p) {
      if (*p == 0) ++lines[file - 1];
    }
  }
  void text1_moved(long, long) override {}

  int count(StepKind kind) const {
    int n = 0;
    for (const Step& s : steps) n += s.kind == kind;
    return n;
  }
  // The steps as text: "=A =B +X" (= same, - missing, + extra).
  std::string pattern() const {
    std::string out;
    for (const Step& s : steps) {
      if (!out.empty()) out += ' ';
      out += s.kind == StepKind::SAME ? '=' : s.kind == StepKind::MISSING ? '-' : '+';
      out += pc::utf8(s.ch);
    }
    return out;
  }

  std::vector<Step> steps;
  long lines[2] = {0, 0};
};

constexpr int BIG_HALF = 1 << 22;

struct Result {
  Recorder view;
  uint32_t matched = 0;
};

Result compare(const std::string& a, const std::string& b, CompareOptions options = {},
               int half = BIG_HALF, bool walk_only = false) {
  MemoryText t1(a), t2(b);
  Result r;
  options.step = step_for(options.step, half);
  Comparer comparer(t1, t2, r.view, options, half);
  if (walk_only) comparer.walk_without_index();
  r.matched = comparer.compare_texts();
  return r;
}

std::string gb(std::string_view utf8) {
  return pc::gb(utf8);
}

struct Case {
  const char* name;
  std::string_view text1, text2;
  std::string_view pattern;
};

TEST(CompareEngine, DecidesTheCasesOfSmallTexts) {
  const Case cases[] = {
      {"extra in file 2", "ABCDEF", "ABXCDEF", "=A =B +X =C =D =E =F"},
      {"missing from file 2", "ABXYZCDEF", "ABCDEF", "=A =B -X -Y -Z =C =D =E =F"},
      {"mirror with three extra", "ABCDEF", "ABXYZCDEF", "=A =B +X +Y +Z =C =D =E =F"},
      {"the case on screen", "ABXCDEF", "ABXYZCDEF", "=A =B =X +Y +Z =C =D =E =F"},
      {"its mirror", "ABXYZCDEF", "ABXCDEF", "=A =B =X -Y -Z =C =D =E =F"},
      {"chinese characters", "甲乙丙丁戊", "甲乙庚丙丁戊", "=甲 =乙 +庚 =丙 =丁 =戊"},
      {"file 2 ends first", "ABCDE", "ABC", "=A =B =C -D -E"},
      {"file 1 ends first", "ABC", "ABCDE", "=A =B =C +D +E"},
      {"empty file 1", "", "AB", "+A +B"},
      {"empty file 2", "AB", "", "-A -B"},
      {"both empty", "", "", ""},
      // Q occurs nowhere in file 2 and nothing agrees the other way: it is
      // missing, and its successor meets the same character of file 2.
      {"no agreement either way", "AQ", "AR", "=A -Q +R"},
      {"same first byte, other second byte", "甲啊", "甲阿", "=甲 -啊 +阿"},
  };
  for (const Case& c : cases) {
    const Result r = compare(gb(c.text1), gb(c.text2));
    EXPECT_EQ(r.view.pattern(), c.pattern) << c.name;
    EXPECT_EQ(r.matched, static_cast<uint32_t>(r.view.count(StepKind::SAME))) << c.name;
  }
}

TEST(CompareEngine, PassesOverLineEndsBlanksAndCodes) {
  const std::string a = gb("中文文本比较，\r\n不看行尾。ABC DEF");
  // Reflowed, with blanks, a tab, a full-width blank and formatting codes.
  const std::string b = gb("中文\r\n文本  比较，不看\t行尾。") + "\x94\x80" + "AB" +
                        gb("\xE3\x80\x80") + "C\r\n\r\nDEF\r\n";
  const Result r = compare(a, b);
  EXPECT_EQ(r.view.count(StepKind::MISSING), 0);
  EXPECT_EQ(r.view.count(StepKind::EXTRA), 0);
  EXPECT_EQ(r.matched, 18u);
  EXPECT_EQ(r.view.lines[0], 2);  // each loaded line ends in a NUL
  EXPECT_EQ(r.view.lines[1], 4);
}

TEST(CompareEngine, BlanksCountWithS) {
  CompareOptions keep_blanks;
  keep_blanks.ignore_blanks = false;
  const Result r = compare("AB CDEFGH", "ABC DEFGH", keep_blanks);
  EXPECT_EQ(r.view.count(StepKind::MISSING), 1);
  EXPECT_EQ(r.view.count(StepKind::EXTRA), 1);
  EXPECT_EQ(r.matched, 8u);
  EXPECT_EQ(compare("AB CDEFGH", "ABC DEFGH").matched, 8u);
  EXPECT_EQ(compare("AB CDEFGH", "ABC DEFGH").view.count(StepKind::EXTRA), 0);
}

// A random GB2312 text: characters of row 16 to 55, some ASCII, blanks and
// line ends.
std::string random_text(std::mt19937& rng, int chars) {
  std::string out;
  std::uniform_int_distribution<int> kind(0, 19), row(0xB0, 0xD7), cell(0xA1, 0xFE),
      ascii('A', 'Z');
  for (int i = 0; i < chars; ++i) {
    const int k = kind(rng);
    if (k == 0) {
      out += "\r\n";
    } else if (k == 1) {
      out += ' ';
    } else if (k == 2) {
      out += static_cast<char>(ascii(rng));
    } else {
      out += static_cast<char>(row(rng));
      out += static_cast<char>(cell(rng));
    }
  }
  return out;
}

// The units of a text: characters, blanks and line ends.
std::vector<std::string> units_of(const std::string& text) {
  std::vector<std::string> units;
  for (size_t i = 0; i < text.size();) {
    const size_t n =
        static_cast<uint8_t>(text[i]) >= 0x80 || text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
    units.push_back(text.substr(i, n));
    i += n;
  }
  return units;
}

std::string joined(const std::vector<std::string>& units) {
  std::string out;
  for (const auto& u : units) out += u;
  return out;
}

// Random deletions, insertions and replacements of characters.
std::string edited(std::mt19937& rng, const std::string& text, int edits) {
  std::vector<std::string> units = units_of(text);
  std::uniform_int_distribution<int> what(0, 2);
  for (int e = 0; e < edits && !units.empty(); ++e) {
    std::uniform_int_distribution<size_t> where(0, units.size() - 1);
    const size_t at = where(rng);
    const std::vector<std::string> fresh = units_of(random_text(rng, 3));
    switch (what(rng)) {
      case 0:
        units.erase(units.begin() + static_cast<long>(at));
        break;
      case 1:
        units.insert(units.begin() + static_cast<long>(at), fresh.begin(), fresh.end());
        break;
      default:
        units[at] = fresh[0];
        break;
    }
  }
  return joined(units);
}

// The same characters with other line breaks and blanks.
std::string reflowed(std::mt19937& rng, const std::string& text) {
  std::string out;
  std::uniform_int_distribution<int> chance(0, 9);
  for (const std::string& u : units_of(text)) {
    if (u == "\r\n" || u == " ") continue;
    out += u;
    const int c = chance(rng);
    if (c == 0) out += "\r\n";
    if (c == 1) out += "  ";
  }
  return out;
}

int significant_chars(const std::string& text) {
  int n = 0;
  for (const std::string& u : units_of(text)) n += u != "\r\n" && u != " ";
  return n;
}

TEST(CompareEngine, CountsAddUpAndReflowChangesNothing) {
  std::mt19937 rng(20);
  for (int round = 0; round < 200; ++round) {
    const std::string a = random_text(rng, 50 + round * 4);
    const std::string b = edited(rng, a, 1 + round % 12);
    const Result r = compare(a, b);
    const int same = r.view.count(StepKind::SAME);
    EXPECT_EQ(same + r.view.count(StepKind::MISSING), significant_chars(a)) << round;
    EXPECT_EQ(same + r.view.count(StepKind::EXTRA), significant_chars(b)) << round;
    EXPECT_EQ(r.matched, static_cast<uint32_t>(same));
    // The texts stay shorter than the step, so the look-ahead sees the same
    // characters however the lines are broken.
    EXPECT_EQ(compare(reflowed(rng, a), b).view.steps, r.view.steps) << round;
    EXPECT_EQ(compare(a, reflowed(rng, b)).view.steps, r.view.steps) << round;
  }
}

TEST(CompareEngine, TextsLargerThanTheBufferGiveTheResultOfOnePiece) {
  std::mt19937 rng(9);
  // Edits far apart: every difference spans much less than the step.
  std::string a, b;
  for (int block = 0; block < 60; ++block) {
    const std::string part = random_text(rng, 900);
    a += part;
    b += block % 3 == 0 ? edited(rng, part, 2) : part;
  }
  constexpr int SMALL_HALF = 7000;  // fill limit 5400, step 1800
  CompareOptions options;
  options.step = 1800;
  const Result pieces = compare(a, b, options, SMALL_HALF);
  const Result whole = compare(a, b, options);
  ASSERT_GT(a.size(), 10u * SMALL_HALF);
  EXPECT_EQ(pieces.view.steps, whole.view.steps);
  EXPECT_EQ(pieces.view.lines[0], whole.view.lines[0]);
  EXPECT_EQ(pieces.view.lines[1], whole.view.lines[1]);
  EXPECT_GT(pieces.view.count(StepKind::MISSING) + pieces.view.count(StepKind::EXTRA), 0);
}

TEST(CompareEngine, TheIndexFindsWhatTheWalkFinds) {
  std::mt19937 rng(77);
  for (int round = 0; round < 40; ++round) {
    std::string a = random_text(rng, 200 + round * 300);
    // Blanks, codes and lone lead bytes around the characters, and now and
    // then a long run of one character.
    if (round % 4 == 1) a += std::string(300, ' ') + "\x94\x80" + gb("甲") + "\xB0 x";
    if (round % 4 == 2) a += std::string(2000, 'A');
    const std::string b = edited(rng, a, 1 + round % 30);
    CompareOptions options;
    options.ignore_blanks = round % 3 != 0;
    options.first_run_only = round % 5 == 0;
    options.step = 1600 + (round % 4) * 1000;
    for (const int half : {7000, 12000, BIG_HALF}) {
      const Result indexed = compare(a, b, options, half);
      const Result walked = compare(a, b, options, half, true);
      EXPECT_EQ(indexed.view.steps, walked.view.steps) << round << " half " << half;
    }
  }
}

TEST(CompareEngine, LongRunsOfBlankLinesDoNotEndAText) {
  // More blank lines than a buffer holds, in file 2 only: the characters
  // after them still match instead of being taken for missing.
  const std::string a = "ABCDEFGH";
  std::string b = "ABCD";
  for (int i = 0; i < 20000; ++i) b += "   \r\n";
  b += "EFGH";
  const Result r = compare(a, b, {}, 7000);
  EXPECT_EQ(r.view.pattern(), "=A =B =C =D =E =F =G =H");
  EXPECT_EQ(r.view.lines[1], 20001);
}

TEST(CompareEngine, EntirelyDifferentTextsAreAllMissingAndExtra) {
  std::string a, b;
  for (int i = 0; i < 3000; ++i) {
    a += gb("甲乙丙");
    b += "xyz";
  }
  const Result r = compare(a, b, {}, 7000);
  EXPECT_EQ(r.matched, 0u);
  EXPECT_EQ(r.view.count(StepKind::MISSING), 9000);
  EXPECT_EQ(r.view.count(StepKind::EXTRA), 9000);
}

// A comparer reset for another pair decides as a new one would, whatever
// the pair before it left in its buffers and indexes; small buffers make the
// texts refill.
TEST(CompareEngine, AResetComparerDecidesAsANewOne) {
  const std::string long_text(12000, 'A');
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"ABCDEF", "ABXCDEF"},
      {gb("甲乙丙丁戊"), gb("甲乙庚丙丁戊")},
      {long_text + "XYZ", "Q" + long_text},
      {"", "AB"},
      {"AQ", "AR"},
      {"ABCDEF", "ABXCDEF"},
  };
  constexpr int SMALL_HALF = 7000;
  MemoryText none1(""), none2("");
  Recorder unused;
  Comparer comparer(none1, none2, unused, {}, SMALL_HALF);
  for (const bool walk_only : {false, true}) {
    for (const auto& [a, b] : pairs) {
      SCOPED_TRACE(pc::utf8(a.substr(0, 10)) + " / " + pc::utf8(b.substr(0, 10)));
      const Result fresh = compare(a, b, {}, SMALL_HALF, walk_only);
      MemoryText t1(a), t2(b);
      Recorder view;
      CompareOptions options;
      options.step = step_for(options.step, SMALL_HALF);
      comparer.reset(t1, t2, view, options);
      if (walk_only) comparer.walk_without_index();
      EXPECT_EQ(comparer.compare_texts(), fresh.matched);
      EXPECT_EQ(view.pattern(), fresh.view.pattern());
    }
  }
}

TEST(CompareEngine, BestMatchFindsTheLongestRunBehindASkip) {
  MemoryText t1(""), t2("");
  Recorder view;
  Comparer comparer(t1, t2, view, {}, BIG_HALF);
  const std::string a = std::string("XCDQCDEFG") + '\0';
  const std::string b = std::string("CDEFG") + '\0';
  Comparer::Cursor ca{reinterpret_cast<const uint8_t*>(a.data()), static_cast<int>(a.size())};
  Comparer::Cursor cb{reinterpret_cast<const uint8_t*>(b.data()), static_cast<int>(b.size())};
  const Comparer::Match m = comparer.best_match(ca, cb);
  EXPECT_EQ(m.best, 5);    // CDEFG, not the CD right behind the X
  EXPECT_EQ(m.offset, 4);  // X, C, D and Q are passed over

  CompareOptions first_only;
  first_only.first_run_only = true;
  Comparer first(t1, t2, view, first_only, BIG_HALF);
  const Comparer::Match f = first.best_match(ca, cb);
  EXPECT_EQ(f.best, 2);
  EXPECT_EQ(f.offset, 1);
}

}  // namespace
}  // namespace textcmp
