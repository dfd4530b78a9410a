#include <string_view>

#include "exports/document_export.h"
#include "pc/machine/charset.h"

namespace exports {
namespace {

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string document_text(const Document& document) {
  std::string out;
  std::string paragraph;  // GB2312 of the paragraph so far
  bool page_pending = false;
  auto finish_line = [&] {
    if (page_pending) out += '\f';
    page_pending = false;
    out += pc::utf8(without_trailing_blanks(paragraph));
    out += '\n';
    paragraph.clear();
  };
  for (const DocumentLine& line : document.lines) {
    if (line.control) {
      if (line.header) {
        if (!paragraph.empty()) finish_line();
        paragraph = running_header_text(line);
        finish_line();
      }
      continue;
    }
    paragraph += plain_text(line);
    // A page break ends its paragraph: the next line starts a page.
    if (line.soft_end && !line.page_break) continue;
    finish_line();
    if (line.page_break) page_pending = true;
  }
  if (!paragraph.empty()) finish_line();
  if (page_pending) out += '\f';
  return out;
}

}  // namespace exports
