#include "textcmp/compare_engine.h"

#include <algorithm>
#include <cstring>

#include "common/textline.h"
#include "pc/machine/charset.h"

namespace textcmp {

Comparer::Comparer(LineSource& text1, LineSource& text2, CompareView& view, CompareOptions options,
                   int half)
    : sources_{&text1, &text2},
      view_(&view),
      options_(options),
      fill_limit_(fill_limit_of(half)),
      refill_threshold_(options.step + FILL_MARGIN),
      line_(qivo::LINE_BUFFER_SIZE + 1) {
  for (int i = 0; i < 2; ++i) {
    buffers_[i].data.assign(static_cast<size_t>(half), 0);
    buffers_[i].at.pos = buffers_[i].data.data();
    buffers_[i].source = sources_[i];
  }
}

void Comparer::reset(LineSource& text1, LineSource& text2, CompareView& view,
                     CompareOptions options) {
  sources_[0] = &text1;
  sources_[1] = &text2;
  view_ = &view;
  options_ = options;
  refill_threshold_ = options.step + FILL_MARGIN;
  for (int i = 0; i < 2; ++i) {
    Buffer& b = buffers_[i];
    std::fill(b.data.begin(), b.data.end(), uint8_t{0});
    b.at = Cursor{b.data.data(), 0};
    b.loaded = 0;
    b.more = true;
    b.ended = false;
    b.source = sources_[i];
  }
  pending1_ = pending2_ = 0;
  best1_ = best2_ = 0;
  half1_ = half2_ = 0;
  matched_ = 0;
  use_index_ = true;
}

// ---------------------------------------------------------------------------
// Characters

int Comparer::chars_differ(const uint8_t* a, const uint8_t* b) {
  // 1 means the first bytes differ, -1 only the second bytes of a double-byte character: D6 D0
  // against D6 D1 gives -1. The second byte is not read for a character below 0x80.
  if (a[0] != b[0]) return 1;
  if (a[0] >= 0x80 && a[1] != b[1]) return -1;
  return 0;
}

// ---------------------------------------------------------------------------
// The index of a loaded text

void Comparer::CharIndex::build(const Comparer& comparer, const uint8_t* base, long from,
                                long loaded) {
  // A counting sort by character key. The first pass counts in end_, the counts become start
  // offsets, and the last pass uses end_ as the write position. For A B A at 0, 1, 2 with A's key
  // the lower, positions_ becomes 0, 2, 1, with A in slots 0 to 2 (exclusive) and B in 2 to 3.
  base_ = base;
  // Resizing does not clear old values, so ordinal_ may be read only at positions where the walk
  // below met a character.
  ordinal_.resize(static_cast<size_t>(loaded) + 1);
  if (begin_.empty()) {
    begin_.assign(KEYS, 0);
    end_.assign(KEYS, 0);
  }
  // Only the keys of the last build are reset: a build costs what its text
  // holds, not the 65536 keys there could be.
  for (const int32_t key : touched_)
    begin_[static_cast<size_t>(key)] = end_[static_cast<size_t>(key)] = 0;
  touched_.clear();
  walked_.clear();
  Cursor c{base + from, static_cast<int>(loaded - from)};
  int count = 0;
  for (bool found = comparer.skip_insignificant(c); found; found = comparer.next_char(c)) {
    const auto at = static_cast<int32_t>(c.pos - base);
    const auto key = static_cast<size_t>(key_of(c.pos));
    ordinal_[static_cast<size_t>(at)] = count++;
    walked_.push_back(at);
    if (end_[key]++ == 0) touched_.push_back(static_cast<int32_t>(key));
  }
  std::sort(touched_.begin(), touched_.end());
  uint32_t next = 0;
  for (const int32_t key : touched_) {
    const uint32_t n = end_[static_cast<size_t>(key)];
    begin_[static_cast<size_t>(key)] = end_[static_cast<size_t>(key)] = next;
    next += n;
  }
  positions_.resize(walked_.size());
  for (const int32_t at : walked_) positions_[end_[static_cast<size_t>(key_of(base + at))]++] = at;
}

bool Comparer::CharIndex::find(Cursor& c, const uint8_t* want, int& passed) const {
  // Finds by binary search what the walk in best_match() finds by stepping: the first character
  // equal to `want` at or after the cursor, which must stand on an indexed character. A key not in
  // the text has an empty slice. On false, `c` and `passed` stay unchanged.
  const int key = key_of(want);
  const auto from = static_cast<int32_t>(c.pos - base_);
  const auto first = positions_.begin() + begin_[static_cast<size_t>(key)];
  const auto last = positions_.begin() + end_[static_cast<size_t>(key)];
  const auto it = std::lower_bound(first, last, from);
  if (it == last) return false;
  // A walk limited to the cursor's bytes meets a character only when all
  // of it lies inside them.
  const long end = from + c.remaining;
  const int width = pc::gb_unit_length(want[0]);
  if (*it + width > end) return false;
  // Ordinals 9 at the cursor and 12 at the find mean 3 characters passed over.
  passed = ordinal_[static_cast<size_t>(*it)] - ordinal_[static_cast<size_t>(from)];
  c.pos = base_ + *it;
  c.remaining = static_cast<int>(end - *it);
  return true;
}

// ---------------------------------------------------------------------------
// The look-ahead

Comparer::Match Comparer::best_match(Cursor a, Cursor b, const CharIndex* index) const {
  // Searches up to `step` bytes of `a` for the place where b's text resumes, and counts a run of
  // equal characters at each candidate. For a = "XABC" and b = "ABD" the run "AB" gives best 2 and
  // offset 1, the skipped X. The cursors are copies, so the caller's stay put.
  Match result;
  a.remaining = std::min(a.remaining, options_.step);
  // The current, differing character is the first one passed over.
  if (!next_char(a)) return result;
  int offset = 1;
  const uint8_t first = b.pos[0];
  const bool wide = first >= 0x80;
  for (;;) {
    // The next character of a equal to b's current one.
    int passed = 0;
    bool found = true;
    if (index != nullptr) {
      found = index->find(a, b.pos, passed);
    } else {
      while (a.pos[0] != first || (wide && a.pos[1] != b.pos[1])) {
        ++passed;
        if (!next_char(a)) {
          found = false;
          break;
        }
      }
    }
    if (!found) break;
    offset += passed;

    int run = 0;
    Cursor ra = a;
    Cursor rb = b;
    bool a_left = true;
    for (;;) {
      if (chars_differ(ra.pos, rb.pos) != 0) break;
      ++run;
      a_left = next_char(ra);
      if (!a_left || !next_char(rb)) break;
    }
    // A later run must beat the best by half: after 4 it takes 6. It must also be no shorter than
    // the gap passed just before it, unless it is the first. After a best of 1 the division gives
    // 1 again, so an equal run can still win.
    const int enough = result.best + result.best / 2;
    if (run >= enough && (run >= passed || result.best == 0)) {
      result.best = run;
      result.offset = offset;
    }
    // The search goes on behind the run just tried; starts inside that run are not considered.
    offset += run;
    a = ra;
    if (!a_left) break;
    // A character takes at least one byte, so with fewer bytes than this no winning run can fit.
    if (a.remaining < result.best + result.best / 2) break;
    if (options_.first_run_only && result.best != 0) break;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Loading

void Comparer::refill_if_needed(int file) {
  Buffer& buf = buffers_[file - 1];
  if (buf.more && buf.at.remaining < refill_threshold_) refill(file);
}

void Comparer::refill(int file) {
  Buffer& buf = buffers_[file - 1];
  uint8_t* start = buf.data.data();
  if (buf.at.remaining > 0) {
    const long pos = buf.at.pos - start;
    const long keep = std::min<long>(CONTEXT_BYTES, pos);
    const long first_kept = pos - keep;
    std::memmove(start, start + first_kept, static_cast<size_t>(keep + buf.at.remaining));
    buf.at.pos = start + keep;
    buf.loaded = keep + buf.at.remaining;
    if (file == 1) view_->text1_moved(first_kept, 0);
  } else {
    buf.at.pos = start;
    buf.at.remaining = 0;
    buf.loaded = 0;
    if (file == 1) view_->text1_moved(-1, 0);
  }
  char* line = line_.data();
  while (buf.loaded <= fill_limit_) {
    if (!buf.source->read_line(line)) {
      buf.source->finish();
      buf.more = false;
      break;
    }
    // Cleaned as the codes are passed over anyway; marks are not text.
    const int length = qivo::strip_control_codes(line, line, false);
    std::memcpy(start + buf.loaded, line, static_cast<size_t>(length) + 1);
    buf.loaded += length + 1;
    buf.at.remaining += length + 1;
  }
  buf.ended = false;
  buf.index.build(*this, start, buf.at.pos - start, buf.loaded);
}

bool Comparer::advance(int file, bool step_first, bool display) {
  Buffer& buf = buffers_[file - 1];
  if (step_first) step_char(buf.at);
  for (;;) {
    const uint8_t* from = buf.at.pos;
    const bool found = skip_insignificant(buf.at);
    if (buf.at.pos != from) view_->passed(file, from, buf.at.pos, display);
    if (found) return true;
    // A long run of blank lines or codes may outlast the loaded text while
    // the file goes on: load on rather than take the file for ended.
    if (!buf.more) return false;
    refill(file);
  }
}

// ---------------------------------------------------------------------------
// Deciding

Comparer::Decision Comparer::decide_direction() {
  const Cursor& c1 = buffers_[0].at;
  const Cursor& c2 = buffers_[1].at;
  Decision d{StepKind::MISSING, 1};
  StepKind remembered = StepKind::SAME;
  // A count other than zero belongs to a skip still being worked off, so that side keeps its
  // earlier result. The losing side's count is cleared, and its search is repeated from the new
  // position next time.
  if (pending1_ == 0) {
    const Match m = best_match(c1, c2, use_index_ ? &buffers_[0].index : nullptr);
    best1_ = m.best;
    pending1_ = m.offset;
    half1_ = m.offset / 2;
  } else {
    remembered = StepKind::MISSING;
  }
  if (pending2_ == 0) {
    const Match m = best_match(c2, c1, use_index_ ? &buffers_[1].index : nullptr);
    best2_ = m.best;
    pending2_ = m.offset;
    half2_ = m.offset / 2;
  } else {
    remembered = StepKind::EXTRA;
  }
  if (best2_ > best1_) {
    pending1_ = 0;
    d.kind = StepKind::EXTRA;
    // The first part of a skip goes one character per call, so the other side can still win; below
    // half, the rest is taken at once. An offset of 6 gives four single steps, then d.n = 2.
    if (pending2_ < half2_) {
      d.n = pending2_;
      pending2_ = 0;
    } else {
      --pending2_;
    }
  } else if (best1_ != 0) {
    pending2_ = 0;
    d.kind = StepKind::MISSING;
    if (pending1_ < half1_) {
      d.n = pending1_;
      pending1_ = 0;
    } else {
      --pending1_;
    }
  } else {
    pending1_ = pending2_ = 0;
    d = {StepKind::MISSING, 1};
  }
  // Equal characters end a skip only when the direction has turned; a skip that keeps its
  // direction runs on over chance matches.
  if (d.kind != remembered && chars_differ(c1.pos, c2.pos) == 0) {
    d = {StepKind::SAME, 1};
    pending1_ = pending2_ = 0;
  }
  // A pending skip is counted in characters; never take fewer than one.
  d.n = std::max(d.n, 1);
  return d;
}

uint32_t Comparer::compare_texts() {
  Buffer& b1 = buffers_[0];
  Buffer& b2 = buffers_[1];
  StepKind previous = StepKind::SAME;
  for (;;) {
    refill_if_needed(1);
    refill_if_needed(2);
    if (!b1.ended && !advance(1, false, true)) b1.ended = true;
    if (!b2.ended && !advance(2, false, previous != StepKind::SAME)) b2.ended = true;
    if (b1.ended && b2.ended) break;

    StepKind kind;
    if (b2.ended) {
      kind = StepKind::MISSING;
    } else if (b1.ended) {
      kind = StepKind::EXTRA;
    } else if (pending1_ != 0 || pending2_ != 0 || chars_differ(b1.at.pos, b2.at.pos) != 0) {
      const Decision d = decide_direction();
      kind = d.kind;
      for (int i = 1; i < d.n; ++i) {
        view_->show_step(kind, b1.at.pos, b2.at.pos);
        if (kind != StepKind::EXTRA && !advance(1, true, true)) b1.ended = true;
        if (kind != StepKind::MISSING && !advance(2, true, true)) b2.ended = true;
        if (b1.ended || b2.ended) break;
      }
      if ((b1.ended && kind != StepKind::EXTRA) || (b2.ended && kind != StepKind::MISSING)) {
        previous = kind;
        continue;
      }
    } else {
      kind = StepKind::SAME;
    }

    if (kind == StepKind::SAME) ++matched_;
    view_->show_step(kind, b1.at.pos, b2.at.pos);
    if (kind != StepKind::EXTRA && !b1.ended && !step_char(b1.at)) b1.ended = true;
    if (kind != StepKind::MISSING && !b2.ended && !step_char(b2.at)) b2.ended = true;
    previous = kind;
  }
  return matched_;
}

}  // namespace textcmp
