/*
 * Turns printer data into tokens and errors, then replays the tokens to find what lands on each
 * page. The tokenizer walks the bytes once with a single read index; two mode flags, set and
 * cleared by the commands it meets, decide whether the next bytes are HP-GL/2, PJL, an escape
 * sequence or text. Errors are collected and reading goes on where it can, so one pass may report
 * several. The interpreter copies those errors and keeps cursor, face and size as running state,
 * which it stamps on every glyph.
 */
#include "pclprint/tests/pcl_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include "pc/machine/charset.h"

namespace pcl_test {
namespace {

constexpr char ESC = '\x1b';

// Every command QIVOPCL may send, by key (parameter and group character and
// the final character in upper case).
const std::set<std::string> KNOWN_COMMANDS = {
    "E",   "%X",  "%A",  "%B",  "%C",  "&lU", "&lZ", "&lX", "&lH", "&lA", "&lO", "&lE",
    "&lF", "&lP", "&lL", "*vN", "*vO", "*vT", "&tP", "(C",  "(Z",  "(sP", "(sV", "(sS",
    "(sB", "(sT", "(sH", "(sY", "(sZ", "(sA", "*pX", "*pY", "*cA", "*cB", "*cP", "*cG",
    "*tR", "*rA", "*rB", "*rC", "*rF", "*bY", "*bM", "*bW", "&aP",
};

const std::set<std::string> KNOWN_HPGL = {"IN", "SP", "PW", "PD", "PU", "PR", "PA"};

bool is_upper_final(char c) {
  return c >= 0x40 && c <= 0x5E;
}
bool is_lower_param(char c) {
  return c >= 0x60 && c <= 0x7E;
}
bool is_value_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}
// Lower-case parameter characters lie 0x20 above their final forms, so "p" and "P" lead to the
// same key.
char upper(char c) {
  return is_lower_param(c) ? static_cast<char>(c - 0x20) : c;
}

// Good for one run, since run() moves the result out. It holds a view of the input, which must
// outlive it; the tokens own copies of their bytes.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view bytes) : b_(bytes) {}

  PclParse run() {
    while (i_ < b_.size()) {
      // The modes are tested before ESC, because both handlers must see the ESC that ends their
      // part.
      if (hpgl_) {
        hpgl_instruction();
      } else if (pjl_) {
        pjl_line();
      } else if (b_[i_] == ESC) {
        escape();
      } else {
        text();
      }
    }
    if (raster_) error("raster graphic not closed at the end");
    if (hpgl_) error("HP-GL/2 not left at the end");
    return std::move(out_);
  }

 private:
  // The offset is the current read position, which for an unknown command is already past its
  // final character.
  void error(const std::string& what) {
    out_.errors.push_back("at " + std::to_string(i_) + ": " + what);
  }

  void add(PclToken::Kind kind, size_t at, std::string key, std::string value, std::string bytes) {
    PclToken t;
    t.kind = kind;
    t.offset = at;
    t.key = std::move(key);
    t.value = std::move(value);
    t.bytes = std::move(bytes);
    out_.tokens.push_back(std::move(t));
  }

  void text() {
    const size_t at = i_;
    std::string run;
    while (i_ < b_.size() && b_[i_] != ESC) {
      const auto c = static_cast<uint8_t>(b_[i_]);
      // Control bytes get tokens of their own, which the interpreter passes over: a line feed
      // moves no cursor there.
      if (c < 0x20 || c == 0x7F) {
        if (!run.empty()) add(PclToken::TEXT, at, "", "", run);
        run.clear();
        add(PclToken::CONTROL, i_, "", "", std::string(1, b_[i_]));
        ++i_;
        continue;
      }
      run.push_back(b_[i_++]);
    }
    if (!run.empty()) add(PclToken::TEXT, at, "", "", run);
  }

  void escape() {
    const size_t at = i_;
    if (i_ + 1 >= b_.size()) {
      error("ESC at the end");
      ++i_;
      return;
    }
    const char first = b_[i_ + 1];
    // A two-character sequence such as ESC E is complete here; bytes 0x21 to 0x2F open a
    // parameterized one instead.
    if (first >= 0x30 && first <= 0x7E) {
      i_ += 2;
      command(at, std::string(1, first), "");
      return;
    }
    if (first < 0x21 || first > 0x2F) {
      error("ESC followed by byte " + std::to_string(static_cast<uint8_t>(first)));
      i_ += 2;
      return;
    }
    i_ += 2;
    std::string group;
    if (i_ < b_.size() && is_lower_param(b_[i_])) group = std::string(1, b_[i_++]);
    // Parameter groups: value and parameter character, lower case combines.
    for (;;) {
      // Each round handles one value and parameter character as a command of its own with the
      // shared prefix. ESC(s1p10V gives "(sP" with 1, then "(sV" with 10; the upper-case V ends
      // the sequence. All these tokens carry the offset of the ESC.
      std::string value;
      while (i_ < b_.size() && is_value_char(b_[i_])) value.push_back(b_[i_++]);
      if (i_ >= b_.size()) {
        error("escape sequence cut short");
        return;
      }
      const char p = b_[i_++];
      if (!is_lower_param(p) && !is_upper_final(p)) {
        error(std::string("bad parameter character in ESC") + first + group);
        return;
      }
      command(at, std::string(1, first) + group + upper(p), value);
      if (is_upper_final(p)) return;
    }
  }

  void command(size_t at, std::string key, const std::string& value) {
    // A symbol set designation: ESC ( value letter.
    if (key.size() == 2 && (key[0] == '(' || key[0] == ')') && key[1] != 's') {
      add(PclToken::COMMAND, at, "(C", value + key[1], "");
      return;
    }
    // An unknown command is reported but still becomes a token, and reading continues after it.
    if (!KNOWN_COMMANDS.count(key)) error("unknown command ESC" + key + " value '" + value + "'");
    add(PclToken::COMMAND, at, key, value, "");
    if (key == "%X") {
      if (value != "-12345") error("universal exit with value " + value);
      pjl_ = true;
    } else if (key == "%B") {
      hpgl_ = true;
    } else if (key == "*rA") {
      // A start inside a raster graphic is ignored by the printer (QIVOPCL
      // sends one per row).
      raster_ = true;
    } else if (key == "*rB" || key == "*rC") {
      // An end without a start is ignored by the printer as well.
      raster_ = false;
    } else if (key == "*bW") {
      const long n = std::atol(value.c_str());
      // The row is consumed even when misplaced; otherwise its data would be read as text and
      // escapes.
      if (!raster_) error("raster row outside a raster graphic");
      if (n < 0 || i_ + static_cast<size_t>(n) > b_.size()) {
        error("raster row longer than the data");
        i_ = b_.size();
        return;
      }
      // Row data is taken by count, so an ESC among these bytes starts no sequence.
      add(PclToken::RASTER_ROW, i_, "", "", std::string(b_.substr(i_, static_cast<size_t>(n))));
      i_ += static_cast<size_t>(n);
    } else if (key == "E") {
      raster_ = false;
    }
  }

  void pjl_line() {
    // The ESC is left unread; clearing the mode makes run() hand it to escape() next.
    if (b_[i_] == ESC) {
      pjl_ = false;
      return;
    }
    const size_t end = b_.find('\n', i_);
    const size_t stop = end == std::string_view::npos ? b_.size() : end + 1;
    std::string line(b_.substr(i_, stop - i_));
    if (line.rfind("@PJL", 0) != 0) {
      error("PJL line that is no @PJL command");
    }
    add(PclToken::PJL, i_, "", "", line);
    i_ = stop;
    if (line.find("ENTER LANGUAGE = PCL") != std::string::npos) pjl_ = false;
  }

  void hpgl_instruction() {
    if (b_[i_] == ESC) {
      const size_t at = i_;
      escape();
      // Recognizes the closing ESC%0A by the token that escape() has just added; comparing offsets
      // keeps an older token from passing for it when the sequence added none.
      if (!out_.tokens.empty() && out_.tokens.back().offset == at &&
          out_.tokens.back().key == "%A") {
        hpgl_ = false;
      } else {
        error("escape other than ESC%0A inside HP-GL/2");
      }
      return;
    }
    if (b_[i_] == ';' || b_[i_] == ' ' || b_[i_] == '\r' || b_[i_] == '\n') {
      ++i_;
      return;
    }
    const size_t at = i_;
    if (i_ + 1 >= b_.size()) {
      error("HP-GL/2 cut short");
      i_ = b_.size();
      return;
    }
    std::string mnemonic(b_.substr(i_, 2));
    for (char& c : mnemonic) c = upper(c);
    if (!KNOWN_HPGL.count(mnemonic)) error("unknown HP-GL/2 instruction " + mnemonic);
    i_ += 2;
    std::string params;
    // An upper-case letter also ends the parameters, so instructions may follow each other without
    // a semicolon: "PDPR-10,-20" splits into PD and PR with "-10,-20".
    while (i_ < b_.size() && b_[i_] != ';' && b_[i_] != ESC && !(b_[i_] >= 'A' && b_[i_] <= 'Z')) {
      params.push_back(b_[i_++]);
    }
    add(PclToken::HPGL, at, mnemonic, params, mnemonic + params);
  }

  std::string_view b_;
  size_t i_ = 0;
  bool pjl_ = false;
  bool hpgl_ = false;
  bool raster_ = false;
  PclParse out_;
};

int number(const std::string& value) {
  return std::atoi(value.c_str());
}

}  // namespace

PclParse parse_pcl(std::string_view bytes) {
  return Tokenizer(bytes).run();
}

PclDocument interpret_pcl(std::string_view bytes) {
  PclParse parse = parse_pcl(bytes);
  PclDocument doc;
  doc.errors = parse.errors;
  Page page;
  // Tells whether the current page has received glyphs, fills, HP-GL/2 or raster rows. A reset or
  // the end of the data closes a page if this is set, so the opening ESC E creates none; a page
  // eject closes even a blank one.
  bool marked = false;
  int x = 0, y = 0;
  int rect_w = 0, rect_h = 0;
  int rotation = 0;
  int height = 0;
  std::string face, symbols, typeface_params, pattern;
  auto note_position = [&] {
    // The first position sets both ends of the range; starting from the zero defaults would pull
    // the minimum to 0.
    if (!page.any_position) {
      page.min_x = page.max_x = x;
      page.min_y = page.max_y = y;
      page.any_position = true;
    }
    page.min_x = std::min(page.min_x, x);
    page.max_x = std::max(page.max_x, x);
    page.min_y = std::min(page.min_y, y);
    page.max_y = std::max(page.max_y, y);
  };
  auto end_page = [&] {
    doc.pages.push_back(std::move(page));
    page = Page{};
    marked = false;
  };
  for (const PclToken& t : parse.tokens) {
    if (t.kind == PclToken::COMMAND) {
      const std::string& k = t.key;
      if (k == "E") {
        ++doc.resets;
        if (marked) end_page();
        typeface_params.clear();
      } else if (k == "&lH" && t.value == "0") {
        ++doc.ejects;
        end_page();
      } else if (k == "*pX") {
        x = number(t.value);
        note_position();
      } else if (k == "*pY") {
        y = number(t.value);
        note_position();
      } else if (k == "*cA") {
        rect_w = number(t.value);
      } else if (k == "*cB") {
        rect_h = number(t.value);
      } else if (k == "*cG") {
        pattern = t.value + "g";
      } else if (k == "*cP") {
        // The fill starts at the cursor and uses the last width and height. A pattern number
        // counts for one fill: *c30G and *c2P give "30g2P", and a following *c0P gives "0P".
        page.rects.push_back(Rect{x, y, rect_w, rect_h, pattern + t.value + "P"});
        pattern.clear();
        marked = true;
      } else if (k == "(C") {
        symbols = t.value;
        typeface_params.clear();
      } else if (k[0] == '(' && k.size() == 3 && k[1] == 's') {
        if (k[2] == 'V') height = number(t.value);
        if (k[2] == 'T') {
          face = typeface_params + t.value + "T";
          typeface_params.clear();
        } else if (k[2] == 'B' || k[2] == 'S') {
          // Slant and weight are gathered in the order sent until a T completes the face: 0s, 0b
          // and 37357T give "0s0b37357T".
          typeface_params += t.value + static_cast<char>(k[2] + 0x20);
        }
      } else if (k == "&aP") {
        rotation = number(t.value);
      }
    } else if (t.kind == PclToken::TEXT) {
      for (size_t i = 0; i < t.bytes.size(); ++i) {
        Glyph g;
        g.x = x;
        g.y = y;
        g.face = face;
        g.symbols = symbols;
        g.height = height;
        g.rotation = rotation;
        // A byte from 0x80 up takes the next one with it; at the end of a run it stands alone.
        // Text does not advance the cursor, so all glyphs of a run share one position.
        const bool two = static_cast<uint8_t>(t.bytes[i]) >= 0x80 && i + 1 < t.bytes.size();
        g.bytes = t.bytes.substr(i, two ? 2 : 1);
        if (two) ++i;
        page.glyphs.push_back(std::move(g));
        marked = true;
      }
    } else if (t.kind == PclToken::HPGL) {
      page.hpgl.push_back(t.bytes);
      marked = true;
    } else if (t.kind == PclToken::RASTER_ROW) {
      ++page.raster_rows;
      marked = true;
    }
  }
  // Keeps the last page when the data ends without a reset.
  if (marked) end_page();
  return doc;
}

std::string page_text(const Page& page) {
  std::string gb;
  for (const Glyph& g : page.glyphs) gb += g.bytes;
  return pc::utf8(gb);
}

}  // namespace pcl_test
