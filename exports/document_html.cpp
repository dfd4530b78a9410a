#include <array>
#include <cstdio>
#include <string_view>

#include "common/tableline.h"
#include "common/textline.h"
#include "exports/document_export.h"
#include "exports/table_grid.h"
#include "pc/machine/charset.h"

namespace exports {
namespace {

// The Chinese typefaces as CSS families, with the free faces a Linux
// machine has first and the generic family last.
constexpr std::array<const char*, 4> CHINESE_FAMILIES = {
    "\"AR PL SungtiL GB\", \"Noto Serif CJK SC\", \"SimSun\", serif",       // Song
    "\"FangSong\", \"AR PL SungtiL GB\", \"Noto Serif CJK SC\", serif",     // FangSong
    "\"AR PL KaitiM GB\", \"KaiTi\", \"Noto Serif CJK SC\", serif",         // Kai
    "\"WenQuanYi Zen Hei\", \"SimHei\", \"Noto Sans CJK SC\", sans-serif",  // Hei
};

// The printer's Latin faces 0..9: family, italic, bold.
struct LatinFace {
  const char* family;
  bool italic;
  bool bold;
};
constexpr std::array<LatinFace, 10> LATIN_FACES = {{
    {"\"Liberation Serif\", \"Times New Roman\", serif", false, false},
    {"\"Liberation Serif\", \"Times New Roman\", serif", true, false},
    {"\"Liberation Serif\", \"Times New Roman\", serif", false, true},
    {"\"Liberation Sans\", Arial, sans-serif", false, true},
    {"\"Liberation Serif\", \"Times New Roman\", serif", true, false},
    {"\"Liberation Serif\", \"Times New Roman\", serif", false, false},
    {"\"Liberation Sans\", Arial, sans-serif", false, false},
    {"\"Liberation Sans\", Arial, sans-serif", true, false},
    {"\"Liberation Mono\", \"Courier New\", monospace", false, false},
    {"\"Liberation Serif\", \"Times New Roman\", serif", false, false},
}};

// Underline styles 1..7: the printer draws rows of ~ _ . - * ^ =.
constexpr std::array<const char*, 7> UNDERLINES = {"wavy",   "wavy", "dotted", "dashed",
                                                   "dotted", "wavy", "double"};
// Span backgrounds 0..6 as greys.
constexpr std::array<const char*, 7> BACKGROUNDS = {"#f0f0f0", "#e0e0e0", "#d0d0d0", "#c0c0c0",
                                                    "#a8a8a8", "#909090", "#e8e8e8"};
// A unit is 1/180 inch, a CSS point 1/72 inch.
constexpr double POINTS_PER_UNIT = 72.0 / 180.0;
constexpr int DEFAULT_FACE = 0;

std::string escaped(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string html_text(std::string_view gb2312) {
  return escaped(pc::utf8(gb2312));
}

std::string points(int units) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1fpt", units * POINTS_PER_UNIT);
  return buffer;
}

bool has_chinese(std::string_view text) {
  for (char c : text) {
    if (static_cast<uint8_t>(c) >= 0x80) return true;
  }
  return false;
}

// The CSS of a run; empty for the document's default look.
std::string css_of(const TextStyle& s, bool chinese) {
  std::string css;
  const TextStyle plain;
  const int face = s.chinese_face >= 0 && s.chinese_face < static_cast<int>(CHINESE_FAMILIES.size())
                       ? s.chinese_face
                       : DEFAULT_FACE;
  const bool latin = !chinese && s.latin_face >= 0 && s.latin_face < 10;
  if (latin) {
    const LatinFace& f = LATIN_FACES[s.latin_face];
    css += std::string("font-family:") + f.family + ";";
    if (f.italic) css += "font-style:italic;";
    if (f.bold) css += "font-weight:bold;";
  } else if (face != DEFAULT_FACE) {
    css += std::string("font-family:") + CHINESE_FAMILIES[face] + ";";
  }
  if (!(s.size == plain.size)) css += "font-size:" + points(s.size.height) + ";";
  if (s.slant > 0) css += "font-style:italic;";
  if (s.grey) css += "color:#333;";
  if (s.hollow) css += "color:#fff;-webkit-text-stroke:0.6px #000;";
  if (s.relief > 0)
    css +=
        "text-shadow:" + std::to_string(s.relief) + "px " + std::to_string(s.relief) + "px 0 #999;";
  if (s.pattern > 0) css += "color:#555;";
  if (s.boxed) css += "border:1px solid #000;";
  if (s.background >= 0) css += std::string("background:") + BACKGROUNDS[s.background] + ";";
  std::string lines;
  if (s.underline > 0) lines += "underline ";
  if (s.overline) lines += "overline ";
  if (!lines.empty()) {
    css += "text-decoration:" + lines;
    if (s.underline > 0) css += UNDERLINES[s.underline - 1];
    css += ";";
  }
  if (s.rotation != 0) {
    css += "display:inline-block;transform:rotate(" + std::to_string(s.rotation) + "deg);";
  }
  return css;
}

std::string run_html(const TextStyle& style, std::string_view gb2312) {
  std::string body = html_text(gb2312);
  const std::string css = css_of(style, has_chinese(gb2312));
  if (style.superscript) body = "<sup>" + body + "</sup>";
  if (style.subscript) body = "<sub>" + body + "</sub>";
  if (css.empty()) return body;
  return "<span style=\"" + escaped(css) + "\">" + body + "</span>";
}

class HtmlWriter {
 public:
  HtmlWriter(const Document& document, std::string stem) : doc_(document), stem_(std::move(stem)) {}

  HtmlPage write(const std::string& title) {
    find_page_headers();
    open_page();
    for (size_t i = 0; i < doc_.lines.size(); ++i) i = write_from(i);
    close_paragraph();
    body_ += "</section>\n";
    HtmlPage page;
    page.html = head(title) + body_ + "</body>\n</html>\n";
    page.images = images_;
    return page;
  }

 private:
  // The running headers of each page: those of the first ten lines apply
  // from the first page on, later ones from the page after them.
  void find_page_headers() {
    qivo::RunningHeaders headers;
    size_t line = 0;
    for (; line < doc_.lines.size() && line < qivo::RUNNING_HEADER_SCAN_LINES; ++line) {
      if (doc_.lines[line].header)
        qivo::take_running_header(doc_.lines[line].bytes.c_str(), headers);
    }
    page_headers_.push_back(headers);
    for (size_t i = 0; i < doc_.lines.size(); ++i) {
      if (i >= line && doc_.lines[i].header) {
        qivo::take_running_header(doc_.lines[i].bytes.c_str(), headers);
      }
      if (doc_.lines[i].page_break) page_headers_.push_back(headers);
    }
  }

  void open_page() {
    const size_t page = page_number_++;
    body_ += page == 0 ? "<section class=\"page\">\n" : "<section class=\"page break\">\n";
    const qivo::RunningHeaders& h = page_headers_[std::min(page, page_headers_.size() - 1)];
    const char* text = page % 2 == 0 ? h.odd : h.even;  // the first page is odd
    if (text[0]) {
      char stripped[qivo::RUNNING_HEADER_MAX + 1];
      qivo::strip_control_codes(stripped, text, true);
      body_ += "<header>" + html_text(stripped) + "</header>\n";
    }
  }

  void close_paragraph() {
    if (!paragraph_open_) return;
    body_ += "</p>\n";
    paragraph_open_ = false;
  }

  // Writes the line at `i` (and a whole table when one starts there);
  // returns the last line used.
  size_t write_from(size_t i) {
    const DocumentLine& line = doc_.lines[i];
    if (line.control) return i;
    if (!paragraph_open_) {
      if (size_t last = write_table(i); last != i) return last;
    }
    if (!paragraph_open_) {
      if (line.runs.empty() && !line.soft_end && !line.page_break) {
        body_ += "<div class=\"gap\"></div>\n";
        return i;
      }
      body_ += line.align == LineAlign::centre  ? "<p class=\"centre\">"
               : line.align == LineAlign::right ? "<p class=\"right\">"
                                                : "<p>";
      paragraph_open_ = true;
    }
    for (const Run& run : line.runs)
      body_ += run.is_image ? image_html(run) : run_html(run.style, run.text);
    if (!line.soft_end || line.page_break) close_paragraph();
    if (line.page_break) {
      body_ += "</section>\n";
      open_page();
    }
    return i;
  }

  std::string image_html(const Run& run) {
    std::string png;
    for (const HtmlImage& known : images_) {
      if (known.dos_name == run.image_name) png = known.png_name;
    }
    if (png.empty()) {
      png = stem_ + "-" + std::to_string(images_.size() + 1) + ".png";
      images_.push_back(HtmlImage{run.image_name, png});
    }
    return "<img src=\"" + escaped(png) + "\" alt=\"" + escaped(pc::utf8(run.image_name)) + "\">";
  }

  // A box-drawn table from a top rule to a bottom rule: a <table> when it
  // reads as a grid, else its lines as they are. Returns `i` when no table
  // starts there.
  size_t write_table(size_t i) {
    std::vector<std::string> lines;
    int columns = 0;
    size_t last = i;
    for (; last < doc_.lines.size(); ++last) {
      const DocumentLine& l = doc_.lines[last];
      if (l.control || l.soft_end) return i;
      const std::string text = plain_text(l);
      const int kind = qivo::classify_table_line(text.c_str(), columns);
      if (last == i && kind != qivo::LINE_TOP) return i;
      if (!qivo::is_table_line_kind(kind)) return i;
      lines.push_back(text);
      if (kind == qivo::LINE_BOTTOM) break;
    }
    if (last == doc_.lines.size()) return i;
    if (auto grid = read_table_grid(lines)) {
      body_ += table_html(*grid);
    } else {
      body_ += "<pre class=\"drawn\">";
      for (const std::string& l : lines) body_ += html_text(l) + "\n";
      body_ += "</pre>\n";
    }
    if (doc_.lines[last].page_break) {
      body_ += "</section>\n";
      open_page();
    }
    return last;
  }

  static std::string table_html(const TableGrid& grid) {
    std::string out = "<table>\n";
    int row = -1;
    for (const GridCell& cell : grid.cells) {
      if (cell.row != row) {
        if (row >= 0) out += "</tr>\n";
        if (row < grid.header_rows && cell.row >= grid.header_rows && grid.header_rows > 0) {
          out += "</thead>\n<tbody>\n";
        }
        if (row < 0) out += grid.header_rows > 0 ? "<thead>\n" : "<tbody>\n";
        out += "<tr>";
        row = cell.row;
      }
      const char* tag = cell.row < grid.header_rows ? "th" : "td";
      out += std::string("<") + tag;
      if (cell.row_span > 1) out += " rowspan=\"" + std::to_string(cell.row_span) + "\"";
      if (cell.column_span > 1) out += " colspan=\"" + std::to_string(cell.column_span) + "\"";
      out += ">";
      for (size_t k = 0; k < cell.lines.size(); ++k) {
        if (k > 0) out += "<br>";
        out += html_text(cell.lines[k]);
      }
      out += std::string("</") + tag + ">";
    }
    if (row >= 0) out += "</tr>\n";
    out += "</tbody>\n</table>\n";
    return out;
  }

  static std::string head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escaped(title) +
           "</title>\n<style>\n"
           "body { font-family: " +
           std::string(CHINESE_FAMILIES[DEFAULT_FACE]) +
           "; font-size: " + points(qivo::DEFAULT_CHAR_HEIGHT) +
           "; }\n"
           "section.page { max-width: 48em; margin: 0 auto 2em; }\n"
           "section.break { break-before: page; border-top: 1px dashed #999; padding-top: 1em; }\n"
           "header { color: #555; border-bottom: 1px solid #999; margin-bottom: 1em; }\n"
           "p { margin: 0; white-space: pre-wrap; }\n"
           "p.centre { text-align: center; }\n"
           "p.right { text-align: right; }\n"
           "div.gap { height: 1.2em; }\n"
           "table { border-collapse: collapse; margin: 0.5em 0; }\n"
           "th, td { border: 1px solid #000; padding: 0.1em 0.6em; vertical-align: top; }\n"
           "pre.drawn { font-family: " +
           std::string(CHINESE_FAMILIES[DEFAULT_FACE]) +
           "; line-height: 1; }\n"
           "</style>\n</head>\n<body>\n";
  }

  const Document& doc_;
  std::string stem_;
  std::string body_;
  bool paragraph_open_ = false;
  size_t page_number_ = 0;
  std::vector<qivo::RunningHeaders> page_headers_;
  std::vector<HtmlImage> images_;
};

}  // namespace

HtmlPage document_html(const Document& document, const std::string& title,
                       const std::string& stem) {
  return HtmlWriter(document, stem).write(title);
}

}  // namespace exports
