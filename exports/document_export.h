// QIVO documents as today's text: UTF-8 plain text, and one HTML5 file.
#pragma once

#include <string>
#include <vector>

#include "exports/document_model.h"

namespace exports {

// The document's text as UTF-8: codes and escapes gone, a running header as
// a line of its own where it is defined, the lines of a paragraph (soft
// ends) joined, a page break as a form feed at the start of the next page,
// table lines as Unicode box drawing.
std::string document_text(const Document& document);

// A picture the HTML refers to: the document's name for it and the file
// name of the PNG beside the HTML.
struct HtmlImage {
  std::string dos_name;
  std::string png_name;
};

struct HtmlPage {
  std::string html;
  std::vector<HtmlImage> images;  // each picture once, in order of use
};

// One HTML5 file: pages as sections (a page break breaks the printed page
// too), running headers at the top of each page, paragraphs, the looks of
// the codes as CSS, box-drawn tables that read as tables as <table>,
// anything else drawn with box characters as preformatted text. Pictures
// are <img> elements naming `<stem>-<n>.png`.
HtmlPage document_html(const Document& document, const std::string& title, const std::string& stem);

}  // namespace exports
