// The comparison engine of QIVOFC: two texts are compared character by
// character, passing over line ends, blanks (unless asked for), formatting
// codes and other bytes that carry no text, so that reflowed paragraphs still
// match. After a difference it looks ahead in both texts for the place where
// they agree again and decides which text has the extra characters.
//
// Each text is loaded piecewise into a buffer of its own as cleaned lines,
// each followed by a NUL; a refill keeps CONTEXT_BYTES of compared text
// before the current position so that the display can show where a
// difference stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/machine/charset.h"

namespace textcmp {

inline constexpr int STEP_DEFAULT = 3888;
inline constexpr int STEP_MIN = 1600;
inline constexpr int STEP_MAX = 16000;
// Below this look-ahead window no comparison is made at all.
inline constexpr int STEP_USABLE_MIN = 1000;
// Room kept above the fill limit of a buffer, and on top of the step for the
// refill threshold.
inline constexpr int FILL_MARGIN = 1600;
// The step never comes closer than this to the fill limit.
inline constexpr int STEP_FILL_GAP = 3600;
inline constexpr int CONTEXT_BYTES = 280;

enum class StepKind : uint8_t { SAME = 0, MISSING = 1, EXTRA = 3 };

// Where the lines of one text come from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Reads the next line, cleaned and without its line end, into `buffer`
  // (LINE_BUFFER_SIZE bytes, NUL-terminated); false at the end of the text.
  virtual bool read_line(char* buffer) = 0;
  // The text will not be read again (a file is closed).
  virtual void finish() {}
};

// What the comparison shows. Positions point into the engine's buffers and
// stay valid until the next refill.
class CompareView {
 public:
  virtual ~CompareView() = default;
  // One character decided: SAME and MISSING stand at `pos1`, EXTRA at `pos2`.
  virtual void show_step(StepKind kind, const uint8_t* pos1, const uint8_t* pos2) = 0;
  // The bytes [from, to) of a text were passed over on the way to its next
  // significant character (`file` 1 or 2). `display` is false where the
  // bytes are not to be written (file 2's bytes while the texts agree).
  virtual void passed(int file, const uint8_t* from, const uint8_t* to, bool display) = 0;
  // Text 1 was moved to the start of its buffer by a refill: the byte that
  // stood at `old_offset` (from the buffer start) now stands at offset
  // `new_offset`; bytes before `old_offset` are gone. `old_offset` is -1 when
  // nothing was kept.
  virtual void text1_moved(long old_offset, long new_offset) = 0;
};

struct CompareOptions {
  bool ignore_blanks = true;    // /S clears it
  bool first_run_only = false;  // /Z
  int step = STEP_DEFAULT;      // the look-ahead window in bytes
};

// The fill limit of a buffer half and the step it allows.
constexpr int fill_limit_of(int half) {
  return half - FILL_MARGIN;
}
constexpr int step_for(int requested, int half) {
  const int most = fill_limit_of(half) - STEP_FILL_GAP;
  return requested > most ? most : requested;
}

class Comparer {
 public:
  // `half` is the size of each text's buffer; `options.step` must already be
  // lowered with step_for.
  Comparer(LineSource& text1, LineSource& text2, CompareView& view, CompareOptions options,
           int half);

  // Starts again on two other texts with the same buffer size, keeping the
  // buffers and the tables of their indexes (two of 64K entries each):
  // what a caller comparing many small pairs would otherwise make anew.
  void reset(LineSource& text1, LineSource& text2, CompareView& view, CompareOptions options);

  // Runs to the end of both texts; returns the count of matching characters.
  uint32_t compare_texts();

  uint32_t matched() const { return matched_; }
  const uint8_t* buffer_start(int file) const { return buffers_[file - 1].data.data(); }

  // The primitives, public for the tests.
  struct Cursor {
    const uint8_t* pos = nullptr;
    int remaining = 0;  // bytes from pos to the end of the loaded text
  };
  // Moves to the next significant character at or after the cursor; false
  // when there is none in the loaded text.
  bool skip_insignificant(Cursor& c) const;
  // Steps over the current character; false when nothing is left.
  static bool step_char(Cursor& c);
  bool next_char(Cursor& c) const { return step_char(c) && skip_insignificant(c); }
  // 0 equal, 1 first bytes differ, -1 first bytes equal (0x80 or more) and
  // the second bytes differ.
  static int chars_differ(const uint8_t* a, const uint8_t* b);
  struct Match {
    int best = 0;    // length of the best agreeing run
    int offset = 0;  // characters of a to pass over to reach it
  };
  // Where each character of a loaded text occurs, so that the look-ahead
  // finds the next occurrence of a character without walking to it.
  class CharIndex {
   public:
    // Indexes the characters from `from` (a character walk's position) to
    // the end of the loaded text.
    void build(const Comparer& comparer, const uint8_t* base, long from, long loaded);
    // The first occurrence at or after the cursor of the character `want`
    // stands at; moves the cursor there and counts the characters passed.
    // False when there is none before the cursor's end.
    bool find(Cursor& c, const uint8_t* want, int& passed) const;

   private:
    static constexpr size_t KEYS = 1 << 16;
    static int key_of(const uint8_t* p) { return p[0] >= 0x80 ? (p[0] << 8) | p[1] : p[0]; }
    const uint8_t* base_ = nullptr;
    std::vector<int32_t> ordinal_;  // by byte offset: characters before it
    std::vector<uint32_t> begin_;   // by key: its positions in positions_
    std::vector<uint32_t> end_;
    std::vector<int32_t> touched_;    // the keys that occur, reset at the next build
    std::vector<int32_t> positions_;  // by key, then by offset
    std::vector<int32_t> walked_;     // scratch: the positions in walk order
  };
  // `index` (of a's text) is only a faster way to the same result.
  Match best_match(Cursor a, Cursor b, const CharIndex* index = nullptr) const;
  // The look-ahead without the index, for the tests that compare the two.
  void walk_without_index() { use_index_ = false; }

 private:
  struct Buffer {
    std::vector<uint8_t> data;
    Cursor at;
    long loaded = 0;  // bytes of text in the buffer
    bool more = true;
    bool ended = false;
    LineSource* source = nullptr;
    CharIndex index;
  };
  struct Decision {
    StepKind kind;
    int n;
  };

  void refill_if_needed(int file);
  void refill(int file);
  // advance_and_show: to the next significant character, refilling when the
  // loaded text runs out while the file has more.
  bool advance(int file, bool step_first, bool display);
  Decision decide_direction();

  LineSource* sources_[2];
  CompareView* view_;
  CompareOptions options_;
  int fill_limit_;
  int refill_threshold_;
  Buffer buffers_[2];
  std::vector<char> line_;

  int pending1_ = 0, pending2_ = 0;
  int best1_ = 0, best2_ = 0;
  int half1_ = 0, half2_ = 0;
  uint32_t matched_ = 0;
  bool use_index_ = true;
};

// The character walk is the inner loop of every look-ahead: inline.
inline bool Comparer::skip_insignificant(Cursor& c) const {
  const bool ignore_blanks = options_.ignore_blanks;
  while (c.remaining > 0) {
    const uint8_t b = c.pos[0];
    int pass = 0;
    if (b < 0x20 || (b == 0x20 && ignore_blanks) || (b >= 0x7F && b <= 0x9F) || b == 0xFF) {
      pass = 1;
    } else if (b >= 0xA0) {
      // A lead byte only makes a character with a second byte of 0xA0 or
      // more; the text always ends in a NUL, so the second byte is loaded.
      if (c.remaining >= 2 && c.pos[1] >= 0xA0) return true;
      pass = (c.remaining < 2 ? c.remaining : 2);
    } else {
      return true;
    }
    c.pos += pass;
    c.remaining -= pass;
  }
  return false;
}

inline bool Comparer::step_char(Cursor& c) {
  const int width = pc::gb_unit_length(c.pos[0]);
  c.pos += width;
  c.remaining -= width;
  return c.remaining > 0;
}

}  // namespace textcmp
