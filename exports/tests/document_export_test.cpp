#include <gtest/gtest.h>

#include "exports/document_export.h"
#include "pc/machine/charset.h"

namespace exports {
namespace {

// Lines as the reader gives them: GB2312 bytes and whether they end soft.
Document document_of(std::initializer_list<std::pair<std::string, bool>> lines) {
  Document d;
  TextStyle carried;
  for (const auto& [bytes, soft] : lines) d.lines.push_back(parse_document_line(bytes, soft, carried));
  return d;
}

std::string gb(const char* utf8) {
  return pc::gb(utf8);
}

TEST(DocumentLine, CodesSetTheLookAndOnlyTheLineStateStartsAfresh) {
  TextStyle carried;
  // Kai, a size, an underline, then text.
  DocumentLine first =
      parse_document_line("\x91\x82\x92\x83\x94\x93" + gb("下划") + "\x94\x9A" + "ab", false, carried);
  ASSERT_EQ(first.runs.size(), 2u);
  EXPECT_EQ(first.runs[0].text, gb("下划"));
  EXPECT_EQ(first.runs[0].style.chinese_face, 2);
  EXPECT_EQ(first.runs[0].style.size.height, 60);
  EXPECT_EQ(first.runs[0].style.underline, 1);
  EXPECT_EQ(first.runs[1].style.underline, 0);
  // The face and size carry over; an underline left open does not.
  DocumentLine second = parse_document_line("\x94\x95" "x", false, carried);
  DocumentLine third = parse_document_line("y", false, carried);
  EXPECT_EQ(second.runs[0].style.underline, 3);
  EXPECT_EQ(third.runs[0].style.underline, 0);
  EXPECT_EQ(third.runs[0].style.chinese_face, 2);
  EXPECT_EQ(third.runs[0].style.size.height, 60);
}

TEST(DocumentLine, EscapesThatAreNoTextLeaveTheText) {
  struct Case {
    std::string line;
    std::string text;
    bool page_break;
  };
  const Case cases[] = {
      {"end^^", "end", true},
      {"a^$^(27)E$^b", "ab", false},           // printer data
      {"a^\\(2,3)b", "ab", false},             // a drawn line
      {"a^@rest", "a", false},                 // the rest is a control line
      {"^$open", "^$open", false},             // no closing $^: text
      {"\x89\xDE" "^", "", true},               // a marked caret counts as a caret
      {"\x89\xDE" "x\x7F" "y", "^x y", false},   // marked ASCII, the fixed blank
  };
  for (const Case& c : cases) {
    TextStyle carried;
    DocumentLine line = parse_document_line(c.line, false, carried);
    EXPECT_EQ(plain_text(line), c.text) << c.line;
    EXPECT_EQ(line.page_break, c.page_break) << c.line;
  }
}

TEST(DocumentLine, APictureIsARunOfItsOwn) {
  TextStyle carried;
  DocumentLine line = parse_document_line("x^&(LOGO.PCX,1,2,3)y", false, carried);
  ASSERT_EQ(line.runs.size(), 3u);
  EXPECT_TRUE(line.runs[1].is_image);
  EXPECT_EQ(line.runs[1].image_name, "LOGO.PCX");
  EXPECT_EQ(line.runs[1].image_numbers[2], 3);
  EXPECT_EQ(plain_text(line), "xy");
}

TEST(DocumentText, JoinsParagraphsKeepsHeadersAndBreaksPages) {
  const Document d = document_of({
      {"^@%<" + gb("单页"), false},
      {"^@ " + gb("不印"), false},
      {gb("第一行") + "  ", true},  // soft: the paragraph goes on
      {gb("接着") + "  ", false},
      {gb("完^^"), false},
      {gb("┌─┐"), false},
  });
  EXPECT_EQ(document_text(d), "单页\n第一行  接着\n完\n\f┌─┐\n");
}

TEST(DocumentHtml, PagesHeadersAndTablesAreElements) {
  const Document d = document_of({
      {"^@%" + gb("页眉"), false},
      {"\x94\x9D" + gb("标题^^"), false},
      {gb("┌──┬──┐"), false},
      {gb("│甲  │乙  │"), false},
      {gb("└──┴──┘"), false},
  });
  const HtmlPage page = document_html(d, "T", "out");
  const std::string& html = page.html;
  EXPECT_NE(html.find("<p class=\"centre\">标题</p>"), std::string::npos) << html;
  EXPECT_NE(html.find("<section class=\"page break\">\n<header>页眉</header>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>甲</td><td>乙</td></tr>"), std::string::npos) << html;
}

TEST(DocumentHtml, ATableThatDoesNotReadStaysDrawn) {
  const Document d = document_of({
      {gb("┌──┬──┐"), false},
      {gb("│甲  │乙  │注"), false},
      {gb("└──┴──┘"), false},
  });
  EXPECT_NE(document_html(d, "T", "out").html.find("<pre class=\"drawn\">┌──┬──┐\n"),
            std::string::npos);
}

}  // namespace
}  // namespace exports
