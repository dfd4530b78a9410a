#include "exports/document_model.h"

#include <cstring>

#include "common/textline.h"
#include "pc/dos/stream.h"

namespace exports {
namespace {

constexpr uint8_t ESC_BYTE = 0x1B;

// The line-by-line part of the state: what every line starts without.
void reset_line_state(TextStyle& style) {
  style.boxed = false;
  style.superscript = false;
  style.subscript = false;
  style.overline = false;
  style.underline = 0;
  style.background = -1;
}

void apply_attribute(uint8_t x, TextStyle& style, LineAlign& align) {
  using namespace qivo;
  switch (x) {
    case ATTR_HOLLOW_ON:
      style.hollow = true;
      return;
    case ATTR_HOLLOW_OFF:
      style.hollow = false;
      return;
    case ATTR_BOX_START:
      style.boxed = true;
      return;
    case ATTR_BOX_END:
      style.boxed = false;
      return;
    case ATTR_GREY_ON:
      style.grey = true;
      return;
    case ATTR_GREY_OFF:
      style.grey = false;
      return;
    case ATTR_SUPERSCRIPT_ON:
      style.superscript = true;
      style.subscript = false;
      return;
    case ATTR_SUBSCRIPT_ON:
      style.subscript = true;
      style.superscript = false;
      return;
    case ATTR_SUPERSCRIPT_OFF:
    case ATTR_SUBSCRIPT_OFF:
      style.superscript = style.subscript = false;
      return;
    case ATTR_ROTATE_90:
      style.rotation = 90;
      return;
    case ATTR_ROTATE_270:
      style.rotation = 270;
      return;
    case ATTR_ROTATE_180:
      style.rotation = 180;
      return;
    case ATTR_ROTATE_OFF:
      style.rotation = 0;
      return;
    case ATTR_SLANT_LEFT:
      style.slant = -1;
      return;
    case ATTR_SLANT_RIGHT:
      style.slant = 1;
      return;
    case ATTR_SLANT_OFF:
      style.slant = 0;
      return;
    case ATTR_OVERLINE_START:
      style.overline = true;
      return;
    case ATTR_OVERLINE_END:
      style.overline = false;
      return;
    case ATTR_UNDERLINE_OFF:
      style.underline = 0;
      return;
    case ATTR_CENTRE_LINE:
      align = LineAlign::centre;
      return;
    case ATTR_RIGHT_ALIGN_LINE:
      align = LineAlign::right;
      return;
    default:
      if (x >= ATTR_UNDERLINE_FIRST && x <= ATTR_UNDERLINE_LAST) {
        style.underline = x - ATTR_UNDERLINE_FIRST + 1;
      }
  }
}

void apply_decoration(uint8_t x, TextStyle& style) {
  using namespace qivo;
  if (x >= DECO_BACKGROUND_FIRST && x <= DECO_BACKGROUND_LAST) {
    style.background = x - DECO_BACKGROUND_FIRST;
  } else if (x == DECO_BACKGROUND_OFF) {
    style.background = -1;
  } else if (x >= DECO_RELIEF_FIRST && x <= DECO_RELIEF_LAST) {
    style.relief = x - DECO_RELIEF_FIRST + 1;
  } else if (x == DECO_RELIEF_OFF) {
    style.relief = 0;
  } else if (x >= DECO_PATTERN_FIRST && x <= DECO_PATTERN_LAST) {
    style.pattern = x - DECO_PATTERN_FIRST + 1;
  } else if (x == DECO_PATTERN_OFF) {
    style.pattern = 0;
  }
}

// A code that changes the look; false for codes that only move or space
// characters (gaps, raise, backspace, marks), which have no look to export.
void apply_code(uint8_t lead, uint8_t x, TextStyle& style, LineAlign& align) {
  using namespace qivo;
  if (auto size = char_size_of_code(lead, x)) {
    style.size = *size;
  } else if (lead == CODE_CHINESE_FONT) {
    style.chinese_face = x - 0x80;
  } else if (lead == CODE_LATIN_FONT && x >= 0x80 && x <= 0x8A) {
    style.latin_face = x - 0x80;
  } else if (lead == CODE_ATTRIBUTE) {
    apply_attribute(x, style, align);
  } else if (lead == CODE_DECORATION) {
    apply_decoration(x, style);
  }
}

class RunBuilder {
 public:
  explicit RunBuilder(std::vector<Run>& runs) : runs_(runs) {}
  void text(const char* bytes, size_t length, const TextStyle& style) {
    if (runs_.empty() || runs_.back().is_image || !(runs_.back().style == style)) {
      Run run;
      run.style = style;
      runs_.push_back(std::move(run));
    }
    runs_.back().text.append(bytes, length);
  }
  void image(const qivo::Escape& escape, const TextStyle& style) {
    Run run;
    run.style = style;
    run.is_image = true;
    run.image_name = escape.file_name;
    std::memcpy(run.image_numbers.data(), escape.numbers, sizeof escape.numbers);
    runs_.push_back(std::move(run));
  }

 private:
  std::vector<Run>& runs_;
};

}  // namespace

DocumentLine parse_document_line(const std::string& bytes, bool soft_end, TextStyle& carried) {
  DocumentLine line;
  line.bytes = bytes;
  line.soft_end = soft_end;
  const char* text = line.bytes.c_str();
  if (qivo::is_control_line(text)) {
    line.control = true;
    qivo::RunningHeaders headers;
    line.header = qivo::take_running_header(text, headers);
    return line;
  }
  reset_line_state(carried);
  RunBuilder runs(line.runs);
  const int length = static_cast<int>(line.bytes.size());
  qivo::Escape escape;
  for (int i = 0; i < length;) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (qivo::caret_length(text, i) > 0) {
      const qivo::EscapeKind kind = qivo::parse_escape(text, i, escape);
      if (kind == qivo::ESC_CONTROL_LINE) break;
      if (kind == qivo::ESC_PAGE_BREAK) line.page_break = true;
      if (kind == qivo::ESC_IMAGE) runs.image(escape, carried);
      if (kind != qivo::ESC_NONE) {
        i += escape.length;
        continue;
      }
    }
    if (b < 0x80) {
      const char c = b == qivo::FIXED_BLANK ? ' ' : static_cast<char>(b);
      runs.text(&c, 1, carried);
      ++i;
      continue;
    }
    if (i + 1 >= length) break;  // a lead byte without its second byte
    const auto x = static_cast<uint8_t>(text[i + 1]);
    if (qivo::is_marked_ascii(b, x)) {
      const char c = static_cast<char>(x - 0x80);
      if (c != ESC_BYTE) runs.text(&c, 1, carried);
    } else if (qivo::is_format_code_lead(b)) {
      apply_code(b, x, carried, line.align);
    } else {
      runs.text(text + i, 2, carried);
    }
    i += 2;
  }
  return line;
}

bool read_document(pc::Stream& stream, Document& document) {
  document.version = qivo::skip_document_header(stream);
  const int version_class = qivo::old_code_class(document.version);
  TextStyle carried;
  char buffer[qivo::LINE_BUFFER_SIZE];
  for (;;) {
    const int end = qivo::read_document_line(buffer, stream, version_class);
    if (end == qivo::LINE_AT_EOF) break;
    document.lines.push_back(parse_document_line(buffer, end == qivo::LINE_ENDED_SOFT, carried));
  }
  return !stream.error();
}

std::string plain_text(const DocumentLine& line) {
  std::string text;
  for (const Run& run : line.runs) {
    if (!run.is_image) text += run.text;
  }
  return text;
}

std::string running_header_text(const DocumentLine& line) {
  if (!line.header) return {};
  qivo::RunningHeaders headers;
  qivo::take_running_header(line.bytes.c_str(), headers);
  char stripped[qivo::RUNNING_HEADER_MAX + 1];
  const char* source = headers.odd[0] ? headers.odd : headers.even;
  qivo::strip_control_codes(stripped, source, true);
  return stripped;
}

}  // namespace exports
